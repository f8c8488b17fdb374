/*
 * Implements the DeviceMotion binding. createWithJSObject starts the platform sensors and
 * registers the binding as the view's motion delegate. The view then calls
 * triggerDeviceMotionEvents each frame; it reads the manager's latest sample, turns it into
 * numbers and hands them to fire(). fire() checks for listeners and opens a delivery scope whose
 * leave action unregisters from the view. It then passes the numbers as event arguments.
 * prepareGarbageCollection stops both kinds of sensor updates and leaves the view.
 */
#include "host/input/QZBindingDeviceMotion.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZScriptDeliveryScope.h"

#include <algorithm>
#include <array>
#include <cmath>

QZBindingDeviceMotion::QZBindingDeviceMotion() = default;

QZBindingDeviceMotion::~QZBindingDeviceMotion() = default;

void QZBindingDeviceMotion::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingEventedBase::createWithJSObject(object, view);
    // Reset on each creation and set before the manager starts, so whichever sensor path runs uses
    // this interval.
    interval_ = 1.0f / 60.0f;
    motionManager_ = std::make_unique<platform::MotionManager>();
    // No handler: the manager keeps its latest reading and each frame reads it.
    if (motionManager_->isDeviceMotionAvailable()) {
        motionManager_->setDeviceMotionUpdateInterval(static_cast<double>(interval_));
        motionManager_->startDeviceMotionUpdates();
    } else {
        motionManager_->setAccelerometerUpdateInterval(static_cast<double>(interval_));
        motionManager_->startAccelerometerUpdates();
    }
    // With no script context, the sensors run but the binding does not become the view's delegate.
    if (!scriptContext())
        return;
    view->setDeviceMotionDelegate(std::static_pointer_cast<QZBindingDeviceMotion>(shared_from_this()));
}

void QZBindingDeviceMotion::prepareGarbageCollection()
{
    QZBindingEventedBase::prepareGarbageCollection();
    if (motionManager_) {
        // Both kinds are stopped because only one was started, and which one depended on
        // availability at creation.
        motionManager_->stopDeviceMotionUpdates();
        motionManager_->stopAccelerometerUpdates();
    }
    leaveScriptView();
}

void QZBindingDeviceMotion::leaveScriptView()
{
    // Also runs inside a finalizer: when the view's reference is the last
    // one, letting go of it must not free this object before the function
    // ends.
    std::shared_ptr<QZBindingBase> self = shared_from_this();
    // The view's delegate is cleared only while it is still this binding, so a DeviceMotion made
    // later stays registered.
    if (scriptView && scriptView->deviceMotionDelegate().get() == static_cast<QZDeviceMotionDelegate*>(this))
        scriptView->setDeviceMotionDelegate(nullptr);
}

void QZBindingDeviceMotion::triggerDeviceMotionEvents()
{
    if (!motionManager_)
        return;
    if (motionManager_->isDeviceMotionAvailable())
        triggerEventWithMotion(motionManager_->deviceMotion());
    else
        triggerEventWithAccelerometerData(motionManager_->accelerometerData());
}

void QZBindingDeviceMotion::triggerEventWithMotion(const std::optional<platform::DeviceMotionSample>& motion)
{
    std::array<double, 12> numbers{};
    if (motion) {
        const platform::MotionVector& user = motion->userAcceleration;
        const platform::MotionVector& gravity = motion->gravity;
        // Readings are in units of g and are scaled to m/s². Total acceleration adds gravity to
        // user acceleration: a device lying flat at rest with gravity.z = -1 and no user
        // acceleration gives about -9.81 as the third number.
        numbers = {
            (user.x + gravity.x) * kGravity,
            (user.y + gravity.y) * kGravity,
            (user.z + gravity.z) * kGravity,
            user.x * kGravity,
            user.y * kGravity,
            user.z * kGravity,
            motion->rotationRate.x * kDegreesPerRadian,
            motion->rotationRate.y * kDegreesPerRadian,
            motion->rotationRate.z * kDegreesPerRadian,
            motion->attitude.yaw * kDegreesPerRadian,
            motion->attitude.pitch * kDegreesPerRadian,
            motion->attitude.roll * kDegreesPerRadian,
        };
    }
    fire("devicemotion", numbers.data(), numbers.size());
}

void QZBindingDeviceMotion::triggerEventWithAccelerometerData(const std::optional<platform::AccelerometerSample>& data)
{
    std::array<double, 3> numbers{};
    if (data) {
        numbers = {
            data->acceleration.x * kGravity,
            data->acceleration.y * kGravity,
            data->acceleration.z * kGravity,
        };
    }
    fire("acceleration", numbers.data(), numbers.size());
}

void QZBindingDeviceMotion::fire(const char* type, const double* numbers, size_t count)
{
    if (!hasListenersFor(type))
        return;
    QZScriptDeliveryScope delivery(*this, [this] { leaveScriptView(); });
    JSContextRef context = delivery.context();
    if (!context)
        return;
    // On the stack, where the collector sees them.
    std::array<JSValueRef, 12> params{};
    // A count above 12 is cut to the array's size, and triggerEvent gets the same trimmed count.
    for (size_t i = 0; i < count && i < params.size(); ++i)
        params[i] = JSValueMakeNumber(context, numbers[i]);
    QZBindingEventedBase::triggerEvent(type, std::min(count, params.size()), params.data());
}

JSValueRef QZBindingDeviceMotion::_get_interval(JSContextRef context)
{
    // Seconds become whole milliseconds: the default 1/60 s is 16.67 ms and reads as 17.
    return JSValueMakeNumber(context, std::round(interval_ * 1000.0f));
}

namespace {
// The script-visible members: the read-only interval and one callback property for each event type
// that fire() uses.
constexpr QZBindingMember kQZBindingDeviceMotionMembers[] = {
    QZReadOnlyProperty<&QZBindingDeviceMotion::_get_interval>("interval"),
    QZEventCallback<"devicemotion">("ondevicemotion"),
    QZEventCallback<"acceleration">("onacceleration"),
};
} // namespace

const QZBindingClassInfo QZBindingDeviceMotion::classInfo = {"DeviceMotion", &QZBindingEventedBase::classInfo,
                                                             kQZBindingDeviceMotionMembers, &QZMakeBinding<QZBindingDeviceMotion>};
