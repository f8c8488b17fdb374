/*
 * Keeps one process-wide flag, set by the first start given a non-empty key and never cleared.
 */
#include "platform/system/CrashReporter.h"

namespace platform {

namespace {
bool started = false;
}

void CrashReporter::start(const std::string& apiKey)
{
    if (started)
        return;
    started = !apiKey.empty();
}

bool CrashReporter::isStarted()
{
    return started;
}

} // namespace platform
