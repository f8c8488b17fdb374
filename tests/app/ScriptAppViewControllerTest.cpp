#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// `tiku --script X` runs X after the bootstrap, in its browser-like world.
TEST(ScriptAppViewControllerTest, RunsTheScriptInTheBootstrapWorld)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tiku-bootstrap-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    std::ofstream(dir / "App" / "page.js")
        << "console.log(typeof window.document, window.quazel instanceof Quazel.QuazelCore);\n"
           "document.addEventListener('DOMContentLoaded', function () { console.info('ready'); });\n";
    // Appended step by step: GCC 12 misreads the inlined operator+ chain as
    // writing past the first temporary (-Warray-bounds).
    std::string command = TIKU_EXECUTABLE " --headless --fixed-step --frames 3 --resources ";
    command += dir.string();
    command += " --script page.js";
    const CommandRun run = CommandRun::of(command);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("JS LOG: object true"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("JS INFO: ready"), std::string::npos) << run.output;
    fs::remove_all(dir);
}
