// Files the executable is given or finds at start that are there but cannot
// be read: one a command-line option names stops the run with status 2
// before it starts; Info.json, Quazel.js and GameNetwork.json are left out
// with a line, and the run goes on. Nothing aborts, and no named pipe holds
// the run: neither one found at start nor one a script names.
#include "support/CaseName.h"
#include "support/TikuGameRun.h"

#include "host/QZTextFile.h"
#include "platform/ui/TouchRecording.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class LaunchFault { Folder, LinkLoop, TooLarge, NamedPipe };

const char* launchFaultName(LaunchFault fault)
{
    switch (fault) {
    case LaunchFault::Folder:
        return "Folder";
    case LaunchFault::LinkLoop:
        return "LinkLoop";
    case LaunchFault::TooLarge:
        return "TooLarge";
    case LaunchFault::NamedPipe:
        return "NamedPipe";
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
    case LaunchFault::NamedPipe:
        // Nobody ever writes it: a reader that opens it as a file waits for
        // good.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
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
    case LaunchFault::NamedPipe:
        return "it is not a regular file";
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
    // --input reads a pipe too; a script is a file.
    cases.push_back({"--script", LaunchFault::NamedPipe});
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

// Signs in to the game network, which reads GameNetwork.json at its first
// use: the answer still comes whatever that file is.
constexpr const char* kStartUpScript =
    "console.log('script ran');"
    "new Quazel.GameCenter().authenticate(function (failed) { console.log('signed in: ' + !failed); });";

TEST_P(TikuStartUpFileTest, IsLeftOutWithALineAndTheRunGoesOn)
{
    TikuGameRun run;
    run.writeFile("App/ok.js", kStartUpScript);
    const fs::path path = run.resourceDir() / GetParam().file;
    fs::remove(path);
    const std::string file = GetParam().file;
    const bool script = file == "Quazel.js";
    const uint64_t limit = script ? QZTextFile::kMaxBytes : uint64_t(1024 * 1024);
    makeLaunchFault(path, GetParam().fault, limit);

    CommandRun result = run.run("--fixed-step --frames 10 --script ok.js");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("JS LOG: script ran"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("JS LOG: signed in: true"), std::string::npos) << result.output;
    const std::string reason = launchFaultReason(GetParam().fault, script ? "32 MiB" : "1 MiB");
    std::string line;
    if (file == "Info.json")
        line = "Warning: Cannot read " + path.string() + ": " + reason + "; the settings keep their defaults.\n";
    else if (file == "GameNetwork.json")
        line = "GameNetworkService: Cannot read " + path.string() + ": " + reason + "; nothing is declared from it.\n";
    else
        line = "Error: Cannot read " + (run.resourceDir() / "App" / "../Quazel.js").string() + ": " + reason + ".\n";
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("exception"), std::string::npos) << result.output;
}

std::vector<StartUpFileCase> startUpFileCases()
{
    std::vector<StartUpFileCase> cases;
    for (const char* file : {"Info.json", "Quazel.js", "GameNetwork.json"}) {
        for (LaunchFault fault :
             {LaunchFault::Folder, LaunchFault::LinkLoop, LaunchFault::TooLarge, LaunchFault::NamedPipe})
            cases.push_back({file, fault});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, TikuStartUpFileTest, ::testing::ValuesIn(startUpFileCases()), [](const auto& info) {
    return caseName(std::string(info.param.file) + " " + launchFaultName(info.param.fault), info.index);
});

struct NamedPipeCase {
    const char* name;
    const char* file; // below App/, made a named pipe
    const char* script;
    // The line that names it; "<app>" stands for the application folder.
    const char* line;
};

void PrintTo(const NamedPipeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A named pipe among the files a script names is refused, without waiting
// for a writer, in one line that names it; the run goes on to its last
// frame at the real clock and ends there.
class TikuScriptNamedPipeTest : public ::testing::TestWithParam<NamedPipeCase> {};

TEST_P(TikuScriptNamedPipeTest, IsRefusedInOneLineAndTheRunEnds)
{
    TikuGameRun run;
    const fs::path app = run.resourceDir() / "App";
    ASSERT_EQ(mkfifo((app / GetParam().file).c_str(), 0600), 0);
    run.writeFile("App/pipe.js", std::string(GetParam().script) +
                                     "; setTimeout(function () { console.log('still running'); }, 100);");

    CommandRun result = run.run("--frames 60 --script pipe.js");
    EXPECT_EQ(result.status, 0) << result.output;
    std::string line = GetParam().line;
    line.replace(line.find("<app>"), 5, fs::weakly_canonical(app).string());
    EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << line << "\n" << result.output;
    EXPECT_NE(result.output.find("JS LOG: still running"), std::string::npos) << result.output;
}

const NamedPipeCase kNamedPipeCases[] = {
    {"Movie", "pipe.mp4", "var v = new Quazel.Video(); v.src = 'pipe.mp4'; v.play();",
     "MoviePlayer: cannot play <app>/pipe.mp4: it is not a regular file"},
    {"Request", "pipe.json",
     "var x = new XMLHttpRequest(); x.open('GET', 'pipe.json');"
     "x.onloadend = function () { console.log('status ' + x.status); }; x.send();",
     "XHR: Request pipe.json failed: <app>/pipe.json: it is not a regular file"},
    {"SynchronousRequest", "pipe.json", "var x = new XMLHttpRequest(); x.open('GET', 'pipe.json', false); x.send();",
     "XHR: Request pipe.json failed: <app>/pipe.json: it is not a regular file"},
    {"Image", "pipe.png", "var i = new Image(); i.onload = function () { console.log('width ' + i.width); };"
                          "i.src = 'pipe.png';",
     "Error Loading image <app>/pipe.png - it is not a regular file."},
    {"Sound", "pipe.wav", "var a = new Audio('pipe.wav'); a.play();",
     "Error: Cannot read <app>/pipe.wav: it is not a regular file."},
    {"Script", "pipe2.js", "quazel.include('pipe2.js');", "Error: Cannot read <app>/pipe2.js: it is not a regular file."},
    {"Font", "pipe.ttf", "quazel.loadFont('pipe.ttf');", "Error: Cannot read <app>/pipe.ttf: it is not a regular file."},
};

INSTANTIATE_TEST_SUITE_P(Table, TikuScriptNamedPipeTest, ::testing::ValuesIn(kNamedPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
