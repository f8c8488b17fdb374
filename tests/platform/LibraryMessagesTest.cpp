#include "platform/LibraryMessages.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// What GLib and SDL write themselves reaches the log, a line a message, with
// no password shown; what they would leave out stays out.
TEST(LibraryMessagesTest, GLibAndSDLWriteThroughTheLog)
{
    platform::LibraryMessages::forwardToLog();
    platform::LibraryMessages::forwardToLog();
    LogCapture log;
    g_log("TikuTest", G_LOG_LEVEL_WARNING, "cannot reach %s", "http://carol:hunter2@host/a");
    g_log("TikuTest", G_LOG_LEVEL_DEBUG, "only when asked for");
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "no display at %s", "http://bob:se,cret@host/");
    SDL_LogVerbose(SDL_LOG_CATEGORY_APPLICATION, "left out");
    ASSERT_EQ(log.lines().size(), 2u) << log.text();
    EXPECT_NE(log.lines()[0].find("TikuTest-WARNING"), std::string::npos) << log.text();
    EXPECT_NE(log.lines()[0].find("cannot reach http://***@host/a"), std::string::npos) << log.text();
    EXPECT_EQ(log.lines()[1], "SDL: no display at http://***@host/");
    EXPECT_EQ(log.text().find("hunter2"), std::string::npos) << log.text();
}

} // namespace
