/*
 * Exercises motion managers fed by a simulated sensor that is shared across all of them. The
 * static inject calls deliver a reading to every manager whose updates for that sensor are
 * running, and each manager keeps only its latest reading. The static availability switches and
 * resetSimulation act on that shared simulation. For this reason the fixture resets the simulation
 * before and after each test.
 */
#include "platform/ui/MotionManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::AccelerometerSample;
using platform::DeviceMotionSample;
using platform::MotionManager;

class MotionManagerTest : public ::testing::Test {
protected:
    void SetUp() override { MotionManager::resetSimulation(); }
    void TearDown() override { MotionManager::resetSimulation(); }

    // Builds a reading with only gravity.z set, which is all the tests compare.
    static DeviceMotionSample motion(double gravityZ)
    {
        DeviceMotionSample sample;
        sample.gravity.z = gravityZ;
        return sample;
    }
};

TEST_F(MotionManagerTest, KeepsTheLatestReadingOnlyWhileUpdatesRun)
{
    MotionManager manager;
    EXPECT_TRUE(manager.isDeviceMotionAvailable());
    // A reading injected before updates start is dropped.
    MotionManager::injectDeviceMotion(motion(-1));
    EXPECT_FALSE(manager.deviceMotion()) << "updates had not started";

    manager.startDeviceMotionUpdates();
    EXPECT_FALSE(manager.deviceMotion()) << "no reading yet";
    MotionManager::injectDeviceMotion(motion(-1));
    // Two readings arrive; only the later one, -0.5, is kept.
    MotionManager::injectDeviceMotion(motion(-0.5));
    ASSERT_TRUE(manager.deviceMotion());
    EXPECT_EQ(manager.deviceMotion()->gravity.z, -0.5);

    // Stopping keeps the last reading but drops new ones, so -0.25 never replaces -0.5.
    manager.stopDeviceMotionUpdates();
    MotionManager::injectDeviceMotion(motion(-0.25));
    EXPECT_EQ(manager.deviceMotion()->gravity.z, -0.5);
    EXPECT_FALSE(manager.accelerometerData()) << "the other sensor got nothing";
}

TEST_F(MotionManagerTest, EveryRunningManagerGetsTheReading)
{
    MotionManager first;
    MotionManager second;
    first.startAccelerometerUpdates();
    second.startAccelerometerUpdates();
    AccelerometerSample sample;
    sample.acceleration = {0.5, 0, -1};
    // One injection reaches both running managers.
    MotionManager::injectAccelerometerData(sample);
    ASSERT_TRUE(first.accelerometerData());
    ASSERT_TRUE(second.accelerometerData());
    EXPECT_EQ(second.accelerometerData()->acceleration.x, 0.5);
}

TEST_F(MotionManagerTest, AnUnavailableSensorNeitherStartsNorReports)
{
    MotionManager running;
    running.startDeviceMotionUpdates();
    // Turning the sensor off also stops managers already running on it.
    MotionManager::setDeviceMotionAvailable(false);
    EXPECT_FALSE(running.isDeviceMotionAvailable());
    EXPECT_FALSE(running.isDeviceMotionActive()) << "switching the sensor off stops its updates";

    MotionManager later;
    // Starting an unavailable sensor does nothing, so the injection that follows reaches no
    // manager.
    later.startDeviceMotionUpdates();
    EXPECT_FALSE(later.isDeviceMotionActive());
    MotionManager::injectDeviceMotion(motion(-1));
    EXPECT_FALSE(later.deviceMotion());
    EXPECT_FALSE(running.deviceMotion());

    // Availability is per sensor: the accelerometer still starts.
    later.startAccelerometerUpdates();
    EXPECT_TRUE(later.isAccelerometerActive()) << "the accelerometer is still there";
}

TEST_F(MotionManagerTest, ResetForgetsReadingsAndRestoresTheSensors)
{
    MotionManager manager;
    manager.startDeviceMotionUpdates();
    MotionManager::injectDeviceMotion(motion(-1));
    MotionManager::setAccelerometerAvailable(false);
    // Reset drops the stored reading and restores availability, yet the manager stays active.
    MotionManager::resetSimulation();
    EXPECT_FALSE(manager.deviceMotion());
    EXPECT_TRUE(manager.isAccelerometerAvailable());
    EXPECT_TRUE(manager.isDeviceMotionActive());
}

TEST_F(MotionManagerTest, IntervalsAreKeptPerManager)
{
    MotionManager manager;
    // Intervals are only stored and read back, so exact equality holds.
    manager.setDeviceMotionUpdateInterval(1.0 / 60);
    manager.setAccelerometerUpdateInterval(0.1);
    EXPECT_EQ(manager.deviceMotionUpdateInterval(), 1.0 / 60);
    EXPECT_EQ(manager.accelerometerUpdateInterval(), 0.1);
}

// Sensors report on their own thread while the main thread polls and
// managers come and go.
TEST_F(MotionManagerTest, ReadingsMayArriveFromAnotherThread)
{
    MotionManager manager;
    manager.startDeviceMotionUpdates();
    // Every reading is -1, so whichever arrives last, the final value checked is -1.
    std::thread sensor([] {
        for (int i = 0; i < 2000; ++i)
            MotionManager::injectDeviceMotion(motion(-1));
    });
    for (int i = 0; i < 2000; ++i) {
        // A manager created and destroyed on each pass registers and unregisters while the other
        // thread is delivering readings.
        MotionManager passing;
        passing.startDeviceMotionUpdates();
        (void)manager.deviceMotion();
    }
    sensor.join();
    ASSERT_TRUE(manager.deviceMotion());
    EXPECT_EQ(manager.deviceMotion()->gravity.z, -1);
}

} // namespace
