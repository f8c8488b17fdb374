#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Every line the platform log writes while the capture lives, from any
// thread; the log goes back to standard error when the capture ends.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // Lines that contain the text.
    size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    // Lines that are exactly the line.
    size_t countLine(std::string_view line) const;
    // Every line, each followed by a line break (for failure messages).
    std::string text() const;
    void clear();

private:
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    // Shared with the sink, which a background thread may still be calling.
    std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};
