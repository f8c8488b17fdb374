#include "platform/media/SoundFile.h"

#include "platform/system/FileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace platform {

static_assert(SoundFile::kMalformedFileError == SF_ERR_MALFORMED_FILE);

struct SoundFile::Handle {
    SNDFILE* file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

namespace {

// The library reports a failed open through one process-wide error value:
// opens are serialised so that each caller reads its own.
std::mutex& openMutex()
{
    static std::mutex mutex;
    return mutex;
}

// 16-bit PCM converts to floats and back exactly; louder float samples
// clip instead of wrapping around.
int16_t toSixteenBits(float sample)
{
    if (std::isnan(sample))
        return 0;
    float scaled = std::nearbyint(sample * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, int& error)
{
    // Sounds stream, so no size is too large; a folder or an unreadable
    // file is named here, before the library reads anything.
    FileReader::Descriptor descriptor;
    if (const FileReader::Result opened = FileReader::open(path, FileReader::kNoLimit, descriptor); !opened) {
        FileReader::logFault(path, opened);
        error = SF_ERR_SYSTEM;
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = nullptr;
    {
        std::lock_guard lock(openMutex());
        // The library closes the descriptor with the file, or at once when
        // it refuses it.
        file = sf_open_fd(descriptor.release(), SFM_READ, &info, SF_TRUE);
        if (!file) {
            error = sf_error(nullptr);
            if (error == 0)
                error = SF_ERR_UNRECOGNISED_FORMAT;
            return nullptr;
        }
    }
    std::unique_ptr<SoundFile> sound(new SoundFile());
    sound->handle_ = std::make_unique<Handle>();
    sound->handle_->file = file;
    sound->format_.channels = info.channels;
    sound->format_.sampleRate = info.samplerate;
    // Streams that cannot tell their length report the largest count.
    sound->format_.frames = (info.frames < 0 || info.frames == SF_COUNT_MAX) ? -1 : info.frames;
    error = 0;
    return sound;
}

SoundFile::~SoundFile() = default;

int SoundFile::formatError() const
{
    bool playable = std::isfinite(format_.sampleRate) && format_.sampleRate >= 1;
    return playable ? 0 : kMalformedFileError;
}

int SoundFile::useSixteenBitOutput()
{
    // Samples are read as floats in -1..1 whatever the encoding and scaled
    // here: the library reads float files into integers unscaled.
    sf_command(handle_->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return 0;
}

int64_t SoundFile::readFrames(int16_t* out, int64_t frames)
{
    if (frames <= 0 || !out || format_.channels <= 0)
        return 0;
    constexpr int64_t kChunkFrames = 4096;
    const size_t channels = static_cast<size_t>(format_.channels);
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
    int64_t total = 0;
    // The library may hand back fewer frames than asked before the end
    // (compressed formats); keep reading until it gives none.
    while (total < frames) {
        sf_count_t got = sf_readf_float(handle_->file, chunk.data(), std::min(kChunkFrames, frames - total));
        if (got <= 0)
            break;
        int16_t* target = out + static_cast<size_t>(total) * channels;
        for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i)
            target[i] = toSixteenBits(chunk[i]);
        total += got;
    }
    if (total == 0 && sf_error(handle_->file) != SF_ERR_NO_ERROR)
        return -1;
    return total;
}

bool SoundFile::seekFrame(int64_t frame)
{
    if (frame < 0)
        return false;
    return sf_seek(handle_->file, frame, SEEK_SET) == frame;
}

int SoundFile::errorCode() const
{
    return sf_error(handle_->file);
}

std::string SoundFile::errorText() const
{
    return sf_strerror(handle_->file);
}

} // namespace platform
