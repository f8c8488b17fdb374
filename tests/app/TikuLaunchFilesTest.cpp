// Files the executable is given or finds at start that are there but cannot
// be read: one a command-line option names stops the run with status 2
// before it starts; Info.json and Quazel.js are left out with a line, and
// the run goes on. Nothing aborts.
#include "support/CaseName.h"
#include "support/TikuGameRun.h"

#include "host/QZTextFile.h"
#include "platform/ui/TouchRecording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class LaunchFault { Folder, LinkLoop, TooLarge };

const char* launchFaultName(LaunchFault fault)
{
    switch (fault) {
    case LaunchFault::Folder:
        return "Folder";
    case LaunchFault::LinkLoop:
        return "LinkLoop";
    case LaunchFault::TooLarge:
        return "TooLarge";
    }
    return "";
}

// Makes the file at path; too large means beyond `limit`, with no room
// taken on disk.
void makeLaunchFault(const fs::path& path, LaunchFault fault, uint64_t limit)
{
    fs::create_directories(path.parent_path());
    switch (fault) {
    case LaunchFault::Folder:
        fs::create_directories(path);
        break;
    case LaunchFault::LinkLoop:
        fs::create_symlink(path.filename(), path);
        break;
    case LaunchFault::TooLarge:
        std::ofstream(path) << "1 began ";
        fs::resize_file(path, limit + 1);
        break;
    }
}

// Why the file cannot be read, `limit` being how the reader's limit reads.
std::string launchFaultReason(LaunchFault fault, const std::string& limit)
{
    switch (fault) {
    case LaunchFault::Folder:
        return "it is a folder";
    case LaunchFault::LinkLoop:
        return "it cannot be opened (Too many levels of symbolic links)";
    case LaunchFault::TooLarge:
        return "it is larger than " + limit;
    }
    return "";
}

constexpr const char* kLaunchScript = "console.log('script ran');";

struct CommandLineFileCase {
    const char* option;
    LaunchFault fault;
};

void PrintTo(const CommandLineFileCase& c, std::ostream* os)
{
    *os << c.option << " " << launchFaultName(c.fault);
}

class TikuCommandLineFileTest : public ::testing::TestWithParam<CommandLineFileCase> {};

TEST_P(TikuCommandLineFileTest, StopsTheRunBeforeItStarts)
{
    TikuGameRun run;
    run.writeFile("App/ok.js", kLaunchScript);
    const bool input = std::string(GetParam().option) == "--input";
    const uint64_t limit = input ? platform::TouchRecording::kMaxFileBytes : QZTextFile::kMaxBytes;
    // --input takes a path as it is; --script one below App/.
    const std::string named = input ? (run.resourceDir() / "taps.txt").string() : "bad.js";
    makeLaunchFault(input ? fs::path(named) : run.resourceDir() / "App" / named, GetParam().fault, limit);

    const std::string arguments = input ? "--script ok.js --input " + named : "--script " + named;
    CommandRun result = run.run("--fixed-step --frames 10 " + arguments);
    EXPECT_EQ(result.status, 2) << result.output;
    const std::string reason = launchFaultReason(GetParam().fault, input ? "16 MiB" : "32 MiB");
    const std::string line =
        std::string("Error: ") + GetParam().option + " " + named + ": the file cannot be read: " + reason + "\n";
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("script ran"), std::string::npos) << result.output;
}

std::vector<CommandLineFileCase> commandLineFileCases()
{
    std::vector<CommandLineFileCase> cases;
    for (const char* option : {"--input", "--script"}) {
        for (LaunchFault fault : {LaunchFault::Folder, LaunchFault::LinkLoop, LaunchFault::TooLarge})
            cases.push_back({option, fault});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, TikuCommandLineFileTest, ::testing::ValuesIn(commandLineFileCases()),
                         [](const auto& info) {
                             return caseName(std::string(info.param.option) + " " + launchFaultName(info.param.fault),
                                             info.index);
                         });

TEST(TikuCommandLineFileTest, AMissingScriptStopsTheRunToo)
{
    TikuGameRun run;
    CommandRun result = run.run("--frames 10 --script none.js");
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("Error: --script none.js: the file cannot be read: it does not exist"),
              std::string::npos)
        << result.output;
}

// One line far longer than any event is refused as soon as it is seen.
TEST(TikuCommandLineFileTest, AnOverLongInputLineStopsTheRun)
{
    TikuGameRun run;
    run.writeFile("App/ok.js", kLaunchScript);
    const auto input = run.writeFile("taps.txt", "1 began 10 20\n1 ended " + std::string(1000000, '1') + " 20\n");
    CommandRun result = run.run("--fixed-step --frames 10 --script ok.js --input " + input.string());
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("Error: --input " + input.string() + " line 2: longer than 4096 bytes"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("script ran"), std::string::npos) << result.output;
}

struct StartUpFileCase {
    const char* file;
    LaunchFault fault;
};

void PrintTo(const StartUpFileCase& c, std::ostream* os)
{
    *os << c.file << " " << launchFaultName(c.fault);
}

class TikuStartUpFileTest : public ::testing::TestWithParam<StartUpFileCase> {};

TEST_P(TikuStartUpFileTest, IsLeftOutWithALineAndTheRunGoesOn)
{
    TikuGameRun run;
    run.writeFile("App/ok.js", kLaunchScript);
    const fs::path path = run.resourceDir() / GetParam().file;
    fs::remove(path);
    const bool info = std::string(GetParam().file) == "Info.json";
    const uint64_t limit = info ? uint64_t(1024 * 1024) : QZTextFile::kMaxBytes;
    makeLaunchFault(path, GetParam().fault, limit);

    CommandRun result = run.run("--fixed-step --frames 10 --script ok.js");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("JS LOG: script ran"), std::string::npos) << result.output;
    const std::string reason = launchFaultReason(GetParam().fault, info ? "1 MiB" : "32 MiB");
    const std::string line = info ? "Warning: Cannot read " + path.string() + ": " + reason +
                                        "; the settings keep their defaults.\n"
                                  : "Error: Cannot read " + (run.resourceDir() / "App" / "../Quazel.js").string() +
                                        ": " + reason + ".\n";
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
}

std::vector<StartUpFileCase> startUpFileCases()
{
    std::vector<StartUpFileCase> cases;
    for (const char* file : {"Info.json", "Quazel.js"}) {
        for (LaunchFault fault : {LaunchFault::Folder, LaunchFault::LinkLoop, LaunchFault::TooLarge})
            cases.push_back({file, fault});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, TikuStartUpFileTest, ::testing::ValuesIn(startUpFileCases()), [](const auto& info) {
    return caseName(std::string(info.param.file) + " " + launchFaultName(info.param.fault), info.index);
});

} // namespace
