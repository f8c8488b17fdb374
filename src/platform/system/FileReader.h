#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace platform {

// Opens and reads the files the host is given by path: the command line's,
// Info.json, scripts and modules, images, fonts, sounds and settings. It
// tells a missing file from a folder, a file that cannot be read and one
// larger than its reader takes, never reads more than one byte past the
// limit (a file may grow while it is read), and never throws. A pipe or a
// device stands for a file only where the caller accepts streams (the
// command line's files); elsewhere one is refused before any read, so that
// nothing placed among the resources can block the reader. Safe from any
// thread.
class FileReader {
public:
    enum class Fault { None, Missing, Folder, NotAFile, Unreadable, TooLarge };
    enum class Streams { Refuse, Accept };
    static constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

    struct Result {
        Fault fault = Fault::None;
        // Why, for a log line ("it is a folder"); empty when none.
        std::string reason;
        bool ok() const { return fault == Fault::None; }
        explicit operator bool() const { return ok(); }
    };

    // An open descriptor, closed when this goes unless released.
    class Descriptor {
    public:
        Descriptor() = default;
        explicit Descriptor(int fd) : fd_(fd) {}
        ~Descriptor();
        Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
        Descriptor& operator=(Descriptor&& other) noexcept;
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;

        int get() const { return fd_; }
        // Hands the descriptor over; this holds none afterwards.
        int release();

    private:
        int fd_ = -1;
    };

    // The whole file into out (emptied on any fault).
    static Result read(const std::string& path, uint64_t maxBytes, std::string& out,
                       Streams streams = Streams::Refuse);
    static Result read(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out,
                       Streams streams = Streams::Refuse);
    // Opens for a reader that reads by itself (a decoder), with the same
    // checks; a regular file's size is checked against maxBytes.
    static Result open(const std::string& path, uint64_t maxBytes, Descriptor& out,
                       Streams streams = Streams::Refuse);

    // "Cannot read <path>: <reason>".
    static std::string describe(const std::string& path, const Result& result);
    // Logs "Error: Cannot read <path>: <reason>." for any fault but a missing
    // file, which each opener reports in its own words.
    static void logFault(const std::string& path, const Result& result);
};

} // namespace platform
