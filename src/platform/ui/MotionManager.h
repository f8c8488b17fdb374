#pragma once

#include <memory>
#include <optional>

namespace platform {

// Three axes of a motion reading, in the device's frame: x to the right, y
// to the top of the screen, z out of the screen.
struct MotionVector {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The device's orientation in radians.
struct MotionAttitude {
    double roll = 0;
    double pitch = 0;
    double yaw = 0;
};

// One fused reading: accelerations in g, rotation rate in radians per second.
// A device lying flat and still reads gravity (0, 0, -1) and nothing else.
struct DeviceMotionSample {
    MotionVector gravity;
    MotionVector userAcceleration;
    MotionVector rotationRate;
    MotionAttitude attitude;
    double timestamp = 0;
};

// One raw accelerometer reading in g (gravity included).
struct AccelerometerSample {
    MotionVector acceleration;
    double timestamp = 0;
};

struct MotionManagerState;

// The motion sensors. A desktop has none, so the sensors are simulated: one
// process-wide sensor whose availability can be switched and whose readings
// are injected (tests, or a future input source). A manager keeps the latest
// reading that arrived while its updates run and is polled for it; it has
// none before the first one. Main thread only, except the injectors, which
// are safe from any thread (sensors report on their own).
class MotionManager {
public:
    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isDeviceMotionAvailable() const;
    bool isAccelerometerAvailable() const;

    // Seconds between readings; a simulated sensor reports when injected.
    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;
    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;

    // Starting what is unavailable does nothing.
    void startDeviceMotionUpdates();
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;
    void startAccelerometerUpdates();
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;

    // The latest reading since updates started, or none.
    std::optional<DeviceMotionSample> deviceMotion() const;
    std::optional<AccelerometerSample> accelerometerData() const;

    // Simulation controls. Both sensors are available until switched off.
    // Making a sensor unavailable stops the updates of every manager on it.
    static void setDeviceMotionAvailable(bool available);
    static void setAccelerometerAvailable(bool available);
    // Delivers a reading to every manager whose updates of that kind run.
    static void injectDeviceMotion(const DeviceMotionSample& sample);
    static void injectAccelerometerData(const AccelerometerSample& sample);
    // Both sensors available again, no reading kept anywhere.
    static void resetSimulation();

private:
    std::shared_ptr<MotionManagerState> state_;
};

} // namespace platform
