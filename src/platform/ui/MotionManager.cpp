/*
 * Simulates motion sensors for any number of managers. Each manager owns a state record, and one
 * process-wide sensor keeps weak pointers to all of them plus the two availability switches, all
 * under one mutex. Injected samples are written into every live manager whose updates of that kind
 * are active, and readers get copies of the last sample held. Turning a sensor off stops every
 * manager's updates of that kind, and starting updates while the sensor is off does nothing.
 */
#include "platform/ui/MotionManager.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

// What one manager keeps; guarded by the sensor's lock, since injected
// readings may arrive from another thread.
struct MotionManagerState {
    // The intervals are only stored and reported; nothing here schedules readings by them.
    double deviceMotionInterval = 0.01;
    double accelerometerInterval = 0.01;
    bool deviceMotionActive = false;
    bool accelerometerActive = false;
    std::optional<DeviceMotionSample> deviceMotion;
    std::optional<AccelerometerSample> accelerometerData;
};

namespace {

// The simulated sensor hardware, shared by every manager of the process.
struct SimulatedSensor {
    std::mutex mutex;
    bool deviceMotionAvailable = true;
    bool accelerometerAvailable = true;
    // Weak pointers, so the registry does not keep any manager's state alive.
    std::vector<std::weak_ptr<MotionManagerState>> managers;

    // Calls fn on every live manager and forgets the gone ones (lock held).
    template <typename Fn>
    void forEachManager(Fn fn)
    {
        // Dead entries are dropped before visiting, so fn only sees live states.
        managers.erase(std::remove_if(managers.begin(), managers.end(),
                                      [](const std::weak_ptr<MotionManagerState>& weak) { return weak.expired(); }),
                       managers.end());
        for (const auto& weak : managers) {
            if (auto state = weak.lock())
                fn(*state);
        }
    }
};

SimulatedSensor& sensor()
{
    // Never destroyed: managers owned by static objects may go after it.
    static SimulatedSensor* instance = new SimulatedSensor();
    return *instance;
}

} // namespace

MotionManager::MotionManager() : state_(std::make_shared<MotionManagerState>())
{
    // Registration takes the lock, so it is ordered with injection from another thread.
    std::lock_guard lock(sensor().mutex);
    sensor().managers.push_back(state_);
}

MotionManager::~MotionManager()
{
    std::lock_guard lock(sensor().mutex);
    auto& managers = sensor().managers;
    managers.erase(std::remove_if(managers.begin(), managers.end(),
                                  [this](const std::weak_ptr<MotionManagerState>& weak) {
                                      // This runs while state_ is still alive, so lock() matches
                                      // this manager's own entry; expired entries are removed in
                                      // the same pass.
                                      return weak.expired() || weak.lock() == state_;
                                  }),
                   managers.end());
}

bool MotionManager::isDeviceMotionAvailable() const
{
    std::lock_guard lock(sensor().mutex);
    return sensor().deviceMotionAvailable;
}

bool MotionManager::isAccelerometerAvailable() const
{
    std::lock_guard lock(sensor().mutex);
    return sensor().accelerometerAvailable;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds)
{
    std::lock_guard lock(sensor().mutex);
    state_->deviceMotionInterval = seconds;
}

double MotionManager::deviceMotionUpdateInterval() const
{
    std::lock_guard lock(sensor().mutex);
    return state_->deviceMotionInterval;
}

void MotionManager::setAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard lock(sensor().mutex);
    state_->accelerometerInterval = seconds;
}

double MotionManager::accelerometerUpdateInterval() const
{
    std::lock_guard lock(sensor().mutex);
    return state_->accelerometerInterval;
}

void MotionManager::startDeviceMotionUpdates()
{
    std::lock_guard lock(sensor().mutex);
    // Starting is ignored while the sensor is unavailable, so isDeviceMotionActive stays false.
    if (sensor().deviceMotionAvailable)
        state_->deviceMotionActive = true;
}

void MotionManager::stopDeviceMotionUpdates()
{
    std::lock_guard lock(sensor().mutex);
    state_->deviceMotionActive = false;
}

bool MotionManager::isDeviceMotionActive() const
{
    std::lock_guard lock(sensor().mutex);
    return state_->deviceMotionActive;
}

void MotionManager::startAccelerometerUpdates()
{
    std::lock_guard lock(sensor().mutex);
    if (sensor().accelerometerAvailable)
        state_->accelerometerActive = true;
}

void MotionManager::stopAccelerometerUpdates()
{
    std::lock_guard lock(sensor().mutex);
    state_->accelerometerActive = false;
}

bool MotionManager::isAccelerometerActive() const
{
    std::lock_guard lock(sensor().mutex);
    return state_->accelerometerActive;
}

std::optional<DeviceMotionSample> MotionManager::deviceMotion() const
{
    std::lock_guard lock(sensor().mutex);
    // A copy is taken under the lock. It stays empty until a sample arrives while this manager is
    // active.
    return state_->deviceMotion;
}

std::optional<AccelerometerSample> MotionManager::accelerometerData() const
{
    std::lock_guard lock(sensor().mutex);
    return state_->accelerometerData;
}

void MotionManager::setDeviceMotionAvailable(bool available)
{
    std::lock_guard lock(sensor().mutex);
    sensor().deviceMotionAvailable = available;
    // Making the sensor unavailable stops every manager. Making it available again restarts none;
    // each manager must start again.
    if (!available)
        sensor().forEachManager([](MotionManagerState& state) { state.deviceMotionActive = false; });
}

void MotionManager::setAccelerometerAvailable(bool available)
{
    std::lock_guard lock(sensor().mutex);
    sensor().accelerometerAvailable = available;
    if (!available)
        sensor().forEachManager([](MotionManagerState& state) { state.accelerometerActive = false; });
}

void MotionManager::injectDeviceMotion(const DeviceMotionSample& sample)
{
    std::lock_guard lock(sensor().mutex);
    // Injection while unavailable is dropped. Inactive managers keep whatever sample they last
    // received.
    if (!sensor().deviceMotionAvailable)
        return;
    sensor().forEachManager([&](MotionManagerState& state) {
        if (state.deviceMotionActive)
            state.deviceMotion = sample;
    });
}

void MotionManager::injectAccelerometerData(const AccelerometerSample& sample)
{
    std::lock_guard lock(sensor().mutex);
    if (!sensor().accelerometerAvailable)
        return;
    sensor().forEachManager([&](MotionManagerState& state) {
        if (state.accelerometerActive)
            state.accelerometerData = sample;
    });
}

void MotionManager::resetSimulation()
{
    // Restores both sensors and clears the held samples. Each manager's intervals and active flags
    // stay as they are.
    std::lock_guard lock(sensor().mutex);
    sensor().deviceMotionAvailable = true;
    sensor().accelerometerAvailable = true;
    sensor().forEachManager([](MotionManagerState& state) {
        state.deviceMotion.reset();
        state.accelerometerData.reset();
    });
}

} // namespace platform
