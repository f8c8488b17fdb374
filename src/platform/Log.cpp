/*
 * Each entry point first hides the user information of URLs in the text, outside the lock, then
 * writes under one process-wide mutex so that lines from different threads never interleave. line
 * goes to the installed sink if there is one and otherwise to standard error; lineAtExit always
 * goes to standard error; output goes to standard output and flushes it. A sink runs with the lock
 * held.
 */
#include "platform/Log.h"

#include "platform/net/Url.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {
// Never destroyed: a report at exit may come after static objects went.
std::mutex& logMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
Log::Sink& currentSink()
{
    // Allocated on the heap and never freed, like the mutex; an empty function means no sink is
    // installed.
    static auto* sink = new Log::Sink;
    return *sink;
}

void writeLine(const std::string& shown, std::FILE* stream)
{
    std::fwrite(shown.data(), 1, shown.size(), stream);
    std::fputc('\n', stream);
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
    writeLine(shown, stderr);
}

void Log::lineAtExit(std::string_view text)
{
    const std::string shown = Url::redactedInText(text);
    std::lock_guard lock(logMutex());
    writeLine(shown, stderr);
}

void Log::output(std::string_view text)
{
    const std::string shown = Url::redactedInText(text);
    std::lock_guard lock(logMutex());
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    currentSink() = std::move(sink);
}

} // namespace platform
