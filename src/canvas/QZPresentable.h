#pragma once

#include "platform/ui/View.h"

// What screen rendering contexts add: showing their pixels on the screen.
// The rectangle is the canvas's style in points; a width or height of 0
// stands for the canvas's own.
class QZPresentable {
public:
    virtual ~QZPresentable() = default;
    // Shows the frame when something was drawn since the last present.
    virtual void present() = 0;
    // Finishes pending GL work (pause, teardown).
    virtual void finish() = 0;
    // Targets without a view of their own keep the defaults.
    virtual platform::Rect style() const { return {}; }
    virtual void setStyle(platform::Rect) {}
};
