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
    void sendTouches(Touch::Phase phase, const TouchSet& changed, const TouchEvent& event);

    // Draws every visible overlay view of the tree, back to front, into a
    // frame of the window's size at scale pixels per point.
    void drawOverlays(OverlayCanvas& canvas);
    bool hasVisibleOverlays() const;
    // Appends what drawOverlays would paint now: each visible drawing view,
    // back to front, with its place in the window and its content. Nothing
    // when no overlay shows; equal descriptions paint the same pixels.
    void describeOverlays(std::vector<uint64_t>& out) const;

private:
    std::shared_ptr<ViewController> root_;
    float background_[4] = {0, 0, 0, 1};
    bool key_ = false;
    // Where each current touch began; forgotten when it ends.
    std::vector<std::pair<const Touch*, std::weak_ptr<View>>> touchViews_;
};

} // namespace platform
