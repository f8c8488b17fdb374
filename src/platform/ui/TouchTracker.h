#pragma once

#include "platform/ui/Touch.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The fingers on the screen, from whatever source they come (the desktop
// window's fingers and mouse, a recorded input file), and the one road by
// which their changes reach the key window: each change goes with every
// current touch, changed ones included, and ended touches are then
// forgotten. A finger put down while the key window takes no touches (a
// screen slides in or out) is not taken at all. Main thread only.
class TouchTracker {
public:
    // A finger: the source's own device and finger ids.
    using Key = std::pair<int64_t, int64_t>;

    static TouchTracker& shared();

    void down(Key key, float x, float y);
    void move(Key key, float x, float y);
    void up(Key key, float x, float y);
    // Every finger ends as cancelled (the window lost the focus).
    void cancelAll();
    // Drops every finger without telling anyone (the window went away).
    void forgetAll() { touches_.clear(); }

    bool isDown(Key key) const;
    size_t count() const { return touches_.size(); }

private:
    struct ActiveTouch {
        Key key;
        std::shared_ptr<Touch> touch;
    };

    ActiveTouch* find(Key key);
    void deliver(Touch::Phase phase, const TouchSet& changed);

    // In touch-down order, so allTouches keeps a stable order.
    std::vector<ActiveTouch> touches_;
};

} // namespace platform
