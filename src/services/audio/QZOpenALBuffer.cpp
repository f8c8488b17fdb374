#include "services/audio/QZOpenALBuffer.h"

#include "host/QZNumber.h"
#include "platform/Log.h"
#include "platform/media/SoundFile.h"
#include "services/audio/QZSharedOpenALManager.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <string>

namespace {

void logStepFailure(const std::string& step, const std::string& path, int error)
{
    platform::Log::line("OpenALSource: " + step + " FAILED for the file " + platform::Url::redactedOnOneLine(path) +
                        ", Error = " + std::to_string(error));
}

} // namespace

std::shared_ptr<QZOpenALBuffer> QZOpenALBuffer::cachedBufferWithPath(const std::shared_ptr<QZSharedOpenALManager>& manager,
                                                                     const std::string& path)
{
    if (!manager)
        return std::make_shared<QZOpenALBuffer>(path, nullptr);
    manager->openDevice();
    if (auto cached = manager->findBuffer(path))
        return cached;
    // Decoding takes long: it runs outside the cache's lock. Should another
    // thread have entered the same path meanwhile, its buffer wins and ours
    // goes away unused.
    auto made = std::make_shared<QZOpenALBuffer>(path, manager);
    return manager->insertBuffer(made);
}

QZOpenALBuffer::QZOpenALBuffer(std::string path, const std::shared_ptr<QZSharedOpenALManager>& manager)
    : path_(std::move(path))
    , manager_(manager)
{
    // No file at all (a path refused before it was looked up, and said so
    // then): silent, like a file that cannot be decoded.
    if (path_.empty())
        return;
    std::optional<AudioData> data = getAudioData(path_);
    if (!data)
        return;
    format_ = data->format;
    size_ = data->size;
    sampleRate_ = data->sampleRate;
    duration_.store(data->duration);
    // Without a device the buffer is silent but keeps its length, so that
    // its sources still report their end in time.
    if (!manager || !manager->openDevice())
        return;
    ALuint id = 0; // left untouched when no context is current
    alGenBuffers(1, &id);
    if (id == 0)
        return;
    alBufferData(id, data->format, data->samples.data(), data->size, data->sampleRate);
    bufferId_.store(id);
}

QZOpenALBuffer::~QZOpenALBuffer()
{
    std::shared_ptr<QZSharedOpenALManager> manager = manager_.lock();
    if (!manager)
        return; // its device went with its manager, and the id with it
    manager->removeBuffer(path_, this);
    ALuint id = bufferId_.exchange(0);
    if (id != 0)
        alDeleteBuffers(1, &id);
}

int64_t QZOpenALBuffer::framesThatFit(int64_t declaredFrames, size_t bytesPerFrame, size_t capBytes)
{
    if (declaredFrames <= 0 || bytesPerFrame == 0)
        return 0;
    uint64_t limit = capBytes / bytesPerFrame;
    return static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(declaredFrames), limit));
}

std::optional<QZOpenALBuffer::AudioData> QZOpenALBuffer::getAudioData(const std::string& path)
{
    int error = 0;
    std::unique_ptr<platform::SoundFile> file = platform::SoundFile::open(path, error);
    if (!file) {
        logStepFailure("ExtAudioFileOpenURL", path, error);
        return std::nullopt;
    }
    if (int formatError = file->formatError()) {
        logStepFailure("ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat)", path, formatError);
        return std::nullopt;
    }
    const platform::SoundFile::Format& format = file->format();
    if (format.channels > 2) {
        platform::Log::line("OpenALSource: Unsupported Format, channel count is greater than stereo");
        return std::nullopt;
    }
    if (int clientError = file->useSixteenBitOutput()) {
        logStepFailure("ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat)", path, clientError);
        return std::nullopt;
    }
    if (format.frames < 0) {
        logStepFailure("ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames)", path, platform::SoundFile::kMalformedFileError);
        return std::nullopt;
    }

    // A file without channels reads as mono.
    const int channels = std::max(format.channels, 1);
    const size_t bytesPerFrame = 2 * static_cast<size_t>(channels);
    const int64_t frames = framesThatFit(format.frames, bytesPerFrame, kMaxDecodedBytes);
    if (frames < format.frames) {
        platform::Log::line("OpenALSource: " + platform::Url::redactedOnOneLine(path) + " is longer than " +
                            std::to_string(frames) + " frames; only its beginning is kept");
    }

    AudioData data;
    data.samples.resize(static_cast<size_t>(frames) * channels);
    int64_t read = file->readFrames(data.samples.data(), frames);
    if (read < 0) {
        logStepFailure("ExtAudioFileRead", path, file->errorCode());
        return std::nullopt;
    }
    data.samples.resize(static_cast<size_t>(read) * channels);
    data.size = static_cast<int32_t>(static_cast<size_t>(read) * bytesPerFrame);
    data.format = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    data.sampleRate = QZCheckedInteger<int32_t>(format.sampleRate);
    data.duration = static_cast<float>(read) / static_cast<float>(data.sampleRate);
    return data;
}
