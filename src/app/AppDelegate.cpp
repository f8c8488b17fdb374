#include "app/AppDelegate.h"

#include "platform/system/Bundle.h"
#include "platform/system/CrashReporter.h"

#include <cstdlib>

namespace {
// The reporting key is a setting: the environment wins over Info.json.
std::string crashReportingKey()
{
    if (const char* key = std::getenv("TIKU_CRASH_REPORTING_KEY"))
        return key;
    return platform::Bundle::main().infoValue("CrashReportingAPIKey");
}
} // namespace

bool AppDelegate::didFinishLaunching()
{
    platform::CrashReporter::start(crashReportingKey());
    K4AppDelegate::didFinishLaunching();
    return true;
}
