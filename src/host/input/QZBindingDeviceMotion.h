#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZDeviceMotionDelegate.h"
#include "platform/ui/MotionManager.h"

#include <memory>
#include <optional>

// Hands the motion sensors to scripts once per frame that runs, as plain
// numbers: "devicemotion" with twelve (acceleration with gravity, user
// acceleration, rotation rate, attitude) where the device has fused device
// motion, else "acceleration" with three. Readings are polled, not pushed:
// each frame fires whether or not a new reading arrived, with zeros before
// the first one.
//
// Made, it becomes the script view's motion delegate (replacing an earlier
// one); once its script object is collected it stops the sensors, delivers
// nothing and leaves the view.
class QZBindingDeviceMotion : public QZBindingEventedBase, public QZDeviceMotionDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // Standard gravity and degrees per radian, as single-precision constants
    // widened to double.
    static constexpr double kGravity = static_cast<double>(9.80665f);
    static constexpr double kDegreesPerRadian = static_cast<double>(57.29578f);

    QZBindingDeviceMotion();
    ~QZBindingDeviceMotion() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    void triggerDeviceMotionEvents() override;
    void triggerEventWithMotion(const std::optional<platform::DeviceMotionSample>& motion);
    void triggerEventWithAccelerometerData(const std::optional<platform::AccelerometerSample>& data);

    const platform::MotionManager* motionManager() const { return motionManager_.get(); }

    JSValueRef _get_interval(JSContextRef context);

private:
    // Fires with numbers; nothing once the script object is dead.
    void fire(const char* type, const double* numbers, size_t count);
    void leaveScriptView();

    std::unique_ptr<platform::MotionManager> motionManager_;
    // Sensor update interval in seconds.
    float interval_ = 1.0f / 60.0f;
};
