#include "app/AppDelegate.h"
#include "platform/ui/Application.h"
#include "platform/system/HeapPolicy.h"
#include "platform/system/LaunchOptions.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    platform::HeapPolicy::keepFreedMemoryForReuse();
    platform::LaunchOptions options;
    std::string error;
    if (!platform::LaunchOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), platform::LaunchOptions::usage().c_str());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(platform::LaunchOptions::usage().c_str(), stdout);
        return 0;
    }
    return platform::Application::shared().run(options, std::make_shared<AppDelegate>());
}
