#include "platform/Log.h"

#include "platform/net/Url.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}
Log::Sink& currentSink()
{
    static Log::Sink sink;
    return sink;
}
} // namespace

void Log::line(std::string_view text)
{
    const std::string shown = Url::redactedInText(text);
    std::lock_guard lock(logMutex());
    if (currentSink()) {
        currentSink()(shown);
        return;
    }
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    currentSink() = std::move(sink);
}

} // namespace platform
