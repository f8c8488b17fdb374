#include "platform/runloop/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using platform::Clock;

namespace {

double systemMilliseconds()
{
    using namespace std::chrono;
    return std::floor(duration<double, std::milli>(system_clock::now().time_since_epoch()).count());
}

class ClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        wasVirtual_ = Clock::isVirtual();
        Clock::useVirtualTime(false);
    }
    void TearDown() override { Clock::useVirtualTime(wasVirtual_); }

    static void step(int count)
    {
        for (int i = 0; i < count; ++i)
            Clock::advance(1.0 / 60);
    }

private:
    bool wasVirtual_ = false;
};

// A run turns the virtual clock on once and refreshes a sixtieth of a second
// at a time: its wall clock starts at the real time, in whole milliseconds,
// and then reads the whole milliseconds of the fixed steps alone, whatever
// fraction of a millisecond the run started at.
struct WallCase {
    int steps;
    double milliseconds;
};

class ClockWallTest : public ClockTest, public testing::WithParamInterface<WallCase> {};

TEST_P(ClockWallTest, TheVirtualWallClockStartsAtTheRealTimeAndMovesInTheStepsOnly)
{
    const double before = systemMilliseconds();
    Clock::useVirtualTime(true);
    const double start = Clock::wallTimeMilliseconds();
    const double after = systemMilliseconds();
    EXPECT_LE(before, start);
    EXPECT_LE(start, after);
    EXPECT_EQ(start, std::floor(start));

    step(GetParam().steps);
    EXPECT_EQ(Clock::wallTimeMilliseconds() - start, GetParam().milliseconds);
    // In seconds since 1970 a double holds a fraction of a microsecond.
    EXPECT_NEAR((Clock::wallTime() - start / 1000) * 1000, GetParam().steps * 1000.0 / 60, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Steps, ClockWallTest,
    testing::Values(WallCase{0, 0}, WallCase{1, 16}, WallCase{2, 33}, WallCase{3, 50}, WallCase{6, 100},
                    WallCase{60, 1000}, WallCase{120, 2000}, WallCase{3600, 60000}),
    [](const testing::TestParamInfo<WallCase>& info) { return "After" + std::to_string(info.param.steps); });

// Virtual time never takes the real time: turned on again, it goes on from
// where it stopped, so the steps of a run add up on the same start as in
// every other run.
TEST_F(ClockTest, VirtualTimeTurnedOnAgainGoesOnFromWhereItStopped)
{
    Clock::useVirtualTime(true);
    const double stopped = Clock::now() + 1.5;
    Clock::advance(1.5);
    Clock::useVirtualTime(false);
    EXPECT_NE(Clock::now(), stopped);
    Clock::useVirtualTime(true);
    EXPECT_EQ(Clock::now(), stopped);
}

// On the real clock the wall clock is the system's.
TEST_F(ClockTest, TheRealWallClockIsTheSystemsInWholeMilliseconds)
{
    const double before = systemMilliseconds();
    const double now = Clock::wallTimeMilliseconds();
    const double after = systemMilliseconds();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now, std::floor(now));
}

} // namespace
