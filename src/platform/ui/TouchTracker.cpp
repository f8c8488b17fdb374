#include "platform/ui/TouchTracker.h"

#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

TouchTracker& TouchTracker::shared()
{
    static TouchTracker tracker;
    return tracker;
}

TouchTracker::ActiveTouch* TouchTracker::find(Key key)
{
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const ActiveTouch& t) { return t.key == key; });
    return it == touches_.end() ? nullptr : &*it;
}

bool TouchTracker::isDown(Key key) const
{
    return std::any_of(touches_.begin(), touches_.end(), [&](const ActiveTouch& t) { return t.key == key; });
}

void TouchTracker::down(Key key, float x, float y)
{
    if (ActiveTouch* existing = find(key)) {
        // A down without its up (the up went elsewhere): the finger moved.
        existing->touch->moveTo(x, y, Touch::Phase::Moved);
        deliver(Touch::Phase::Moved, {existing->touch});
        return;
    }
    Window* window = Application::shared().keyWindow();
    // A finger put down while a screen slides is not taken, so its moves
    // and lifting are nobody's either, even once the slide is over.
    if (window && window->isIgnoringTouches())
        return;
    View* target = window ? window->touchTarget() : nullptr;
    // A view without multiple touch follows the first finger only.
    if (target && !target->isMultipleTouchEnabled() && !touches_.empty())
        return;
    auto touch = std::make_shared<Touch>(x, y, Touch::Phase::Began);
    touches_.push_back({key, touch});
    deliver(Touch::Phase::Began, {touch});
}

void TouchTracker::move(Key key, float x, float y)
{
    ActiveTouch* active = find(key);
    if (!active)
        return;
    active->touch->moveTo(x, y, Touch::Phase::Moved);
    deliver(Touch::Phase::Moved, {active->touch});
}

void TouchTracker::up(Key key, float x, float y)
{
    ActiveTouch* active = find(key);
    if (!active)
        return;
    active->touch->moveTo(x, y, Touch::Phase::Ended);
    deliver(Touch::Phase::Ended, {active->touch});
}

void TouchTracker::cancelAll()
{
    if (touches_.empty())
        return;
    TouchSet cancelled;
    for (ActiveTouch& active : touches_) {
        active.touch->moveTo(active.touch->x(), active.touch->y(), Touch::Phase::Cancelled);
        cancelled.push_back(active.touch);
    }
    deliver(Touch::Phase::Cancelled, cancelled);
}

void TouchTracker::deliver(Touch::Phase phase, const TouchSet& changed)
{
    TouchEvent event;
    for (ActiveTouch& active : touches_) {
        const bool isChanged = std::find(changed.begin(), changed.end(), active.touch) != changed.end();
        if (!isChanged)
            active.touch->moveTo(active.touch->x(), active.touch->y(), Touch::Phase::Stationary);
        event.allTouches.push_back(active.touch);
    }
    // Ended and cancelled touches are in this event's allTouches, and in no
    // later one.
    if (phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled) {
        touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                           [](const ActiveTouch& active) {
                               const Touch::Phase p = active.touch->phase();
                               return p == Touch::Phase::Ended || p == Touch::Phase::Cancelled;
                           }),
            touches_.end());
    }

    Window* window = Application::shared().keyWindow();
    if (window)
        window->sendTouches(phase, changed, event);
}

} // namespace platform
