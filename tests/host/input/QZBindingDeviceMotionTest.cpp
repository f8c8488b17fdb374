/*
 * Tests the script binding Quazel.DeviceMotion against a simulated platform MotionManager. SetUp
 * resets the simulation before the view is made, and TearDown resets it after the base teardown,
 * so injected samples and availability do not carry between tests. A script helper record(type)
 * logs each event with its arguments. Tests inject samples or leave none, tick the view, and
 * compare the log. binding() reaches the native binding behind a script expression to inspect its
 * motion manager and its place as the view's motion delegate.
 */
#include "support/ScriptViewFixture.h"

#include "host/QZDeviceMotionDelegate.h"
#include "host/QZJSString.h"
#include "host/input/QZBindingDeviceMotion.h"
#include "platform/ui/MotionManager.h"

#include <memory>
#include <ostream>
#include <string>

namespace {

using platform::AccelerometerSample;
using platform::DeviceMotionSample;
using platform::MotionManager;

class QZBindingDeviceMotionTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        MotionManager::resetSimulation();
        makeView();
        // Every event as "type:n,n,..." with the numbers at full precision.
        eval("var log = [];"
             "function record(type) { return function () {"
             "  log.push(type + ':' + Array.prototype.join.call(arguments, ',')); }; }");
    }
    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        MotionManager::resetSimulation();
    }

    QZBindingDeviceMotion* binding(const std::string& expression)
    {
        return bindingOf<QZBindingDeviceMotion>(expression);
    }
};

TEST_F(QZBindingDeviceMotionTest, IntervalReadsSeventeenMilliseconds)
{
    // The requested 5 is not kept: the getter reports 17 and the manager runs at 1/60 s in single
    // precision.
    eval("var m = new Quazel.DeviceMotion(); m.interval = 5;");
    EXPECT_EQ(eval("m.interval"), "17");
    EXPECT_EQ(binding("m")->motionManager()->deviceMotionUpdateInterval(), static_cast<double>(1.0f / 60.0f));
}

TEST_F(QZBindingDeviceMotionTest, BeforeAnyReadingEveryFrameFiresTwelveZeros)
{
    eval("var m = new Quazel.DeviceMotion(); m.ondevicemotion = record('devicemotion');"
         "m.onacceleration = record('acceleration');");
    // Device motion is available here, so only devicemotion fires: three ticks give three entries,
    // and onacceleration logs nothing.
    tick(3);
    EXPECT_EQ(eval("log.length"), "3");
    EXPECT_EQ(eval("log[2]"), "devicemotion:0,0,0,0,0,0,0,0,0,0,0,0");
}

struct MotionCase {
    const char* name;
    DeviceMotionSample sample;
    const char* expected;
};

// Keeps test names readable: gtest would print the bytes otherwise.
void PrintTo(const MotionCase& value, std::ostream* out)
{
    *out << value.name;
}

class DeviceMotionValues : public QZBindingDeviceMotionTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(DeviceMotionValues, ReadingsBecomeMetresPerSecondSquaredAndDegrees)
{
    eval("var m = new Quazel.DeviceMotion(); m.ondevicemotion = record('devicemotion');");
    // The sample is injected before the tick, so the first event carries it.
    MotionManager::injectDeviceMotion(GetParam().sample);
    tick();
    // The same reading fires again in the next frame.
    tick();
    EXPECT_EQ(eval("log[0]"), std::string("devicemotion:") + GetParam().expected);
    // The second event must match the first exactly.
    EXPECT_EQ(eval("log[1]"), eval("log[0]"));
}

DeviceMotionSample flatAndStill()
{
    DeviceMotionSample sample;
    // Gravity of -1 on z alone gives (0, 0, -9.80665) in the first triple and zeros everywhere
    // else.
    sample.gravity = {0, 0, -1};
    return sample;
}

DeviceMotionSample shakenAndTurned()
{
    DeviceMotionSample sample;
    sample.gravity = {0, -1, 0};
    sample.userAcceleration = {0.5, 0.25, -2};
    sample.rotationRate = {1, -0.5, 2};
    sample.attitude.roll = 0.25;
    sample.attitude.pitch = -1;
    sample.attitude.yaw = 0.5;
    return sample;
}

// The twelve numbers come as acceleration with gravity, user acceleration, rotation rate, then
// attitude as yaw, pitch, roll. Worked: user (0.5, 0.25, -2) plus gravity (0, -1, 0) is (0.5,
// -0.75, -2), times g gives the first triple. Rotation rate (1, -0.5, 2) in degrees gives the
// third. Yaw 0.5, pitch -1 and roll 0.25 give the last.
INSTANTIATE_TEST_SUITE_P(
    Samples, DeviceMotionValues,
    ::testing::Values(
        MotionCase{"FlatAndStill", flatAndStill(), "0,0,-9.806650161743164,0,0,0,0,0,0,0,0,0"},
        // g and the degrees per radian are single-precision constants widened.
        MotionCase{"ShakenAndTurned", shakenAndTurned(),
                   "4.903325080871582,-7.354987621307373,-19.613300323486328,"
                   "4.903325080871582,2.451662540435791,-19.613300323486328,"
                   "57.295780181884766,-28.647890090942383,114.59156036376953,"
                   "28.647890090942383,-57.295780181884766,14.323945045471191"}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingDeviceMotionTest, WithoutDeviceMotionTheAccelerometerFiresEveryFrame)
{
    MotionManager::setDeviceMotionAvailable(false);
    eval("var m = new Quazel.DeviceMotion(); m.ondevicemotion = record('devicemotion');"
         "m.onacceleration = record('acceleration');"
         "m.addEventListener('acceleration', function (x, y, z) { log.push('listener:' + arguments.length); });");
    tick();
    AccelerometerSample sample;
    sample.acceleration = {0.5, 0, -1};
    MotionManager::injectAccelerometerData(sample);
    tick(2);
    // The listener runs before onacceleration and gets three arguments. The first tick, before any
    // sample, gives zeros. The sample (0.5, 0, -1) is scaled by g and repeats in the next frame.
    EXPECT_EQ(eval("log.join(' ')"), "listener:3 acceleration:0,0,0 "
                                     "listener:3 acceleration:4.903325080871582,0,-9.806650161743164 "
                                     "listener:3 acceleration:4.903325080871582,0,-9.806650161743164");
    EXPECT_TRUE(binding("m")->motionManager()->isAccelerometerActive());
    EXPECT_FALSE(binding("m")->motionManager()->isDeviceMotionActive());
}

TEST_F(QZBindingDeviceMotionTest, APausedViewFiresNothingAndResumesFiring)
{
    eval("var m = new Quazel.DeviceMotion(); m.ondevicemotion = record('devicemotion');");
    tick();
    view_->pause();
    // Ticks while paused add nothing, so the log stays at the single entry.
    tick(3);
    EXPECT_EQ(eval("log.length"), "1");
    view_->resume();
    tick(2);
    EXPECT_EQ(eval("log.length"), "3");
}

TEST_F(QZBindingDeviceMotionTest, TheNewestBindingIsTheOnlyOneThatReceives)
{
    eval("var first = new Quazel.DeviceMotion(); first.ondevicemotion = record('first');"
         "var second = new Quazel.DeviceMotion(); second.ondevicemotion = record('second');");
    // Only the binding made last is logged, and it is the view's delegate.
    tick();
    EXPECT_EQ(eval("log.join().replace(/:.*/, '')"), "second");
    EXPECT_EQ(view_->deviceMotionDelegate().get(), static_cast<QZDeviceMotionDelegate*>(binding("second")));
}

// A callback that makes another binding the delegate and drops everything
// that held the running one, then forces a collection: the running call
// finishes safely and only the new binding fires afterwards.
TEST_F(QZBindingDeviceMotionTest, ACallbackMayReplaceAndDropTheRunningBinding)
{
    // Makes gc() available to script, so the handler can force collections while it runs.
    defineScriptGarbageCollector();
    // The handler replaces current and collects twice while it is still running. It then logs
    // whether this differs from current and how many arguments it got.
    eval("var current = new Quazel.DeviceMotion();"
         "current.ondevicemotion = function () {"
         "  current = new Quazel.DeviceMotion(); current.ondevicemotion = record('new');"
         "  gc(); gc(); log.push('old:' + (this !== current) + arguments.length);"
         "};");
    tick();
    collectGarbage();
    tick();
    // "old:true12" shows the old call finished with its twelve arguments; after that only the new
    // binding fires, with zeros.
    EXPECT_EQ(eval("log.join(' ')"), "old:true12 new:0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST_F(QZBindingDeviceMotionTest, ThisIsTheBindingForListenersAndCallback)
{
    eval("var m = new Quazel.DeviceMotion(); var seen = [];"
         "m.addEventListener('devicemotion', function () { seen.push('listener:' + (this === m)); });"
         "m.ondevicemotion = function () { seen.push('on:' + (this === m) + arguments.length); };");
    tick();
    // The listener runs before the on-handler, and both see this as m; the handler gets twelve
    // arguments.
    EXPECT_EQ(eval("seen.join()"), "listener:true,on:true12");
}

// After its script object is collected the binding stops the sensors,
// fires nothing, and the view lets go of it.
TEST_F(QZBindingDeviceMotionTest, ACollectedBindingStopsTheSensorsAndLeavesTheView)
{
    eval("var calls = 0; var holder = { m: new Quazel.DeviceMotion() };"
         "holder.m.ondevicemotion = function () { ++calls; };");
    QZBindingDeviceMotion* raw = binding("holder.m");
    ASSERT_NE(raw, nullptr);
    // This shared owner keeps the native binding alive after its script object is collected, so
    // raw stays valid to call below.
    std::shared_ptr<QZBindingBase> kept = raw->shared_from_this();
    ASSERT_TRUE(raw->motionManager()->isDeviceMotionActive());
    tick();
    EXPECT_EQ(evalNumber("calls"), 1);

    eval("holder.m = null;");
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(view_->deviceMotionDelegate(), nullptr);
    EXPECT_FALSE(raw->motionManager()->isDeviceMotionActive());
    tick(2);
    // Even a direct trigger fires nothing once the script object is gone.
    raw->triggerDeviceMotionEvents();
    EXPECT_EQ(evalNumber("calls"), 1);

    std::weak_ptr<QZBindingBase> weak = kept;
    kept.reset();
    // kept was the last owner, so releasing it ends the binding.
    EXPECT_TRUE(weak.expired());
}

TEST_F(QZBindingDeviceMotionTest, AnUnheldBindingGoesWithItsScriptObject)
{
    eval("(function () { var m = new Quazel.DeviceMotion(); m.ondevicemotion = function () {}; })();");
    // Only a weak pointer is taken, so this test holds nothing that keeps the delegate alive.
    std::weak_ptr<QZDeviceMotionDelegate> delegate = view_->deviceMotionDelegate();
    ASSERT_FALSE(delegate.expired());
    collectGarbage();
    collectGarbage();
    EXPECT_TRUE(delegate.expired());
    // A tick after the delegate has gone must run without it.
    tick();
}

} // namespace
