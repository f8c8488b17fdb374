/*
 * Shows a content controller's view above a dimming view laid over the whole presenting view, and
 * takes both down on dismissal. presentFromRect builds the dimming view from the view's bounds,
 * places the content panel, and brackets adding both views with the content's appear calls. The
 * popover counts as visible exactly while dimming_ is held. A tap on the dimming view goes through
 * dismissByUser, which dismisses and then tells the delegate. The dimming view keeps only a raw
 * back pointer, which is cleared before it is dropped.
 */
#include "platform/ui/PopoverController.h"

#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/PopoverControllerDelegate.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace platform {

// Covers the view the popover was shown in; taps on it (outside the
// content, which lies above it) dismiss the popover.
class PopoverController::DimmingView : public View {
public:
    DimmingView(Rect frame, PopoverController& owner) : View(frame), owner_(&owner) {}
    // Cleared before the controller lets the view go, so a tap arriving later reaches no
    // controller.
    void forget() { owner_ = nullptr; }

    bool drawsOverlay() const override { return true; }
    void draw(OverlayCanvas& canvas) override { canvas.fillRect(bounds(), Color{0, 0, 0, 0.2f}); }
    void touchesEnded(const TouchSet&, const TouchEvent&) override
    {
        if (owner_)
            owner_->dismissByUser();
    }

private:
    PopoverController* owner_;
};

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}

PopoverController::~PopoverController()
{
    // The view may still be in the presenting view's tree; detaching it here leaves no dimming
    // layer behind once the controller is gone.
    if (dimming_) {
        dimming_->forget();
        dimming_->removeFromSuperview();
    }
}

void PopoverController::presentFromRect(Rect rect, View& view, unsigned arrows, bool animated)
{
    if (isPopoverVisible() || !content_)
        return;
    const Rect area = view.bounds();
    dimming_ = std::make_shared<DimmingView>(area, *this);
    // Below the rectangle when there is room (or the arrows allow nothing
    // else), else above it; kept on the screen.
    const float width = std::min(kContentWidth, area.width);
    const float height = std::min(kContentHeight, area.height);
    // Centred on the rectangle and kept inside the view: with an area 1024 wide, a rectangle at x
    // 900, 40 wide, and a panel 320 wide, 920 - 160 = 760 clamps to 704.
    float x = std::clamp(rect.x + rect.width / 2 - width / 2, 0.0f, std::max(0.0f, area.width - width));
    float y = rect.y + rect.height;
    // Moves above only when the panel would overflow below and the Down bit is set; otherwise it
    // stays below and the clamp pulls it back on screen.
    if (y + height > area.height && (arrows & Down))
        y = rect.y - height;
    y = std::clamp(y, 0.0f, std::max(0.0f, area.height - height));
    const std::shared_ptr<View> shown = content_->view();
    shown->setFrame({x, y, width, height});
    content_->viewWillAppear(animated);
    view.addSubview(dimming_);
    dimming_->addSubview(shown);
    content_->viewDidAppear(animated);
}

void PopoverController::dismissPopover(bool animated)
{
    if (!isPopoverVisible())
        return;
    content_->viewWillDisappear(animated);
    if (content_->isViewLoaded())
        content_->view()->removeFromSuperview();
    // Moved out first so isPopoverVisible is already false while the view is removed, and a nested
    // dismiss returns at once.
    std::shared_ptr<DimmingView> dimming = std::move(dimming_);
    dimming->forget();
    dimming->removeFromSuperview();
    content_->viewDidDisappear(animated);
}

bool PopoverController::isPopoverVisible() const
{
    return dimming_ != nullptr;
}

Rect PopoverController::contentFrame() const
{
    if (!isPopoverVisible() || !content_->isViewLoaded())
        return {};
    return content_->view()->frame();
}

void PopoverController::dismissByUser()
{
    if (!isPopoverVisible())
        return;
    // Dismissed before the delegate is told, so the delegate sees the popover already gone.
    dismissPopover(true);
    if (delegate_)
        delegate_->popoverControllerDidDismissPopover(*this);
}

} // namespace platform
