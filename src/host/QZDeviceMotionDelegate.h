#pragma once

// Polled at the start of every frame that runs (the device-motion binding).
class QZDeviceMotionDelegate {
public:
    virtual ~QZDeviceMotionDelegate() = default;
    virtual void triggerDeviceMotionEvents() = 0;
};
