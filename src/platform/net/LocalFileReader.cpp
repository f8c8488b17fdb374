#include "platform/net/LocalFileReader.h"

#include "platform/net/Url.h"
#include "platform/system/FileReader.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<LocalFileReader> LocalFileReader::open(const std::string& path, UrlError& error)
{
    // The checked opener: a named pipe, a device or a folder is refused
    // before any read, and the open itself never waits for a writer.
    FileReader::Descriptor descriptor;
    const FileReader::Result opened = FileReader::open(path, FileReader::kNoLimit, descriptor);
    if (!opened) {
        error.code = opened.fault == FileReader::Fault::Missing ? UrlError::Code::FileDoesNotExist
                                                                : UrlError::Code::FileNotReadable;
        // A path refused before it came here (outside the application
        // folder, or holding a NUL) arrives as none: its refusal was named.
        error.description = path.empty() ? std::string("no file was named: the path was refused")
                                         : Url::redactedOnOneLine(path) + ": " + opened.reason;
        return nullptr;
    }
    struct stat info {};
    if (fstat(descriptor.get(), &info) != 0) {
        error.code = UrlError::Code::FileNotReadable;
        error.description = Url::redactedOnOneLine(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    const int fd = descriptor.release();
    return std::unique_ptr<LocalFileReader>(new LocalFileReader(fd, static_cast<int64_t>(info.st_size)));
}

LocalFileReader::~LocalFileReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::vector<uint8_t>> LocalFileReader::read(size_t maxBytes, UrlError& error)
{
    std::vector<uint8_t> piece;
    const int64_t left = size_ - offset_;
    if (left <= 0)
        atEnd_ = true;
    if (atEnd_ || maxBytes == 0)
        return piece;
    const size_t wanted = static_cast<uint64_t>(left) < maxBytes ? static_cast<size_t>(left) : maxBytes;
    piece.resize(wanted);
    ssize_t count;
    do {
        count = ::read(fd_, piece.data(), wanted);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        error.code = UrlError::Code::FileNotReadable;
        error.description = std::strerror(errno);
        return std::nullopt;
    }
    piece.resize(static_cast<size_t>(count));
    offset_ += count;
    // A file cut short since it was opened ends early.
    if (count == 0 || offset_ >= size_)
        atEnd_ = true;
    return piece;
}

} // namespace platform
