#include "platform/Log.h"

#include <cstdio>
#include <mutex>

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
    std::lock_guard lock(logMutex());
    if (currentSink()) {
        currentSink()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    currentSink() = std::move(sink);
}

} // namespace platform
