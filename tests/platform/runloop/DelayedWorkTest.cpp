#include "platform/runloop/DelayedWork.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <string>
#include <vector>

using platform::Clock;
using platform::DelayedWork;
using platform::RunLoop;

namespace {

class DelayedWorkTest : public testing::Test {
protected:
    void SetUp() override { Clock::useVirtualTime(true); }
    void TearDown() override { Clock::useVirtualTime(false); }

    static void settle()
    {
        while (RunLoop::main().iterate(false)) {
        }
    }
    void advance(double seconds)
    {
        Clock::advance(seconds);
        settle();
    }

    std::vector<std::string> ran;
};

TEST_F(DelayedWorkTest, RunsWhenTheVirtualClockReachesItsTimeInDueOrder)
{
    DelayedWork::after(1.0, [this] { ran.push_back("one"); });
    DelayedWork::after(0.5, [this] { ran.push_back("half"); });
    DelayedWork::after(0.5, [this] { ran.push_back("half again"); });
    settle();
    EXPECT_TRUE(ran.empty());
    advance(0.49);
    EXPECT_TRUE(ran.empty());
    advance(0.01);
    EXPECT_EQ(ran, (std::vector<std::string>{"half", "half again"}));
    advance(0.4);
    EXPECT_EQ(ran.size(), 2u);
    // Several due times passed in one advance still run in due order.
    advance(5);
    EXPECT_EQ(ran.back(), "one");
    EXPECT_EQ(DelayedWork::pendingCount(), 0u);
}

// Due work runs on the main queue, never inside advance().
TEST_F(DelayedWorkTest, DueWorkWaitsForTheRunLoop)
{
    DelayedWork::after(0.1, [this] { ran.push_back("x"); });
    Clock::advance(1);
    EXPECT_TRUE(ran.empty());
    settle();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(DelayedWorkTest, CancelledWorkNeverRunsAndReleasesWhatItHeld)
{
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    auto work = DelayedWork::after(1, [this, held] { ran.push_back("cancelled"); });
    held.reset();
    EXPECT_TRUE(work->isPending());
    work->cancel();
    EXPECT_FALSE(work->isPending());
    EXPECT_TRUE(watch.expired());
    advance(2);
    EXPECT_TRUE(ran.empty());
}

// A block that schedules again (a retry) gets a later run, and a zero or
// bad delay means "at the next iteration".
TEST_F(DelayedWorkTest, WorkScheduledFromWorkAndOddDelays)
{
    int retries = 0;
    std::function<void()> retry = [&] {
        if (++retries < 3)
            DelayedWork::after(0.5, retry);
    };
    DelayedWork::after(0.5, retry);
    advance(0.5);
    EXPECT_EQ(retries, 1);
    advance(0.5);
    advance(0.5);
    EXPECT_EQ(retries, 3);
    DelayedWork::after(std::nan(""), [this] { ran.push_back("nan"); });
    DelayedWork::after(-3, [this] { ran.push_back("negative"); });
    settle();
    EXPECT_EQ(ran, (std::vector<std::string>{"nan", "negative"}));
}

TEST_F(DelayedWorkTest, AThrowingBlockDoesNotStopTheOthers)
{
    DelayedWork::after(0.1, [] { throw std::runtime_error("broken"); });
    DelayedWork::after(0.1, [this] { ran.push_back("after"); });
    advance(0.1);
    EXPECT_EQ(ran.size(), 1u);
}

TEST(DelayedWorkRealTimeTest, RunsOnTheRealClock)
{
    bool done = false;
    DelayedWork::after(0.02, [&] { done = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10.0));
}

} // namespace
