#pragma once

#include "platform/ui/Touch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

class GLLayer;
class OverlayCanvas;

// A rectangle of the window tree. Sizes are points.
class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame);
    virtual ~View();

    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    // The frame in window points (touches come in them): the view is placed
    // by its own frame offset by every ancestor's.
    Rect frameInWindow() const;

    float contentScaleFactor() const { return contentScale_; }
    void setContentScaleFactor(float scale) { contentScale_ = scale; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Views that take no touches let them through to what lies below.
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }

    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }

    void addSubview(std::shared_ptr<View> view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }

    // The GL drawable of views that show GL content; null for plain views.
    virtual GLLayer* glLayer() { return nullptr; }

    // Draws the view's own content (not its subviews) in its own
    // coordinates, above the GL content below it. Plain views draw nothing.
    virtual void draw(OverlayCanvas& canvas) {}
    // Whether the view draws in the overlay (GL views show through their
    // layer instead).
    virtual bool drawsOverlay() const { return false; }

    // The screen shows the overlay again only when it would look different,
    // which it learns by comparing descriptions of it between refreshes: a
    // view that draws describes what draw() would paint now. Views whose
    // picture changes with their state call setNeedsDisplay when it does;
    // views whose picture follows time on their own (a playing movie) add
    // what they show now. Frames, order and visibility are described by
    // the window, not here.
    void setNeedsDisplay() { ++displayVersion_; }
    virtual void describeContent(std::vector<uint64_t>& out) { out.push_back(displayVersion_); }
    // Never the same for two views of a run, so a view made where a freed
    // one was is not taken for it.
    uint64_t identity() const { return identity_; }

    // The deepest visible view that takes touches at the point (in this
    // view's superview's coordinates), later subviews first; null when the
    // point is outside.
    View* hitTest(float x, float y);

    // Layout pass: layoutSubviews runs at the next layoutIfNeeded after
    // setNeedsLayout (a frame change sets it).
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event) {}
    virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event) {}
    virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event) {}
    virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event) {}

private:
    const uint64_t identity_;
    uint64_t displayVersion_ = 0;
    Rect frame_;
    float contentScale_ = 1;
    bool hidden_ = false;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool needsLayout_ = true;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
};

} // namespace platform
