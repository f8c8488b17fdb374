#include "services/audio/QZAudioStreamPlayer.h"

#include "host/QZNumber.h"
#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/media/SoundFile.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Four buffers of a quarter second each: a second of sound is queued ahead,
// and the worker looks in five times per buffer.
constexpr size_t kBufferCount = 4;
constexpr int64_t kMinChunkFrames = 1024;
constexpr auto kServicePeriod = std::chrono::milliseconds(50);

} // namespace

// Everything the main thread and the worker share, under one lock. OpenAL
// calls on the source happen with the lock held, and only while the manager
// that owns the device is still there.
struct QZAudioStreamPlayer::Core : std::enable_shared_from_this<Core> {
    // One queued buffer: where its frames come from in the file, and in
    // which pass through the file (passes count the loops).
    struct Segment {
        int64_t startFrame = 0;
        int64_t frames = 0;
        uint64_t pass = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;

    std::unique_ptr<platform::SoundFile> file;
    std::weak_ptr<QZSharedOpenALManager> manager;
    ALuint source = 0;
    std::array<ALuint, kBufferCount> buffers{};
    std::vector<ALuint> freeBuffers;
    std::deque<Segment> queued; // in the order of the source's queue
    std::vector<int16_t> scratch;

    int channels = 1;
    ALenum format = AL_FORMAT_MONO16;
    int32_t sampleRate = 0;
    int64_t totalFrames = 0;
    int64_t chunkFrames = kMinChunkFrames;

    int64_t readFrame = 0; // the next frame the reader gives
    uint64_t pass = 0;     // the reader's pass
    bool playing = false;
    bool exhausted = false; // the reader is at the end and will not loop
    bool stopping = false;
    int numberOfLoops = 0;
    int loopsLeft = 0;
    float volume = 1.0f;
    // Moves with every play and seek, so that an end report overtaken by
    // one of them is dropped.
    uint64_t generation = 0;
    FinishHandler finishHandler;

    // ---- With the lock held and the manager alive. ----

    void fillFreeBuffers()
    {
        while (!freeBuffers.empty() && !exhausted) {
            int64_t got = file->readFrames(scratch.data(), chunkFrames);
            if (got <= 0) {
                // The end (a read error ends the sound the same way). A pass
                // that gave nothing does not start another one.
                if (loopsLeft != 0 && readFrame > 0 && file->seekFrame(0)) {
                    if (loopsLeft > 0)
                        --loopsLeft;
                    readFrame = 0;
                    ++pass;
                    continue;
                }
                exhausted = true;
                break;
            }
            ALuint buffer = freeBuffers.back();
            freeBuffers.pop_back();
            alBufferData(buffer, format, scratch.data(), static_cast<ALsizei>(got * channels * 2), sampleRate);
            alSourceQueueBuffers(source, 1, &buffer);
            queued.push_back({readFrame, got, pass});
            readFrame += got;
        }
    }

    // Detaches every buffer and puts the source back to its initial state.
    void clearQueue()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alSourceRewind(source);
        queued.clear();
        freeBuffers.assign(buffers.begin(), buffers.end());
    }

    int64_t positionFrame() const
    {
        if (queued.empty())
            return readFrame;
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Ran dry before the worker came back: every queued frame played.
        if (state == AL_STOPPED)
            return queued.back().startFrame + queued.back().frames;
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        for (const Segment& segment : queued) {
            if (offset < segment.frames)
                return segment.startFrame + offset;
            offset -= static_cast<ALint>(segment.frames);
        }
        return queued.back().startFrame + queued.back().frames;
    }

    void restartAt(int64_t frame)
    {
        clearQueue();
        exhausted = false;
        if (!file->seekFrame(frame))
            exhausted = true; // past what the file can give: at the end
        readFrame = frame;
        fillFreeBuffers();
        if (playing && !queued.empty())
            alSourcePlay(source);
        ++generation;
        wake.notify_all();
    }

    void finish()
    {
        playing = false;
        clearQueue();
        exhausted = false;
        if (file->seekFrame(0))
            readFrame = 0;
        else
            exhausted = true;
        loopsLeft = numberOfLoops;
        ++pass;
        postEndReport();
    }

    void postEndReport()
    {
        std::weak_ptr<Core> weak = weak_from_this();
        uint64_t reportGeneration = generation;
        platform::OperationQueue::main().addOperation([weak, reportGeneration] {
            std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            FinishHandler handler;
            {
                std::lock_guard lock(core->mutex);
                if (core->generation != reportGeneration)
                    return;
                handler = core->finishHandler;
            }
            if (handler)
                handler(true);
        });
    }

    // One look at the source by the worker while playing.
    void service()
    {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (buffer == 0)
                break;
            freeBuffers.push_back(buffer);
            if (!queued.empty())
                queued.pop_front();
        }
        fillFreeBuffers();
        if (queued.empty()) {
            if (exhausted)
                finish();
            return;
        }
        ALint state = AL_PLAYING;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(source);
    }
};

std::unique_ptr<QZAudioStreamPlayer> QZAudioStreamPlayer::open(const std::string& path,
                                                               const std::shared_ptr<QZSharedOpenALManager>& manager)
{
    int error = 0;
    std::unique_ptr<platform::SoundFile> file = platform::SoundFile::open(path, error);
    if (!file || file->formatError() != 0 || file->useSixteenBitOutput() != 0)
        return nullptr;
    const platform::SoundFile::Format format = file->format();
    if (format.channels < 1 || format.channels > 2)
        return nullptr;
    if (!manager || !manager->openDevice())
        return nullptr;

    auto core = std::make_shared<Core>();
    ALuint source = 0; // left untouched when no context is current
    alGenSources(1, &source);
    if (source == 0)
        return nullptr;
    std::array<ALuint, kBufferCount> buffers{};
    alGenBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    if (std::find(buffers.begin(), buffers.end(), 0u) != buffers.end()) {
        alDeleteSources(1, &source);
        return nullptr;
    }

    core->file = std::move(file);
    core->manager = manager;
    core->source = source;
    core->buffers = buffers;
    core->freeBuffers.assign(buffers.begin(), buffers.end());
    core->channels = format.channels;
    core->format = format.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    core->sampleRate = QZCheckedInteger<int32_t>(format.sampleRate);
    core->totalFrames = std::max<int64_t>(format.frames, 0);
    core->chunkFrames = std::max<int64_t>(kMinChunkFrames, core->sampleRate / 4);
    core->scratch.resize(static_cast<size_t>(core->chunkFrames) * core->channels);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    {
        // The first second is queued here, off the main thread, so that
        // play starts at once.
        std::lock_guard lock(core->mutex);
        core->fillFreeBuffers();
    }

    std::unique_ptr<QZAudioStreamPlayer> player(new QZAudioStreamPlayer());
    player->core_ = core;
    player->worker_ = std::thread([core] { runWorker(core); });
    return player;
}

QZAudioStreamPlayer::~QZAudioStreamPlayer()
{
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->playing = false;
        core_->finishHandler = nullptr;
    }
    core_->wake.notify_all();
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(core_->mutex);
    if (auto manager = core_->manager.lock()) {
        alSourceStop(core_->source);
        alSourcei(core_->source, AL_BUFFER, 0);
        alDeleteSources(1, &core_->source);
        alDeleteBuffers(static_cast<ALsizei>(core_->buffers.size()), core_->buffers.data());
    }
    core_->source = 0;
}

void QZAudioStreamPlayer::runWorker(const std::shared_ptr<Core>& core)
{
    std::unique_lock lock(core->mutex);
    while (!core->stopping) {
        if (core->playing)
            core->wake.wait_for(lock, kServicePeriod);
        else
            core->wake.wait(lock);
        if (core->stopping || !core->playing)
            continue;
        std::shared_ptr<QZSharedOpenALManager> manager = core->manager.lock();
        if (!manager) {
            core->playing = false; // the device is gone
            continue;
        }
        // Nothing may leave the thread: the sound stops instead.
        if (!platform::guardedCall("Error: the sound stream", [&core] { core->service(); }))
            core->playing = false;
    }
}

void QZAudioStreamPlayer::play()
{
    std::lock_guard lock(core_->mutex);
    if (core_->playing)
        return;
    auto manager = core_->manager.lock();
    if (!manager)
        return;
    core_->playing = true;
    ++core_->generation;
    if (core_->queued.empty())
        core_->fillFreeBuffers();
    if (!core_->queued.empty())
        alSourcePlay(core_->source); // resumes a paused source where it stopped
    core_->wake.notify_all();
}

void QZAudioStreamPlayer::pause()
{
    std::lock_guard lock(core_->mutex);
    if (!core_->playing)
        return;
    core_->playing = false;
    if (auto manager = core_->manager.lock())
        alSourcePause(core_->source);
}

bool QZAudioStreamPlayer::isPlaying() const
{
    std::lock_guard lock(core_->mutex);
    return core_->playing;
}

void QZAudioStreamPlayer::setNumberOfLoops(int loops)
{
    std::lock_guard lock(core_->mutex);
    core_->numberOfLoops = loops;
    core_->loopsLeft = loops;
    if (loops != 0) {
        // The reader stopped at the end: it may go round now.
        core_->exhausted = false;
        return;
    }
    auto manager = core_->manager.lock();
    if (!manager)
        return;
    // The reader has already gone round and queued the start again: that
    // start must not play, so the queue is built anew from the position.
    if (!core_->queued.empty() && core_->queued.front().pass != core_->pass)
        core_->restartAt(core_->positionFrame());
}

int QZAudioStreamPlayer::numberOfLoops() const
{
    std::lock_guard lock(core_->mutex);
    return core_->numberOfLoops;
}

void QZAudioStreamPlayer::setVolume(float volume)
{
    float gain = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    std::lock_guard lock(core_->mutex);
    core_->volume = gain;
    if (auto manager = core_->manager.lock())
        alSourcef(core_->source, AL_GAIN, gain);
}

float QZAudioStreamPlayer::volume() const
{
    std::lock_guard lock(core_->mutex);
    return core_->volume;
}

double QZAudioStreamPlayer::duration() const
{
    std::lock_guard lock(core_->mutex);
    return core_->sampleRate > 0 ? static_cast<double>(core_->totalFrames) / core_->sampleRate : 0.0;
}

double QZAudioStreamPlayer::currentTime() const
{
    std::lock_guard lock(core_->mutex);
    if (core_->sampleRate <= 0)
        return 0.0;
    auto manager = core_->manager.lock();
    int64_t frame = manager ? core_->positionFrame() : core_->readFrame;
    return static_cast<double>(frame) / core_->sampleRate;
}

void QZAudioStreamPlayer::setCurrentTime(double seconds)
{
    if (std::isnan(seconds))
        return;
    std::lock_guard lock(core_->mutex);
    auto manager = core_->manager.lock();
    if (!manager || core_->sampleRate <= 0)
        return;
    double frame = std::clamp(seconds * core_->sampleRate, 0.0, static_cast<double>(core_->totalFrames));
    core_->restartAt(QZCheckedInteger<int64_t>(frame));
}

void QZAudioStreamPlayer::setFinishHandler(FinishHandler handler)
{
    std::lock_guard lock(core_->mutex);
    core_->finishHandler = std::move(handler);
}

ALuint QZAudioStreamPlayer::sourceId() const
{
    std::lock_guard lock(core_->mutex);
    return core_->source;
}
