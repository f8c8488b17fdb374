#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string runTiku(const std::string& arguments, int& status)
{
    std::string command = std::string(TIKU_EXECUTABLE) + " " + arguments + " 2>&1";
    std::string output;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

} // namespace

// `tiku --script X` runs X after the bootstrap, in its browser-like world.
TEST(ScriptAppViewControllerTest, RunsTheScriptInTheBootstrapWorld)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tiku-bootstrap-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    std::ofstream(dir / "App" / "page.js")
        << "console.log(typeof window.document, window.quazel instanceof Quazel.QuazelCore);\n"
           "document.addEventListener('DOMContentLoaded', function () { console.info('ready'); });\n";
    int status = 0;
    std::string output =
        runTiku("--headless --fixed-step --frames 3 --resources " + dir.string() + " --script page.js", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("JS LOG: object true"), std::string::npos) << output;
    EXPECT_NE(output.find("JS INFO: ready"), std::string::npos) << output;
    fs::remove_all(dir);
}
