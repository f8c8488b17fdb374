#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A sound file read as interleaved signed 16-bit samples at the file's own
// rate (libsndfile: WAV, CAF, AIFF, MP3, Ogg, FLAC and more; not AAC).
// One object is one reader with its own position; use it from one thread at
// a time.
class SoundFile {
public:
    struct Format {
        int channels = 0;
        double sampleRate = 0;
        // The length the file declares, in frames; -1 when it does not tell.
        int64_t frames = -1;
    };

    // The code reported for a file whose format cannot be played (no
    // sample rate) or whose length is unknown: the library's own code for a
    // malformed file.
    static constexpr int kMalformedFileError = 3;

    // None when the file is missing, a folder, unreadable or not a sound the
    // library knows; `error` then holds the library's error code (never 0).
    // Faults other than a missing file are logged with their reason.
    static std::unique_ptr<SoundFile> open(const std::string& path, int& error);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    const Format& format() const { return format_; }
    // 0 when the format can be played (a positive, finite sample rate),
    // else kMalformedFileError.
    int formatError() const;

    // Asks for 16-bit output of any encoding, floating-point files clipped
    // to the 16-bit range. Returns 0 or the library's error code.
    int useSixteenBitOutput();

    // Reads up to `frames` whole frames into `out`, which has room for
    // frames x channels samples. Returns the frames read (0 at the end), or
    // -1 on a read error (errorCode() tells which).
    int64_t readFrames(int16_t* out, int64_t frames);

    // Moves the read position to a frame; false when the file cannot seek
    // there.
    bool seekFrame(int64_t frame);

    int errorCode() const;
    std::string errorText() const;

private:
    SoundFile() = default;
    struct Handle;
    std::unique_ptr<Handle> handle_;
    Format format_;
};

} // namespace platform
