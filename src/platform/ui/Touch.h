#pragma once

#include <memory>
#include <vector>

namespace platform {

class View;

// One finger on the screen. The same object stands for the finger from
// touch-down to lift-off, so its address identifies it.
class Touch {
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    Touch(float x, float y, Phase phase) : x_(x), y_(y), phase_(phase) {}

    // Location in points in the window (all views here are full-window).
    float x() const { return x_; }
    float y() const { return y_; }
    Phase phase() const { return phase_; }

    void moveTo(float x, float y, Phase phase)
    {
        x_ = x;
        y_ = y;
        phase_ = phase;
    }

private:
    float x_;
    float y_;
    Phase phase_;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

// What one platform touch event carries besides the changed touches: every
// touch on the screen at that moment.
struct TouchEvent {
    TouchSet allTouches;
};

} // namespace platform
