#pragma once

#include <string>

namespace platform {

// The crash and usage reporting service. There is no such service on this
// platform: starting it only records that it started. The key is a setting
// and is never logged.
class CrashReporter {
public:
    static void start(const std::string& apiKey);
    static bool isStarted();
};

} // namespace platform
