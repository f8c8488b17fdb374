/*
 * Installs a sink in the platform log that appends each line to a mutex-guarded list. The queries
 * read the list under that same lock, and the destructor removes the sink.
 */
#include "support/LogCapture.h"

#include "platform/Log.h"

LogCapture::LogCapture()
{
    // Copies the shared pointer rather than capturing this, so a sink call still running after the
    // capture is destroyed writes into a list that still exists.
    platform::Log::setSink([lines = lines_](std::string_view line) {
        std::lock_guard lock(lines->mutex);
        lines->lines.emplace_back(line);
    });
}

LogCapture::~LogCapture()
{
    platform::Log::setSink(nullptr);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(lines_->mutex);
    // Returns a copy, so the caller reads it without the lock while logging goes on.
    return lines_->lines;
}

size_t LogCapture::count(std::string_view text) const
{
    std::lock_guard lock(lines_->mutex);
    size_t found = 0;
    for (const auto& line : lines_->lines)
        found += line.find(text) != std::string::npos;
    return found;
}

size_t LogCapture::countLine(std::string_view line) const
{
    std::lock_guard lock(lines_->mutex);
    size_t found = 0;
    for (const auto& entry : lines_->lines)
        found += entry == line;
    return found;
}

std::string LogCapture::text() const
{
    std::lock_guard lock(lines_->mutex);
    std::string all;
    for (const auto& line : lines_->lines)
        all += line + "\n";
    return all;
}

void LogCapture::clear()
{
    std::lock_guard lock(lines_->mutex);
    lines_->lines.clear();
}
