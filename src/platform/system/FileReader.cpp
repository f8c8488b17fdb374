/*
 * Opens a path, checks its kind and size, and reads it whole into a string or a byte vector. Each
 * failure comes back as a Fault with a reason phrase rather than an exception. fileReaderOpen does
 * the checks and hands back a blocking descriptor. fileReaderReadAll grows its buffer toward one
 * byte past maxBytes, so a file that grows while it is read is still caught. open returns only the
 * checked descriptor, for readers that decode by themselves, and describe and logFault turn a
 * Result into a log line.
 */
#include "platform/system/FileReader.h"

#include "platform/Log.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The first piece read of a file whose size is not known up front.
constexpr size_t kFileReaderFirstPiece = 64 * 1024;

FileReader::Result fileReaderFault(FileReader::Fault fault, std::string reason)
{
    return {fault, std::move(reason)};
}

// strerror is not safe from every thread; this is.
std::string fileReaderErrorText(int error)
{
    return std::system_category().message(error);
}

std::string fileReaderSizeText(uint64_t bytes)
{
    constexpr uint64_t kKiB = 1024;
    constexpr uint64_t kMiB = kKiB * 1024;
    // Uses the largest unit that divides exactly: 1048576 gives "1 MiB", 2048 gives "2 KiB", and
    // 1536 gives "1536 bytes" instead of a rounded figure.
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// "it cannot be opened (Permission denied)".
FileReader::Result fileReaderUnreadable(const char* what, int error)
{
    return fileReaderFault(FileReader::Fault::Unreadable, std::string(what) + " (" + fileReaderErrorText(error) + ")");
}

FileReader::Result fileReaderTooLarge(uint64_t maxBytes)
{
    return fileReaderFault(FileReader::Fault::TooLarge, "it is larger than " + fileReaderSizeText(maxBytes));
}

// Opened without blocking, so that a pipe nobody writes cannot hold the
// caller before fstat tells what it is; reads then block as usual.
FileReader::Result fileReaderOpen(const std::string& path, uint64_t maxBytes, FileReader::Streams streams,
                                  FileReader::Descriptor& out, struct stat& info)
{
    // The system takes a C string: a NUL would cut the path short and open
    // another file than the one named. No file has such a name.
    if (path.find('\0') != std::string::npos)
        return fileReaderFault(FileReader::Fault::Missing, "it does not exist");
    int fd;
    do {
        // Retried while a signal interrupts the open.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR covers a path whose middle part is a file, such as "a.txt/b"; it is reported as
        // missing, like a plain absent file.
        if (error == ENOENT || error == ENOTDIR)
            return fileReaderFault(FileReader::Fault::Missing, "it does not exist");
        return fileReaderUnreadable("it cannot be opened", error);
    }
    // Owned from here on, so each early return below closes the descriptor.
    FileReader::Descriptor descriptor(fd);
    if (fstat(fd, &info) != 0)
        return fileReaderUnreadable("its kind cannot be told", errno);
    if (S_ISDIR(info.st_mode))
        return fileReaderFault(FileReader::Fault::Folder, "it is a folder");
    const bool regular = S_ISREG(info.st_mode);
    if (!regular && streams == FileReader::Streams::Refuse)
        return fileReaderFault(FileReader::Fault::NotAFile, "it is not a regular file");
    // A size of 0 is not checked here. Such files and streams are bounded by the read loop
    // instead.
    if (regular && info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        return fileReaderTooLarge(maxBytes);
    const int flags = fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK now that the kind is known, so reads of a stream wait for data instead of
    // failing with EAGAIN.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fileReaderUnreadable("it cannot be read", errno);
    out = std::move(descriptor);
    return {};
}

template <typename Buffer>
FileReader::Result fileReaderReadAll(const std::string& path, uint64_t maxBytes, Buffer& out,
                                     FileReader::Streams streams)
{
    // Emptied first, so out is empty after every fault return, the open faults included.
    out.clear();
    FileReader::Descriptor descriptor;
    struct stat info {};
    FileReader::Result opened = fileReaderOpen(path, maxBytes, streams, descriptor, info);
    if (!opened.ok())
        return opened;
    // One byte past the limit tells a file that grew beyond it.
    const uint64_t largest = std::min<uint64_t>(maxBytes, out.max_size() - 1) + 1;
    // Room for a regular file's bytes and one more, so that the read that
    // finds its end needs no growth.
    const uint64_t first = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) + 1
                                                                      : kFileReaderFirstPiece;
    try {
        // Starts at the reported size plus one, or at 64 KiB for streams and zero-size files,
        // capped by largest. A 10-byte file with maxBytes 1024 starts at 11 bytes and reads 10;
        // the next read gets 0 into the spare byte and ends the loop without growth.
        out.resize(static_cast<size_t>(std::min(first, largest)));
        size_t used = 0;
        for (;;) {
            if (used == out.size())
                out.resize(static_cast<size_t>(std::min<uint64_t>(uint64_t(out.size()) * 2, largest)));
            ssize_t count = ::read(descriptor.get(), out.data() + used, out.size() - used);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                const int error = errno;
                out.clear();
                if (error == EISDIR)
                    return fileReaderFault(FileReader::Fault::Folder, "it is a folder");
                return fileReaderUnreadable("it cannot be read", error);
            }
            if (count == 0)
                break;
            used += static_cast<size_t>(count);
            // A stream, or a file that grew past its fstat size, crosses maxBytes here. The spare
            // byte of room is what lets this be seen without reading further.
            if (used > maxBytes) {
                out.clear();
                return fileReaderTooLarge(maxBytes);
            }
        }
        // Drops the unused tail, including the spare byte.
        out.resize(used);
    } catch (const std::bad_alloc&) {
        // A failed allocation and a size past max_size are both reported as TooLarge, so the read
        // never throws.
        out.clear();
        return fileReaderFault(FileReader::Fault::TooLarge, "there is no memory for it");
    } catch (const std::length_error&) {
        out.clear();
        return fileReaderFault(FileReader::Fault::TooLarge, "there is no memory for it");
    }
    return {};
}

} // namespace

FileReader::Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileReader::Descriptor& FileReader::Descriptor::operator=(Descriptor&& other) noexcept
{
    // Guards a self-move, which would otherwise close fd_ and then take back the closed number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileReader::Descriptor::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FileReader::Result FileReader::read(const std::string& path, uint64_t maxBytes, std::string& out, Streams streams)
{
    return fileReaderReadAll(path, maxBytes, out, streams);
}

FileReader::Result FileReader::read(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out,
                                    Streams streams)
{
    return fileReaderReadAll(path, maxBytes, out, streams);
}

FileReader::Result FileReader::open(const std::string& path, uint64_t maxBytes, Descriptor& out, Streams streams)
{
    // Resets out first, closing what it held, so out is empty after a fault.
    out = Descriptor();
    struct stat info {};
    return fileReaderOpen(path, maxBytes, streams, out, info);
}

std::string FileReader::describe(const std::string& path, const Result& result)
{
    return "Cannot read " + Url::redactedOnOneLine(path) + ": " +
           (result.ok() ? std::string("nothing is wrong") : result.reason);
}

void FileReader::logFault(const std::string& path, const Result& result)
{
    // A successful Result logs nothing, and Missing is left to the caller's own words.
    if (result.ok() || result.fault == Fault::Missing)
        return;
    Log::line("Error: " + describe(path, result) + ".");
}

} // namespace platform
