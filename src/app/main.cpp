/*
 * Sets the heap policy and parses the launch options, then hands them with the game's delegate to
 * the application run, whose result is the exit status. A parse error prints the message and usage
 * and exits 2; help prints usage and exits 0.
 */
#include "app/AppDelegate.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/system/HeapPolicy.h"
#include "platform/system/LaunchOptions.h"

#include <memory>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    platform::HeapPolicy::keepFreedMemoryForReuse();
    platform::LaunchOptions options;
    std::string error;
    if (!platform::LaunchOptions::parse(argc, argv, options, error)) {
        platform::Log::line("Error: " + error);
        // The log ends the text's last line itself.
        const std::string usage = platform::LaunchOptions::usage();
        // Trailing newlines are cut, so "usage\n\n" becomes "usage". On all-newline text, npos + 1
        // wraps to 0, giving an empty line.
        platform::Log::line(std::string_view(usage).substr(0, usage.find_last_not_of('\n') + 1));
        return 2;
    }
    if (options.showHelp) {
        platform::Log::output(platform::LaunchOptions::usage());
        return 0;
    }
    return platform::Application::shared().run(options, std::make_shared<AppDelegate>());
}
