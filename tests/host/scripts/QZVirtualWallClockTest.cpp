// The wall clock a script reads: on the virtual clock Date and Intl's date
// formats read the engine's clock, on the real one the system's, and every
// other behaviour of Date stays the engine's own on both.
#include "support/ScriptViewFixture.h"

#include "host/QZJSString.h"
#include "platform/runloop/Clock.h"

#include <chrono>
#include <cmath>
#include <string>
#include <tuple>

namespace {

using platform::Clock;

enum class RunClock { Real, Virtual };

double systemMilliseconds()
{
    using namespace std::chrono;
    return std::floor(duration<double, std::milli>(system_clock::now().time_since_epoch()).count());
}

class QZVirtualWallClockTest : public ScriptViewFixture {
protected:
    // A script view made on the clock given; the virtual one turned on anew,
    // so that its wall clock starts at the real time now.
    void makeViewOn(RunClock clock)
    {
        Clock::useVirtualTime(false);
        before_ = systemMilliseconds();
        if (clock == RunClock::Virtual)
            Clock::useVirtualTime(true);
        makeView();
    }

    // Fixed steps of a sixtieth of a second.
    static void step(int count)
    {
        for (int i = 0; i < count; ++i)
            Clock::advance(1.0 / 60);
    }

    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        Clock::useVirtualTime(true);
    }

    double before_ = 0;
};

// Every way a script reads the current time moves with the fixed steps, from
// the real time at which the run started.
struct StepCase {
    int steps;
    int milliseconds;
};

class QZVirtualWallClockStepTest : public QZVirtualWallClockTest, public testing::WithParamInterface<StepCase> {};

TEST_P(QZVirtualWallClockStepTest, DateNowNewDateAndDateReadTheVirtualClock)
{
    makeViewOn(RunClock::Virtual);
    eval("var start = Date.now();");
    EXPECT_LE(before_, evalNumber("start"));
    EXPECT_LE(evalNumber("start"), systemMilliseconds());

    step(GetParam().steps);
    const std::string elapsed = std::to_string(GetParam().milliseconds);
    EXPECT_EQ(eval("Date.now() - start"), elapsed);
    EXPECT_EQ(eval("new Date().getTime() - start"), elapsed);
    EXPECT_EQ(eval("Reflect.construct(Date, []).getTime() - start"), elapsed);
    EXPECT_EQ(eval("Date() === new Date().toString() && Date(0, 1) === Date()"), "true");
    EXPECT_EQ(eval("Date.parse(Date()) === Math.floor(Date.now() / 1000) * 1000"), "true");
}

INSTANTIATE_TEST_SUITE_P(Steps, QZVirtualWallClockStepTest,
    testing::Values(StepCase{1, 16}, StepCase{3, 50}, StepCase{120, 2000}, StepCase{60 * 60 * 25, 1500000}),
    [](const testing::TestParamInfo<StepCase>& info) { return "After" + std::to_string(info.param.steps); });

// What Date is and does besides reading the clock, the same as the engine's
// own Date on either clock.
struct NativeCase {
    const char* name;
    const char* expression;
    const char* expected;
};

class QZVirtualWallClockNativeTest : public QZVirtualWallClockTest,
                                     public testing::WithParamInterface<std::tuple<NativeCase, RunClock>> {};

TEST_P(QZVirtualWallClockNativeTest, DateBehavesAsTheEnginesOwn)
{
    makeViewOn(std::get<1>(GetParam()));
    const NativeCase& c = std::get<0>(GetParam());
    EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

constexpr NativeCase kNativeCases[] = {
    {"Length", "Date.length", "7"},
    {"Name", "Date.name", "Date"},
    {"Source", "Function.prototype.toString.call(Date)", "function Date() {\n    [native code]\n}"},
    {"NowSource", "Function.prototype.toString.call(Date.now)", "function now() {\n    [native code]\n}"},
    {"NowShape", "[Date.now.name, Date.now.length, typeof Date.now()].join()", "now,0,number"},
    {"Type", "typeof Date + ' ' + typeof Date() + ' ' + typeof new Date()", "function string object"},
    {"FromNumber", "new Date(86400000).toISOString()", "1970-01-02T00:00:00.000Z"},
    {"FromParts", "new Date(2020, 1, 3, 4, 5, 6, 7).getMilliseconds() + new Date(2020, 1, 3).getMonth()", "8"},
    {"FromText", "new Date('2020-02-03T04:05:06Z').getTime()", "1580702706000"},
    {"FromUndefined", "String(new Date(undefined).getTime())", "NaN"},
    {"FromDate", "new Date(new Date(5)).getTime()", "5"},
    {"Parse", "Date.parse('2020-02-03T04:05:06Z')", "1580702706000"},
    {"Utc", "Date.UTC(2020, 1, 3)", "1580688000000"},
    {"Instance", "new Date() instanceof Date && new Date(1) instanceof Date && !({} instanceof Date)", "true"},
    {"Prototype", "Object.getPrototypeOf(new Date()) === Date.prototype && Date.prototype.constructor === Date",
     "true"},
    {"PrototypeHeld",
     "var d = Object.getOwnPropertyDescriptor(Date, 'prototype'); [d.writable, d.enumerable, d.configurable].join()",
     "false,false,false"},
    {"GlobalProperty",
     "var d = Object.getOwnPropertyDescriptor(this, 'Date'); [d.writable, d.enumerable, d.configurable].join()",
     "true,false,true"},
    {"Statics", "Object.getOwnPropertyNames(Date).sort().join()", "UTC,length,name,now,parse,prototype"},
    {"Subclass",
     "class Stamp extends Date { label() { return 'at ' + this.getTime(); } }"
     "var s = new Stamp(7); [s instanceof Stamp, s instanceof Date, s.label(), typeof Stamp.now()].join()",
     "true,true,at 7,number"},
    {"SubclassNow", "class Now extends Date {} Math.abs(new Now().getTime() - Date.now()) < 1000", "true"},
    {"CalledWithArguments", "typeof Date(0) + ' ' + (Date(0) === Date())", "string true"},
    {"ReplacedNow", "var now = Date.now; Date.now = function () { return 5; }; var n = Date.now(); Date.now = now; n",
     "5"},
    {"Json", "JSON.stringify(new Date(0))", "\"1970-01-01T00:00:00.000Z\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, QZVirtualWallClockNativeTest,
    testing::Combine(testing::ValuesIn(kNativeCases), testing::Values(RunClock::Real, RunClock::Virtual)),
    [](const testing::TestParamInfo<std::tuple<NativeCase, RunClock>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == RunClock::Real ? "OnTheRealClock" : "OnTheVirtualClock");
    });

// A date made by native code (a position's time stamp, a score's date) is a
// Date of the script's.
TEST_F(QZVirtualWallClockTest, ADateMadeByNativeCodeIsADate)
{
    makeViewOn(RunClock::Virtual);
    const JSValueRef milliseconds = JSValueMakeNumber(context(), 1500);
    JSObjectRef date = JSObjectMakeDate(context(), 1, &milliseconds, nullptr);
    ASSERT_NE(date, nullptr);
    JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("made"), date, 0, nullptr);
    EXPECT_EQ(eval("[made instanceof Date, made.constructor === Date, made.getTime()].join()"), "true,true,1500");
}

// A date format given no date formats the current time of the engine.
TEST_F(QZVirtualWallClockTest, ADateFormatGivenNoDateFormatsTheVirtualTime)
{
    makeViewOn(RunClock::Virtual);
    eval("var format = new Intl.DateTimeFormat('en', { timeZone: 'UTC', dateStyle: 'full', timeStyle: 'long' });"
         "var start = Date.now();");
    constexpr int kDays = 400;
    Clock::advance(kDays * 86400.0);
    const std::string later = "start + " + std::to_string(kDays) + " * 86400000";
    EXPECT_EQ(eval("format.format() === format.format(" + later + ")"), "true") << eval("format.format()");
    EXPECT_EQ(eval("JSON.stringify(format.formatToParts()) === JSON.stringify(format.formatToParts(" + later + "))"),
              "true");
    EXPECT_EQ(eval("format.format(0) === format.format(new Date(0))"), "true");
    // One format function a format, as the engine's getter gives.
    EXPECT_EQ(eval("format.format === format.format && format.format.length"), "1");
    EXPECT_EQ(eval("try { Intl.DateTimeFormat.prototype.format; 'no error' } catch (e) { e.name }"), "TypeError");
}

// On the real clock a script reads the system's time, moved by nothing the
// engine does.
TEST_F(QZVirtualWallClockTest, OnTheRealClockDateReadsTheSystemTime)
{
    makeViewOn(RunClock::Real);
    Clock::advance(86400);
    const double before = systemMilliseconds();
    const double now = evalNumber("Date.now()");
    const double made = evalNumber("new Date().getTime()");
    const double after = systemMilliseconds();
    EXPECT_LE(before, now);
    EXPECT_LE(now, made);
    EXPECT_LE(made, after);
}

} // namespace
