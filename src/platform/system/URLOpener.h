#pragma once

#include <string>
#include <vector>

namespace platform {

// Hands URLs to the desktop (xdg-open, started with an argument vector,
// never through a shell). Only http, https and mailto URLs are handed over,
// and only those every taker of an address takes (Url::refusedCharacter:
// no NUL, space, control character or line separator): anything else could
// name a local file or program, or read as an option; one that holds such
// a character is refused with the line Url::refusesAddress gives. Tests
// switch spawning off; the URLs that would have been opened are recorded
// instead.
class URLOpener {
public:
    static URLOpener& shared();

    static bool isOpenable(const std::string& url);

    // True when the URL was handed over (or recorded).
    bool open(const std::string& url);

    void setRecordOnly(bool recordOnly) { recordOnly_ = recordOnly; }
    bool recordOnly() const { return recordOnly_; }
    const std::vector<std::string>& recordedURLs() const { return recorded_; }
    void clearRecordedURLs() { recorded_.clear(); }

private:
    URLOpener() = default;
    bool spawn(const std::string& url);

    bool recordOnly_ = false;
    std::vector<std::string> recorded_;
};

} // namespace platform
