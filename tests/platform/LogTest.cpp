#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Log;

// Whoever writes a line, the log shows no password of an address in it,
// not to a sink, not on standard error; and the rest of the line as written.
TEST(LogTest, NoLineShowsAPassword)
{
    const std::string written = "Error: from http://carol:hunter2@host/a and //bob:p%0Asecret@other?x, ask me@host";
    const std::string shown = "Error: from http://***@host/a and //***@other?x, ask me@host";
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
