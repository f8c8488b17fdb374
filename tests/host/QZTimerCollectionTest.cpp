/*
 * Exercises the timer methods that script reaches through a Quazel.QuazelCore object: setTimeout,
 * setInterval and their clear calls, driven one frame at a time. Each test starts from a view
 * holding a core object q and an empty calls array. It then moves the platform clock with frame(),
 * or refreshes without moving the clock with tick(). Finally it reads back the calls log or the
 * view's timer count. Parameterised suites cover how delays map to due frames, which argument
 * shapes make no timer, and how ids given to clear are converted; plain tests cover id numbering,
 * clearing from callbacks, thrown errors, pause and teardown.
 */
#include "support/ScriptViewFixture.h"

#include "host/QZTimerCollection.h"
#include "platform/runloop/Clock.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// Frames 1/64 s apart: exact in binary, so no due moment falls on a frame
// by rounding luck.
constexpr double kFrame = 1.0 / 64;

class QZTimerCollectionTest : public ScriptViewFixture {
protected:
    // The view is made after the base fixture's own setup, and q and calls are made in its script,
    // so every test starts with one core object and an empty log.
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        eval("var q = new Quazel.QuazelCore(); var calls = [];");
    }

    // Moves the clock one frame on, then refreshes the display.
    void frame(int count = 1)
    {
        // Each pass is one whole frame of kFrame seconds, so twelve passes cover 12/64 s, which is
        // 187.5 ms of clock time.
        for (int i = 0; i < count; ++i) {
            platform::Clock::advance(kFrame);
            tick();
        }
    }

    // Callbacks push into calls; joining with commas gives one string to compare, and an empty
    // array gives the empty string.
    std::string calls() { return eval("calls.join(',')"); }
};

// ---- Delays --------------------------------------------------------------

struct DelayCase {
    const char* name;
    // Script source pasted as the second argument of setTimeout, so text such as "-Infinity" or
    // "1e300" reaches the timer unchanged.
    const char* delay;
    int firstFrame; // 0: never within the frames watched
};

class TimerDelayTest : public QZTimerCollectionTest, public ::testing::WithParamInterface<DelayCase> {};

// One timeout logs the frame it ran in. frameNumber is set before each frame, and the callback
// reads it only when it runs, so declaring it after setTimeout is enough.
TEST_P(TimerDelayTest, FiresAtTheExpectedFrame)
{
    const DelayCase& c = GetParam();
    // Checking for a number shows that even NaN, Infinity and 1e300 delays make a timer and return
    // an id.
    ASSERT_EQ(eval(std::string("typeof q.setTimeout(function () { calls.push(frameNumber); }, ") + c.delay + ")"),
              "number");
    eval("var frameNumber = 0;");
    // Worked case for 100 ms: frame 6 ends at 6/64 = 0.09375 s, which is not yet due, and frame 7
    // ends at 0.109375 s, so it fires at 7. For 19 ms, frame 1 at 0.015625 s is too early and
    // frame 2 at 0.03125 s fires.
    for (int i = 1; i <= 12; ++i) {
        eval("frameNumber = " + std::to_string(i) + ";");
        frame();
    }
    // An exact match also shows that a timeout runs at most once over the twelve frames.
    EXPECT_EQ(calls(), c.firstFrame ? std::to_string(c.firstFrame) : std::string());
}

// Delays below 18 ms become 0 and fire at the next frame; 18 ms too, since
// its single-precision seconds fall just below 0.018.
INSTANTIATE_TEST_SUITE_P(Delays, TimerDelayTest,
                         ::testing::Values(DelayCase {"Zero", "0", 1}, DelayCase {"Ms17", "17", 1},
                                           DelayCase {"Ms18", "18", 1}, DelayCase {"Ms19", "19", 2},
                                           DelayCase {"Ms100", "100", 7}, DelayCase {"Negative", "-5", 1},
                                           DelayCase {"NegativeInfinity", "-Infinity", 1},
                                           DelayCase {"NaN", "NaN", 0}, DelayCase {"Infinity", "Infinity", 0},
                                           DelayCase {"BeyondFloat", "1e300", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Delays in milliseconds become seconds held in single precision. 19 ms gives 0.019f widened to
// double. Anything from 18 ms down, and any negative, gives 0. NaN stays NaN. A delay too large
// for a float becomes infinity.
TEST(TimerIntervalRule, SinglePrecisionAndTheShortestInterval)
{
    EXPECT_EQ(QZTimerCollection::intervalForDelay(0), 0);
    EXPECT_EQ(QZTimerCollection::intervalForDelay(17), 0);
    EXPECT_EQ(QZTimerCollection::intervalForDelay(18), 0);
    EXPECT_EQ(QZTimerCollection::intervalForDelay(19), static_cast<double>(0.019f));
    EXPECT_EQ(QZTimerCollection::intervalForDelay(-1), 0);
    EXPECT_EQ(QZTimerCollection::intervalForDelay(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_TRUE(std::isnan(QZTimerCollection::intervalForDelay(std::nan(""))));
    EXPECT_EQ(QZTimerCollection::intervalForDelay(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
    // 1e300 ms exceeds the float range, so the interval is infinite rather than a finite long
    // wait.
    EXPECT_EQ(QZTimerCollection::intervalForDelay(1e300), std::numeric_limits<double>::infinity());
}

TEST_F(QZTimerCollectionTest, NeverDueTimerCanBeCleared)
{
    // A NaN delay never comes due, yet it still holds an entry in the collection until its id is
    // cleared.
    eval("var id = q.setTimeout(function () { calls.push('nan'); }, NaN);");
    EXPECT_EQ(view_->timers()->count(), 1u);
    eval("q.clearTimeout(id);");
    EXPECT_EQ(view_->timers()->count(), 0u);
}

TEST_F(QZTimerCollectionTest, IntervalWithZeroDelayRunsOncePerFrame)
{
    eval("q.setInterval(function () { calls.push('i'); }, 0);");
    // tick() does not move the clock, so a zero-delay interval runs on every refresh even though
    // no time passes.
    tick(3); // the clock stands still: still once per frame
    EXPECT_EQ(calls(), "i,i,i");
}

// ---- Arguments -------------------------------------------------------------

struct ArgumentCase {
    const char* name;
    // Expression whose typeof must be "undefined", which shows no id was returned.
    const char* call;
};

class TimerArgumentTest : public QZTimerCollectionTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(TimerArgumentTest, MakesNoTimer)
{
    eval("var f = function () { calls.push('f'); };");
    // typeof wraps the whole call, so the check covers the call's return value.
    EXPECT_EQ(eval(std::string("typeof ") + GetParam().call), "undefined");
    EXPECT_EQ(view_->timers()->count(), 0u);
    frame(3);
    EXPECT_EQ(calls(), "");
}

// Rejected shapes: a missing delay, a delay that is an object even when valueOf gives a number, a
// string callback, a third argument, and null, undefined or number callbacks.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TimerArgumentTest,
    ::testing::Values(ArgumentCase {"NoArguments", "q.setTimeout()"}, ArgumentCase {"CallbackOnly", "q.setTimeout(f)"},
                      ArgumentCase {"ObjectDelay", "q.setTimeout(f, { valueOf: function () { return 10; } })"},
                      ArgumentCase {"StringCallback", "q.setTimeout('calls.push(1)', 10)"},
                      ArgumentCase {"ThreeArguments", "q.setTimeout(f, 10, 1)"},
                      ArgumentCase {"NullCallback", "q.setInterval(null, 10)"},
                      ArgumentCase {"UndefinedCallback", "q.setInterval(undefined, 0)"},
                      ArgumentCase {"NumberCallback", "q.setTimeout(5, 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZTimerCollectionTest, ObjectThatCannotBeCalledIsSkippedQuietly)
{
    // Unlike the rejected shapes, a plain object as callback is accepted and gets id 1.
    EXPECT_EQ(eval("q.setTimeout({}, 0)"), "1");
    // Clearing the log first means only output from the frame itself is checked: the due entry is
    // dropped without running and without logging anything.
    clearLog();
    frame();
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(view_->timers()->count(), 0u);
}

// ---- Ids -------------------------------------------------------------------

TEST_F(QZTimerCollectionTest, IdsStartAtOneAndAreNeverReused)
{
    // Timeouts and intervals draw from one id sequence that starts at 1.
    EXPECT_EQ(eval("q.setTimeout(function () {}, 0)"), "1");
    EXPECT_EQ(eval("q.setInterval(function () {}, 0)"), "2");
    eval("q.clearTimeout(1); q.clearInterval(2);");
    // A frame passes after both timers are cleared, and the next id is still 3, so cleared ids are
    // not handed out again.
    frame();
    EXPECT_EQ(eval("q.setTimeout(function () {}, 0)"), "3");
}

TEST_F(QZTimerCollectionTest, IdsStopAtTheEndOfTheirRange)
{
    // The last id is set one below INT32_MAX, so the next timer takes INT32_MAX itself.
    view_->timers()->setLastIdForTesting(std::numeric_limits<int32_t>::max() - 1);
    EXPECT_EQ(eval("q.setTimeout(function () { calls.push('last'); }, 0)"), "2147483647");
    // Past the top of the range no timer is made and an error is logged, while the timer made just
    // before still runs.
    EXPECT_EQ(eval("typeof q.setTimeout(function () { calls.push('none'); }, 0)"), "undefined");
    EXPECT_TRUE(logged("Error: No timer ids are left; the timer was not made."));
    frame();
    EXPECT_EQ(calls(), "last");
}

struct ClearCase {
    const char* name;
    const char* id;
    bool cancels;
};

class TimerClearIdTest : public QZTimerCollectionTest, public ::testing::WithParamInterface<ClearCase> {};

// Timer 1 is made, then cleared with the case's argument text pasted verbatim. An empty text gives
// a call with no arguments, and "1, 1" gives two.
TEST_P(TimerClearIdTest, ConvertsTheIdSafely)
{
    eval("q.setTimeout(function () { calls.push('one'); }, 0);");
    eval(std::string("q.clearTimeout(") + GetParam().id + ");");
    frame();
    EXPECT_EQ(calls(), GetParam().cancels ? "" : "one");
}

// 1.9 cancels id 1, so fractions drop toward zero. 4294967297 is 2^32 + 1, yet it does not reach
// id 1. A string '1' is not converted, and a second argument makes the call cancel nothing.
INSTANTIATE_TEST_SUITE_P(Ids, TimerClearIdTest,
                         ::testing::Values(ClearCase {"Exact", "1", true}, ClearCase {"Fraction", "1.9", true},
                                           ClearCase {"Zero", "0", false}, ClearCase {"Negative", "-1", false},
                                           ClearCase {"NaN", "NaN", false}, ClearCase {"Infinity", "Infinity", false},
                                           ClearCase {"NegativeInfinity", "-Infinity", false},
                                           ClearCase {"Huge", "4294967297", false},
                                           ClearCase {"String", "'1'", false}, ClearCase {"Nothing", "", false},
                                           ClearCase {"TwoArguments", "1, 1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Clearing from callbacks ------------------------------------------------------

TEST_F(QZTimerCollectionTest, IntervalThatClearsItselfIsNotCalledAgain)
{
    // id is assigned once setInterval returns, which is before any frame runs the callback, so the
    // callback sees it.
    eval("var id = q.setInterval(function () { calls.push('i'); q.clearInterval(id); }, 0);");
    frame(3);
    EXPECT_EQ(calls(), "i");
    // A zero count shows the self-cleared interval leaves the collection, not just stops firing.
    EXPECT_EQ(view_->timers()->count(), 0u);
}

TEST_F(QZTimerCollectionTest, TimeoutClearedByAnEarlierCallbackOfTheSameFrameDoesNotRun)
{
    // Both timeouts are due in the same frame. 'a' runs first and clears 'b', so 'b' never runs.
    eval("var second; q.setTimeout(function () { calls.push('a'); q.clearTimeout(second); }, 0);"
         "second = q.setTimeout(function () { calls.push('b'); }, 0);");
    // A second frame shows the cleared timeout does not run later either.
    frame(2);
    EXPECT_EQ(calls(), "a");
}

TEST_F(QZTimerCollectionTest, ClearTimeoutStopsAnInterval)
{
    eval("var id = q.setInterval(function () { calls.push('i'); }, 0);");
    frame();
    // Intervals share one id space with timeouts, so clearTimeout cancels the interval.
    eval("q.clearTimeout(id);");
    frame(2);
    EXPECT_EQ(calls(), "i");
}

TEST_F(QZTimerCollectionTest, TimerMadeByACallbackWaitsForTheNextFrame)
{
    // The inner timer has delay 0, but it was made while the frame's timers were running, so it
    // waits for the next frame.
    eval("q.setTimeout(function () { calls.push('outer'); q.setTimeout(function () { calls.push('inner'); }, 0); }, 0);");
    frame();
    EXPECT_EQ(calls(), "outer");
    frame();
    EXPECT_EQ(calls(), "outer,inner");
}

// One function behind two timers: the first cancels itself while it runs.
// Unprotecting its callback twice would drop the protection the second timer
// holds, and the collector would take the function.
TEST_F(QZTimerCollectionTest, CancellingARunningTimerReleasesItsCallbackOnce)
{
    // The function wrapper leaves f and ids reachable only through the two timers.
    eval("(function () {"
         "  var ids = [];"
         "  var f = function () { calls.push('f'); q.clearTimeout(ids[0]); };"
         "  ids.push(q.setTimeout(f, 0));"
         "  ids.push(q.setTimeout(f, 100));"
         "})();");
    // In the first frame the 0 ms timer runs f, which clears that same timer while it runs.
    frame();
    EXPECT_EQ(calls(), "f");
    // Two collections here would take f if clearing had released its callback a second time.
    collectGarbage();
    collectGarbage();
    // The 100 ms timer was set at time 0. Nine frames in all reach 0.140625 s, so it comes due
    // within them.
    frame(8);
    collectGarbage();
    // Both entries are 'f', so the length counts how often f ran: once per timer.
    EXPECT_EQ(eval("calls.length"), "2");
    EXPECT_EQ(view_->timers()->count(), 0u);
}

TEST_F(QZTimerCollectionTest, CallbackThatThrowsIsLoggedAndTheIntervalGoesOn)
{
    eval("q.setInterval(function () { calls.push('t'); throw new Error('tick failed'); }, 0);");
    frame(2);
    EXPECT_EQ(calls(), "t,t");
    EXPECT_EQ(loggedCount("Error: tick failed at line 1 in test.js"), 2u);
}

// ---- Pause ---------------------------------------------------------------------

TEST_F(QZTimerCollectionTest, OverdueRepeatingTimerFiresOnceAfterPause)
{
    eval("q.setInterval(function () { calls.push('i'); }, 100);");
    view_->pause();
    // One second is ten times the interval, and nothing runs while the view is paused.
    platform::Clock::advance(1.0);
    tick(3);
    EXPECT_EQ(calls(), "");
    view_->resume();
    // After resume, one tick runs the interval once, not once for each missed interval.
    tick();
    EXPECT_EQ(calls(), "i");
    tick(); // not due again until one interval after it ran
    EXPECT_EQ(calls(), "i");
    // 0.09 s is short of the 0.1 s interval, so it is not due.
    platform::Clock::advance(0.09);
    tick();
    EXPECT_EQ(calls(), "i");
    // The clock is now 0.11 s past the last run, so the interval is due again.
    platform::Clock::advance(0.02);
    tick();
    EXPECT_EQ(calls(), "i,i");
}

TEST_F(QZTimerCollectionTest, TimersStillPendingAtTeardownAreReleased)
{
    // One timeout is still far from due and one interval runs every frame, so both are pending at
    // teardown.
    eval("q.setTimeout(function () { calls.push('t'); }, 1000); q.setInterval(function () {}, 0);");
    frame();
    // Ticks after the view is gone must not run or touch the released timers; reaching SUCCEED is
    // the check.
    destroyView();
    tick(2);
    SUCCEED();
}

} // namespace
