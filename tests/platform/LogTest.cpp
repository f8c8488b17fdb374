#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Log;

// Whoever writes a line, and whatever it holds, the log shows no password:
// not to a sink, not on standard error.
TEST(LogTest, NoLineShowsAPassword)
{
    const std::string written = "Error: from http://carol:hunter2@host/a and //bob:top\nsecret@other?x";
    const std::string shown = "Error: from http://***@host/a and //***@other?x";
    {
        LogCapture capture;
        Log::line(written);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{shown});
    }
    testing::internal::CaptureStderr();
    Log::line(written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shown + "\n");
}

} // namespace
