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

TEST(TikuSmokeTest, RejectsUnknownOptions)
{
    CommandRun run = runTiku("--no-such-option");
    EXPECT_EQ(run.status, 2) << run.output;
}
