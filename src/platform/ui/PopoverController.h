#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class PopoverControllerDelegate;
class ViewController;

// Shows a controller's view in a panel beside a rectangle of a view, on a
// layer that covers the rest of the screen: a tap on that layer dismisses
// the popover and tells the delegate. Main thread only.
class PopoverController {
public:
    // Arrow directions, as bits.
    enum Arrow : unsigned { Up = 1, Down = 2, Left = 4, Right = 8, Any = 15 };
    static constexpr float kContentWidth = 320;
    static constexpr float kContentHeight = 480;

    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();
    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    // Not held.
    void setDelegate(PopoverControllerDelegate* delegate) { delegate_ = delegate; }

    // The rectangle is in the view's coordinates. The animation is not
    // drawn: the popover shows at once.
    void presentFromRect(Rect rect, View& view, unsigned arrows, bool animated);
    void dismissPopover(bool animated);
    bool isPopoverVisible() const;
    // Where the content shows, in the coordinates of the view it was
    // presented in.
    Rect contentFrame() const;

    // The user's tap outside the popover (the dismissing layer's doing;
    // tests call it as the simulation control).
    void dismissByUser();

private:
    class DimmingView;

    std::shared_ptr<ViewController> content_;
    std::shared_ptr<DimmingView> dimming_;
    PopoverControllerDelegate* delegate_ = nullptr;
};

} // namespace platform
