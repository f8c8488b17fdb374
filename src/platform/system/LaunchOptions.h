#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The command line of the executable. These are platform controls for
// headless runs, tests and benchmarks:
//   --headless            no window even when a display exists
//   --frames N            quit cleanly after N display refreshes
//   --resources DIR       the resource folder that holds App/ (default: the
//                         executable's folder)
//   --script PATH         the script the root controller loads (relative to
//                         the application folder)
//   --screenshot FILE     at exit, write what the screen showed last as PNG
//   --fixed-step          refresh as fast as possible on a virtual 60 Hz clock
//   --screen WxH@S        main screen size in points and scale
//   --input FILE          play the touches recorded in FILE, each at its
//                         display refresh (TouchRecording gives the format)
//   --help                print usage() and exit
// Values follow their option as the next argument or after "=".
struct LaunchOptions {
    bool headless = false;
    uint64_t frames = 0;
    std::string resources;
    std::string script;
    std::string screenshot;
    bool fixedStep = false;
    float screenWidth = 0;
    float screenHeight = 0;
    float screenScale = 0;
    std::string input;
    std::string executablePath;
    bool showHelp = false;

    // Returns false with an error text for an unknown or malformed option.
    static bool parse(int argc, const char* const* argv, LaunchOptions& out, std::string& error);
    static std::string usage();
};

} // namespace platform
