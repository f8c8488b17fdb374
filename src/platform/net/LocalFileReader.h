#pragma once

#include "platform/net/UrlError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads a local file piece by piece for the URL loading: what a "file:" URL
// yields: regular files only, and never more bytes than the file held when
// it was opened, so the length announced up front stays true.
class LocalFileReader {
public:
    // None, with the reason in error, when the file cannot be opened.
    static std::unique_ptr<LocalFileReader> open(const std::string& path, UrlError& error);
    ~LocalFileReader();
    LocalFileReader(const LocalFileReader&) = delete;
    LocalFileReader& operator=(const LocalFileReader&) = delete;

    // The size when opened.
    int64_t size() const { return size_; }
    bool atEnd() const { return atEnd_; }
    // Up to maxBytes; empty once at the end; none (error filled) when the
    // read fails.
    std::optional<std::vector<uint8_t>> read(size_t maxBytes, UrlError& error);

private:
    LocalFileReader(int fd, int64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    int64_t size_ = 0;
    int64_t offset_ = 0;
    bool atEnd_ = false;
};

} // namespace platform
