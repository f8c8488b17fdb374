#include "platform/runloop/RunLoopTimer.h"

#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include "support/RunLoopWait.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using platform::RunLoop;
using platform::RunLoopTimer;

namespace {

struct FireCase {
    const char* name;
    double seconds;
    bool repeats;
    int invalidateAtFire; // 0: never from the callback
    int expectedFires;
};

class RunLoopTimerFireTest : public testing::TestWithParam<FireCase> {};

TEST_P(RunLoopTimerFireTest, FiresTheExpectedNumberOfTimes)
{
    const FireCase& c = GetParam();
    int fires = 0;
    RunLoopTimer* self = nullptr;
    auto timer = RunLoopTimer::schedule(c.seconds, c.repeats, [&] {
        ++fires;
        if (fires == c.invalidateAtFire)
            self->invalidate();
    });
    self = timer.get();
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= c.expectedFires; }, generousTimeout));
    runPast(0.05);
    EXPECT_EQ(fires, c.expectedFires);
    EXPECT_FALSE(timer->isValid());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLoopTimerFireTest,
    testing::Values(
        FireCase{"OneShot", 0.01, false, 0, 1},
        FireCase{"OneShotZero", 0, false, 0, 1},
        FireCase{"OneShotNegative", -3, false, 0, 1},
        FireCase{"OneShotNaN", std::numeric_limits<double>::quiet_NaN(), false, 0, 1},
        FireCase{"OneShotInvalidatedInsideItsCallback", 0.005, false, 1, 1},
        FireCase{"RepeatingInvalidatedAtThirdFire", 0.005, true, 3, 3},
        FireCase{"RepeatingZeroInvalidatedAtFifthFire", 0, true, 5, 5}),
    [](const testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

TEST(RunLoopTimerTest, RepeatingTimerStaysValidUntilInvalidated)
{
    int fires = 0;
    auto timer = RunLoopTimer::schedule(0.002, true, [&] { ++fires; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 3; }, generousTimeout));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    const int firesAtInvalidate = fires;
    runPast(0.03);
    EXPECT_EQ(fires, firesAtInvalidate);
    timer->invalidate(); // twice is harmless
}

TEST(RunLoopTimerTest, ReleasedTimerNeverFires)
{
    bool fired = false;
    auto timer = RunLoopTimer::schedule(0.005, false, [&] { fired = true; });
    timer.reset();
    runPast(0.04);
    EXPECT_FALSE(fired);
}

TEST(RunLoopTimerTest, TimerReleasedInsideItsOwnCallbackStopsAndKeepsItsCaptures)
{
    int fires = 0;
    auto captured = std::make_shared<std::string>("alive");
    std::shared_ptr<RunLoopTimer> holder;
    std::string seenAfterRelease;
    holder = RunLoopTimer::schedule(0.002, true, [&, captured] {
        ++fires;
        holder.reset(); // the last reference: the timer goes while its callback runs
        seenAfterRelease = *captured;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 1; }, generousTimeout));
    runPast(0.03);
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(seenAfterRelease, "alive");
    EXPECT_EQ(captured.use_count(), 1); // the callback was freed with the timer
}

TEST(RunLoopTimerTest, InvalidatingReleasesTheCallback)
{
    auto captured = std::make_shared<int>(1);
    auto timer = RunLoopTimer::schedule(60, false, [captured] {});
    EXPECT_EQ(captured.use_count(), 2);
    timer->invalidate();
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(RunLoopTimerTest, ThrowingCallbackIsLoggedAndTheTimerKeepsRepeating)
{
    LogCapture log;
    int fires = 0;
    auto timer = RunLoopTimer::schedule(0.002, true, [&] {
        ++fires;
        throw std::runtime_error("timer trouble");
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 2; }, generousTimeout));
    timer->invalidate();
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("timer trouble"), std::string::npos);
}

} // namespace
