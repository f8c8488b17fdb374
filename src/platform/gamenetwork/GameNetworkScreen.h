#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;

// A screen of the game network, simulated: a bar with the screen's title
// and its controls ("Done", "Cancel", ...), optionally a row of headings
// under it (one of them selected), and lines of text below. Its view covers
// the window it is presented in and is drawn through the overlay; the
// controls and headings are buttons that a touch (or a test) presses.
class GameNetworkScreen : public ViewController {
public:
    enum class Side { Left, Right };

    explicit GameNetworkScreen(std::string title);
    ~GameNetworkScreen() override;

    const std::string& title() const { return title_; }
    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines);

    // The control or heading with that title; loads the view (tests press
    // it through the window, or call press).
    std::shared_ptr<Button> control(const std::string& title);
    const std::string& selectedHeading() const { return selectedHeading_; }
    // Presses a control as a tap on it would; false when there is none.
    bool press(const std::string& title);

    // Asks whoever presents this screen to take it away, animated; at the
    // end of its own presentation when that is still under way.
    void dismiss();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

protected:
    // Controls and headings are declared once, before the view loads.
    void addControl(std::string title, Side side);
    // Headings share a row under the bar, in the order added; a tap on one
    // is a press of a control with its title.
    void addHeading(std::string title);
    // Shows that heading as the selected one (the others as not).
    void selectHeading(const std::string& title);
    virtual void controlPressed(const std::string& title) = 0;
    // Fills the lines just before the screen appears.
    virtual void refresh() {}

private:
    class Content;
    std::shared_ptr<Button> makeButton(const std::string& title);
    void styleHeadings();
    struct Control {
        std::string title;
        Side side;
    };

    std::string title_;
    std::vector<std::string> lines_;
    std::vector<Control> controls_;
    std::vector<std::string> headings_;
    std::string selectedHeading_;
    std::shared_ptr<Content> content_;
    bool dismissWhenShown_ = false;
};

} // namespace platform
