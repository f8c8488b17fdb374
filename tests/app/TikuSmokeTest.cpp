#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

CommandRun runTiku(const std::string& arguments)
{
    // Appended step by step: GCC 12 misreads the inlined operator+ chain
    // as writing past the first temporary (-Warray-bounds).
    std::string command = TIKU_EXECUTABLE;
    command += ' ';
    command += arguments;
    return CommandRun::of(command);
}

} // namespace

TEST(TikuSmokeTest, StartsHeadlessAndQuitsAfterThreeFrames)
{
    CommandRun run = runTiku("--headless --frames 3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Error: The script [Anonymous] does not exist or appears to be empty."), std::string::npos)
        << run.output;
}

TEST(TikuSmokeTest, RunsAScriptFromTheResourceFolder)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tiku-smoke-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    std::ofstream(dir / "App" / "hello.js") << "throw new Error('hello from script');";
    CommandRun run = runTiku("--headless --fixed-step --frames 2 --resources " + dir.string() + " --script hello.js");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Error: hello from script at line 1 in hello.js"), std::string::npos) << run.output;
    fs::remove_all(dir);
}

// An option error is one line through the log, its value on that line and
// without a password, before the usage; --help prints the usage alone.
TEST(TikuSmokeTest, RejectsUnknownOptions)
{
    const struct {
        const char* arguments; // as the shell reads them
        const char* line;
    } cases[] = {
        {"--no-such-option", "Error: unknown option \"--no-such-option\""},
        {"--frames '1\nInjected: frames'", "Error: --frames needs a whole number of at least 1, not \"1?Injected: frames\""},
        {"--screen http://user:se,cret@host/",
         "Error: --screen needs WIDTHxHEIGHT@SCALE (such as 320x568@2), not \"http://***@host/\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = runTiku(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(std::string(c.line) + "\nusage: tiku [options]\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("\nInjected"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("se,cret"), std::string::npos) << run.output;
    }
    CommandRun help = runTiku("--help");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("usage: tiku [options]\n"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("Error"), std::string::npos) << help.output;
}
