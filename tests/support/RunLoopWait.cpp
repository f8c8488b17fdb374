/*
 * Runs the main run loop until a one-shot timer set for the given delay fires, with
 * generousTimeout as the limit.
 */
#include "support/RunLoopWait.h"

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"

#include <gtest/gtest.h>

void runPast(double seconds)
{
    bool fenced = false;
    auto fence = platform::RunLoopTimer::schedule(seconds, false, [&] { fenced = true; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return fenced; }, generousTimeout));
}
