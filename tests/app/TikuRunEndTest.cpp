// A run asked to stop after N frames stops, whatever the script keeps busy.
// Each run is bounded from the outside (`timeout`), far beyond what it
// needs, so that a run that never ends fails instead of holding the suite.
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kOuterLimit = "timeout 25 ";
constexpr int kKilledByTimeout = 124;

class TikuRunEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tiku-run-end-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "App");
    }
    void TearDown() override { fs::remove_all(dir_); }

    CommandRun runScript(const std::string& script, const std::string& options)
    {
        std::ofstream(dir_ / "App" / "game.js") << script;
        // Appended step by step: GCC 12 misreads the inlined operator+
        // chain as writing past the first temporary (-Warray-bounds).
        std::string command = kOuterLimit;
        command += TIKU_EXECUTABLE " --headless ";
        command += options;
        command += " --resources ";
        command += dir_.string();
        command += " --script game.js";
        return CommandRun::of(command);
    }

    fs::path dir_;
};

TEST_F(TikuRunEndTest, AFixedStepRunReachesItsFramesThroughARequestRetriedFromItsError)
{
    const std::string script =
        "var tries = 0;"
        "function again() {"
        "  var x = new XMLHttpRequest();"
        "  x.onerror = function () { ++tries; again(); };"
        "  x.open('GET', 'missing.txt'); x.send();"
        "}"
        "again();"
        "var frames = 0; (function count() { ++frames; requestAnimationFrame(count); })();";
    CommandRun run = runScript(script, "--fixed-step --frames 10");
    EXPECT_NE(run.status, kKilledByTimeout) << "the run never reached its last frame";
    EXPECT_EQ(run.status, 0) << run.output.substr(0, 2000);
}

TEST_F(TikuRunEndTest, QuittingDoesNotWaitForAnImageFromAServerThatNeverAnswers)
{
    // Takes connections into its backlog and never reads or answers them.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    socklen_t length = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/never.png";

    // The fetch waits for its whole time-out (a minute) unless quitting
    // cancels it.
    CommandRun run = runScript("var image = new Image(); image.src = '" + url + "';", "--fixed-step --frames 10");
    close(silent);
    EXPECT_NE(run.status, kKilledByTimeout) << "quitting waited for the fetch";
    EXPECT_EQ(run.status, 0) << run.output.substr(0, 2000);
}

} // namespace
