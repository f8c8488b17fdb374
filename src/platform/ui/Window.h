#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class ViewController;

// The application window: the root of the view tree, showing its root view
// controller's view full size.
class Window : public View {
public:
    explicit Window(Rect frame);

    void setRootViewController(std::shared_ptr<ViewController> controller);
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }

    void setBackgroundColor(float r, float g, float b, float a);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return key_; }

    // The view that receives touches: the root controller's view.
    View* touchTarget() const;

    // Delivers touches: each touch goes to the view hit where it began (an
    // overlay such as a banner or a presented controller's view, else the
    // game's view), with the event's touches narrowed to those of that view.
    // A touch that begins while the window takes no touches reaches no view,
    // then or later.
    void sendTouches(Touch::Phase phase, const TouchSet& changed, const TouchEvent& event);

    // While the controller slides in or out of this window (an animated
    // presentation or dismissal), the window takes no touches, as the
    // platform disables interaction during a transition: the touches in
    // flight are cancelled at once (the key window's fingers end as
    // cancelled), and fingers put down before the slide ends count for
    // nothing until they lift.
    void ignoreTouchesWhileSliding(const std::shared_ptr<ViewController>& controller);
    bool isIgnoringTouches() const;

    // Draws every visible overlay view of the tree, back to front, into a
    // frame of the window's size at scale pixels per point.
    void drawOverlays(OverlayCanvas& canvas);
    bool hasVisibleOverlays() const;
    // Appends what drawOverlays would paint now: each visible drawing view,
    // back to front, with its place in the window and its content. Nothing
    // when no overlay shows; equal descriptions paint the same pixels.
    void describeOverlays(std::vector<uint64_t>& out) const;

private:
    // Ends every touch in flight as cancelled, to the view that has it.
    void cancelTouches();

    std::shared_ptr<ViewController> root_;
    float background_[4] = {0, 0, 0, 1};
    bool key_ = false;
    // Where each current touch began; forgotten when it ends.
    std::vector<std::pair<std::shared_ptr<Touch>, std::weak_ptr<View>>> touchViews_;
    // The controllers that slid in or out of this window; the window takes
    // no touches while any of them is still on its way. Not held.
    std::vector<std::weak_ptr<ViewController>> sliding_;
};

} // namespace platform
