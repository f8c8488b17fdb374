#include "platform/ui/Window.h"

#include "platform/gl/GLLayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <bit>

namespace platform {

Window::Window(Rect frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (root_ && root_->isViewLoaded())
        root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (root_)
        addSubview(root_->view());
}

void Window::setBackgroundColor(float r, float g, float b, float a)
{
    background_[0] = r;
    background_[1] = g;
    background_[2] = b;
    background_[3] = a;
}

void Window::makeKeyAndVisible()
{
    key_ = true;
    setHidden(false);
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    // Whatever window is key gets its overlay views drawn over the frames.
    GLLayer::setOverlay({
        [](std::vector<uint64_t>& out) {
            if (Window* window = Application::shared().keyWindow())
                window->describeOverlays(out);
        },
        [](CapturedFrame& frame) {
            Window* window = Application::shared().keyWindow();
            if (!window || !(window->frame().width > 0))
                return;
            OverlayCanvas canvas(frame.pixels, frame.width, frame.height, frame.width / window->frame().width);
            window->drawOverlays(canvas);
        },
    });
}

View* Window::touchTarget() const
{
    if (root_ && root_->isViewLoaded())
        return root_->view().get();
    return nullptr;
}

namespace {

void drawTree(View& view, OverlayCanvas& canvas, float x, float y)
{
    if (view.isHidden())
        return;
    const float left = x + view.frame().x;
    const float top = y + view.frame().y;
    if (view.drawsOverlay()) {
        canvas.setOrigin(left, top);
        view.draw(canvas);
    }
    const auto children = view.subviews();
    for (const auto& child : children)
        drawTree(*child, canvas, left, top);
}

void describeTree(View& view, std::vector<uint64_t>& out, float x, float y)
{
    if (view.isHidden())
        return;
    const float left = x + view.frame().x;
    const float top = y + view.frame().y;
    if (view.drawsOverlay()) {
        out.push_back(view.identity());
        for (float value : {left, top, view.frame().width, view.frame().height})
            out.push_back(std::bit_cast<uint32_t>(value));
        // The content's length first, so that no two descriptions run
        // together into the same words.
        const size_t lengthAt = out.size();
        out.push_back(0);
        view.describeContent(out);
        out[lengthAt] = out.size() - lengthAt - 1;
    }
    const auto children = view.subviews();
    for (const auto& child : children)
        describeTree(*child, out, left, top);
}

bool isSliding(const ViewController* controller)
{
    return controller && (controller->isBeingPresented() || controller->isBeingDismissed());
}

bool anyOverlay(const View& view)
{
    if (view.isHidden())
        return false;
    if (view.drawsOverlay())
        return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& child) { return anyOverlay(*child); });
}

} // namespace

void Window::drawOverlays(OverlayCanvas& canvas)
{
    // The window's own frame is the screen: children start at its origin.
    const auto children = subviews();
    for (const auto& child : children)
        drawTree(*child, canvas, 0, 0);
    canvas.setOrigin(0, 0);
}

void Window::describeOverlays(std::vector<uint64_t>& out) const
{
    const auto children = subviews();
    for (const auto& child : children)
        describeTree(*child, out, 0, 0);
}

bool Window::hasVisibleOverlays() const
{
    return std::any_of(subviews().begin(), subviews().end(), [](const auto& child) { return anyOverlay(*child); });
}

void Window::sendTouches(Touch::Phase phase, const TouchSet& changed, const TouchEvent& event)
{
    // Kept for the calls: a view may release the window while handling
    // touches.
    const std::shared_ptr<View> keepWindow = shared_from_this();
    std::erase_if(touchViews_, [](const auto& entry) { return entry.second.expired(); });
    auto viewOf = [this](const std::shared_ptr<Touch>& touch) -> std::shared_ptr<View> {
        for (const auto& entry : touchViews_) {
            if (entry.first == touch)
                return entry.second.lock();
        }
        return nullptr;
    };
    // A touch that begins while a screen slides is given to no view, so
    // nothing of it reaches one later either.
    if (phase == Touch::Phase::Began && !isIgnoringTouches()) {
        for (const auto& touch : changed) {
            View* hit = nullptr;
            for (auto it = subviews().rbegin(); it != subviews().rend() && !hit; ++it)
                hit = (*it)->hitTest(touch->x(), touch->y());
            if (!hit)
                hit = touchTarget();
            if (hit)
                touchViews_.emplace_back(touch, hit->weak_from_this());
        }
    }
    // Views in the order their first changed touch appears.
    std::vector<std::shared_ptr<View>> targets;
    for (const auto& touch : changed) {
        auto view = viewOf(touch);
        if (view && std::find(targets.begin(), targets.end(), view) == targets.end())
            targets.push_back(view);
    }
    for (const auto& target : targets) {
        // Looked up again for each view: an earlier one may have begun a
        // slide, which cancelled the touches it had not been given yet.
        TouchSet mine;
        for (const auto& touch : changed) {
            if (viewOf(touch) == target)
                mine.push_back(touch);
        }
        if (mine.empty())
            continue;
        TouchEvent narrowed;
        for (const auto& touch : event.allTouches) {
            if (viewOf(touch) == target)
                narrowed.allTouches.push_back(touch);
        }
        switch (phase) {
        case Touch::Phase::Began:
            target->touchesBegan(mine, narrowed);
            break;
        case Touch::Phase::Moved:
        case Touch::Phase::Stationary:
            target->touchesMoved(mine, narrowed);
            break;
        case Touch::Phase::Ended:
            target->touchesEnded(mine, narrowed);
            break;
        case Touch::Phase::Cancelled:
            target->touchesCancelled(mine, narrowed);
            break;
        }
    }
    if (phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled) {
        std::erase_if(touchViews_, [&changed](const auto& entry) {
            return std::find(changed.begin(), changed.end(), entry.first) != changed.end();
        });
    }
}

void Window::ignoreTouchesWhileSliding(const std::shared_ptr<ViewController>& controller)
{
    if (!controller)
        return;
    std::erase_if(sliding_, [](const auto& weak) { return !isSliding(weak.lock().get()); });
    sliding_.push_back(controller);
    // The fingers of the key window's sources end as cancelled and are
    // forgotten, so their moves and lifting reach nothing; then whatever
    // touches were given to this window by another road.
    if (Application::shared().keyWindow() == this)
        TouchTracker::shared().cancelAll();
    cancelTouches();
}

bool Window::isIgnoringTouches() const
{
    return std::any_of(sliding_.begin(), sliding_.end(), [](const auto& weak) { return isSliding(weak.lock().get()); });
}

void Window::cancelTouches()
{
    // A touch ending now (the lifting that began the slide, whose delivery
    // is still under way) finishes as it is.
    TouchSet inFlight;
    for (const auto& [touch, view] : touchViews_) {
        const Touch::Phase phase = touch->phase();
        if (phase != Touch::Phase::Ended && phase != Touch::Phase::Cancelled && !view.expired())
            inFlight.push_back(touch);
    }
    if (inFlight.empty())
        return;
    for (const auto& touch : inFlight)
        touch->moveTo(touch->x(), touch->y(), Touch::Phase::Cancelled);
    sendTouches(Touch::Phase::Cancelled, inFlight, TouchEvent{inFlight});
}

} // namespace platform
