/*
 * Checks that the shared idle timer, with no window, starts enabled and reports back each disabled
 * setting it is given.
 */
#include "platform/ui/IdleTimer.h"

#include <gtest/gtest.h>

TEST(IdleTimerTest, WithoutAWindowTheSettingIsKept)
{
    platform::IdleTimer& timer = platform::IdleTimer::shared();
    EXPECT_FALSE(timer.isDisabled());
    timer.setDisabled(true);
    EXPECT_TRUE(timer.isDisabled());
    timer.setDisabled(false);
    EXPECT_FALSE(timer.isDisabled());
}
