/*
 * Gives each simulated game network screen its look and its buttons. addControl and addHeading
 * only record titles; loadView turns them into buttons on a Content view, and every button's
 * action routes back to controlPressed with its title. Lines set before the view loads are kept
 * and handed over when it loads; setLines and selectHeading made afterwards update the loaded view
 * directly. A dismissal asked for while the presentation is still under way is held until
 * viewDidAppear runs.
 */
#include "platform/gamenetwork/GameNetworkScreen.h"

#include "platform/ui/Button.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

constexpr float kBarHeight = 44;
constexpr float kControlWidth = 90;
constexpr float kHeadingTop = kBarHeight + 10;
constexpr float kHeadingHeight = 30;
constexpr float kHeadingCornerRadius = 6;
constexpr float kLineGap = 16;
constexpr float kLineHeight = 22;
constexpr float kMargin = 12;
const Color kBackground{0.94f, 0.94f, 0.96f, 1};
const Color kBar{0.98f, 0.98f, 0.98f, 1};
const Color kRule{0.75f, 0.75f, 0.78f, 1};
const Color kText{0.1f, 0.1f, 0.1f, 1};
const Color kTint{0, 0.48f, 1, 1};
const Color kSelectedText{1, 1, 1, 1};

} // namespace

// The screen's view: background, bar and lines; the controls are its
// subviews, placed on the bar's sides whenever the frame changes, and the
// headings share the row under the bar.
class GameNetworkScreen::Content : public View {
public:
    // Only the title is known at construction; the controls and headings arrive later as buttons,
    // from loadView.
    Content(Rect frame, std::string title) : View(frame), title_(std::move(title)) {}

    void setLines(std::vector<std::string> lines)
    {
        lines_ = std::move(lines);
        setNeedsDisplay();
    }
    void addControl(std::shared_ptr<Button> button, Side side)
    {
        addSubview(button);
        // Kept with its side for layoutSubviews, which gives it its place; until then it keeps the
        // frame makeButton gave it.
        placed_.push_back({std::move(button), side});
        setNeedsLayout();
    }
    void addHeading(std::shared_ptr<Button> button)
    {
        addSubview(button);
        headings_.push_back(std::move(button));
        setNeedsLayout();
        // The lines move down below the row.
        setNeedsDisplay();
    }

    bool drawsOverlay() const override { return true; }

    void draw(OverlayCanvas& canvas) override
    {
        const Rect area = bounds();
        canvas.fillRect(area, kBackground);
        canvas.fillRect({0, 0, area.width, kBarHeight}, kBar);
        canvas.fillRect({0, kBarHeight - 1, area.width, 1}, kRule);
        canvas.drawCentredText({0, 0, area.width, kBarHeight}, title_, 17, kText);
        // Lines start under the bar, or under the heading row when there is one: 44 + 16 = 60
        // without headings, 54 + 30 + 16 = 100 with them.
        float top = (headings_.empty() ? kBarHeight : kHeadingTop + kHeadingHeight) + kLineGap;
        for (const std::string& line : lines_) {
            canvas.drawText(kMargin, top, line, 15, kText);
            top += kLineHeight;
        }
    }

    void layoutSubviews() override
    {
        // Left controls fill inward from the left edge and right ones inward from the right edge,
        // each 90 wide, in the order they were added. On a 320-wide view, a Left then a Right put
        // the first at x 0 and the second at x 230.
        float left = 0;
        float right = bounds().width;
        for (const auto& [button, side] : placed_) {
            if (side == Side::Left) {
                button->setFrame({left, 0, kControlWidth, kBarHeight});
                left += kControlWidth;
            } else {
                right -= kControlWidth;
                button->setFrame({right, 0, kControlWidth, kBarHeight});
            }
        }
        if (headings_.empty())
            return;
        // The headings split the width inside the margins evenly: 320 wide with three headings
        // gives (320 - 24) / 3, about 98.7 each.
        const float width = (bounds().width - 2 * kMargin) / static_cast<float>(headings_.size());
        for (size_t i = 0; i < headings_.size(); ++i)
            headings_[i]->setFrame({kMargin + width * static_cast<float>(i), kHeadingTop, width, kHeadingHeight});
    }

private:
    std::string title_;
    std::vector<std::string> lines_;
    std::vector<std::pair<std::shared_ptr<Button>, Side>> placed_;
    std::vector<std::shared_ptr<Button>> headings_;
};

GameNetworkScreen::GameNetworkScreen(std::string title) : title_(std::move(title)) {}

GameNetworkScreen::~GameNetworkScreen() = default;

void GameNetworkScreen::addControl(std::string title, Side side)
{
    // Only recorded here. loadView reads the list once, so a control added after the view has
    // loaded gets no button.
    controls_.push_back({std::move(title), side});
}

void GameNetworkScreen::addHeading(std::string title)
{
    headings_.push_back(std::move(title));
}

void GameNetworkScreen::selectHeading(const std::string& title)
{
    // Kept even before the view loads, so that loadView can style the selection it finds.
    selectedHeading_ = title;
    // Before the view loads there are no buttons to restyle; loadView styles them once it has made
    // them.
    if (content_)
        styleHeadings();
}

void GameNetworkScreen::styleHeadings()
{
    for (const std::string& heading : headings_) {
        // Found by title among the view's subviews, so this relies on the view and its buttons
        // existing.
        std::shared_ptr<Button> button = control(heading);
        if (!button)
            continue;
        const bool selected = heading == selectedHeading_;
        button->setBackgroundColor(selected ? kTint : kBar);
        button->setTitle(heading, selected ? kSelectedText : kTint, 15);
    }
}

void GameNetworkScreen::setLines(std::vector<std::string> lines)
{
    // This copy outlives a view that has not loaded yet, and it is what lines() returns.
    lines_ = std::move(lines);
    if (content_)
        content_->setLines(lines_);
}

void GameNetworkScreen::loadView()
{
    // The view starts at the main screen's bounds; viewWillAppear lays it out again once the
    // presenter has set its frame.
    content_ = std::make_shared<Content>(Screen::main().bounds(), title_);
    content_->setLines(lines_);
    for (const Control& control : controls_) {
        std::shared_ptr<Button> button = makeButton(control.title);
        button->setTitle(control.title, kTint, 17);
        content_->addControl(std::move(button), control.side);
    }
    for (const std::string& heading : headings_) {
        std::shared_ptr<Button> button = makeButton(heading);
        button->setTitle(heading, kTint, 15);
        button->setCornerRadius(kHeadingCornerRadius);
        button->setBorder(1, kTint);
        content_->addHeading(std::move(button));
    }
    setView(content_);
    // Runs after setView because styleHeadings finds the buttons through view().
    styleHeadings();
}

std::shared_ptr<Button> GameNetworkScreen::makeButton(const std::string& title)
{
    auto button = std::make_shared<Button>(Rect{0, 0, kControlWidth, kBarHeight});
    // The action holds the screen only weakly. The screen holds the view and the view holds the
    // button, so a strong hold would keep all three alive; a press after the screen is gone does
    // nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->setAction([weak, title] {
        // The cast to GameNetworkScreen is needed because weak_from_this yields the ViewController
        // base.
        if (auto self = std::static_pointer_cast<GameNetworkScreen>(weak.lock()))
            self->controlPressed(title);
    });
    return button;
}

std::shared_ptr<Button> GameNetworkScreen::control(const std::string& title)
{
    // Going through view() loads the view if it has not loaded yet, so the buttons exist to be
    // searched.
    for (const auto& child : view()->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(child);
        if (button && button->title() == title)
            return button;
    }
    return nullptr;
}

bool GameNetworkScreen::press(const std::string& title)
{
    // Only a title that has a button can be pressed; an unknown title returns false and leaves the
    // screen untouched.
    if (!control(title))
        return false;
    // Kept for the call: the press may dismiss and release the screen.
    const auto keep = shared_from_this();
    // The same call that a tap's action makes through makeButton.
    controlPressed(title);
    return true;
}

void GameNetworkScreen::viewWillAppear(bool animated)
{
    // refresh is expected to fill the lines through setLines, which reaches the view that has
    // already loaded.
    refresh();
    // The presenter has just given the view its frame.
    view()->layoutIfNeeded();
}

void GameNetworkScreen::viewDidAppear(bool animated)
{
    // The flag is cleared first, so the held dismissal happens once.
    if (dismissWhenShown_) {
        dismissWhenShown_ = false;
        dismiss();
    }
}

void GameNetworkScreen::dismiss()
{
    ViewController* presenter = presentingViewController();
    // A screen that is not presented has nothing to dismiss.
    if (!presenter)
        return;
    // Dismissing in the middle of the presentation waits for viewDidAppear, which calls dismiss
    // again.
    if (isBeingPresented()) {
        dismissWhenShown_ = true;
        return;
    }
    presenter->dismissViewController(true);
}

} // namespace platform
