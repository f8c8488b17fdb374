#pragma once

class QZCanvasStyle;

// What screen rendering contexts add: showing their pixels on the screen.
class QZPresentable {
public:
    virtual ~QZPresentable() = default;
    // Shows the frame when something was drawn since the last present.
    virtual void present() = 0;
    // Finishes pending GL work (pause, teardown).
    virtual void finish() = 0;
};
