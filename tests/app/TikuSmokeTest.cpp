#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct TikuRun {
    int status = -1;
    std::string output;
};

TikuRun runTiku(const std::string& arguments)
{
    std::string command = std::string(TIKU_EXECUTABLE) + " " + arguments + " 2>&1";
    TikuRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(TikuSmokeTest, StartsHeadlessAndQuitsAfterThreeFrames)
{
    TikuRun run = runTiku("--headless --frames 3");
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
    TikuRun run = runTiku("--headless --fixed-step --frames 2 --resources " + dir.string() + " --script hello.js");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Error: hello from script at line 1 in hello.js"), std::string::npos) << run.output;
    fs::remove_all(dir);
}

TEST(TikuSmokeTest, RejectsUnknownOptions)
{
    TikuRun run = runTiku("--no-such-option");
    EXPECT_EQ(run.status, 2) << run.output;
}
