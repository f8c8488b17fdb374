#include "services/audio/QZAudioSourceOpenAL.h"

#include "platform/runloop/RunLoopTimer.h"
#include "services/audio/QZOpenALBuffer.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <algorithm>
#include <cmath>

QZAudioSourceOpenAL::QZAudioSourceOpenAL(std::string path, const std::shared_ptr<QZSharedOpenALManager>& manager)
    : path_(std::move(path))
{
    buffer_ = QZOpenALBuffer::cachedBufferWithPath(manager, path_);
    if (!manager || !manager->hasContext())
        return;
    ALuint id = 0; // left untouched when no context is current
    alGenSources(1, &id);
    sourceId_ = id;
    if (sourceId_ == 0)
        return;
    alSourcei(sourceId_, AL_BUFFER, static_cast<ALint>(buffer_->bufferId()));
    alSourcef(sourceId_, AL_PITCH, 1.0f);
    alSourcef(sourceId_, AL_GAIN, 1.0f);
}

QZAudioSourceOpenAL::~QZAudioSourceOpenAL()
{
    // A scheduled end timer holds the source, so none is left here.
    endTimer_.reset();
    if (sourceId_ != 0 && liveManager())
        alDeleteSources(1, &sourceId_);
    sourceId_ = 0;
    // The source lets go of the buffer only now: OpenAL keeps a buffer that
    // a source still uses.
    buffer_.reset();
}

std::shared_ptr<QZSharedOpenALManager> QZAudioSourceOpenAL::liveManager() const
{
    if (sourceId_ == 0 || !buffer_)
        return nullptr;
    return buffer_->manager();
}

void QZAudioSourceOpenAL::play()
{
    if (auto manager = liveManager())
        alSourcePlay(sourceId_); // restarts a playing source from the beginning
    playing_ = true;
    scheduleEndTimer();
}

void QZAudioSourceOpenAL::pause()
{
    // A stop, not a pause: the next play starts from the beginning.
    if (auto manager = liveManager())
        alSourceStop(sourceId_);
    playing_ = false;
    cancelEndTimer();
}

void QZAudioSourceOpenAL::setLooping(bool looping)
{
    looping_ = looping;
    if (auto manager = liveManager())
        alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // The timer of a looping sound may have fired already and done nothing:
    // the end now comes after what is left of this pass.
    if (!looping && playing_)
        scheduleEndTimer();
}

void QZAudioSourceOpenAL::setVolume(float volume)
{
    float gain = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (auto manager = liveManager())
        alSourcef(sourceId_, AL_GAIN, gain);
}

float QZAudioSourceOpenAL::duration() const
{
    return buffer_ ? buffer_->duration() : 0.0f;
}

float QZAudioSourceOpenAL::currentTime() const
{
    ALfloat seconds = 0; // left untouched when no context is current
    if (auto manager = liveManager())
        alGetSourcef(sourceId_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void QZAudioSourceOpenAL::setCurrentTime(float seconds)
{
    if (!std::isfinite(seconds))
        return;
    // OpenAL refuses offsets outside the sound and keeps the old one.
    if (auto manager = liveManager())
        alSourcef(sourceId_, AL_SEC_OFFSET, seconds);
    if (playing_)
        scheduleEndTimer();
}

void QZAudioSourceOpenAL::scheduleEndTimer()
{
    // The timer's callback holds the source; callers hold it too while they
    // call, so cancelling the old timer never frees the source under them.
    auto self = std::static_pointer_cast<QZAudioSourceOpenAL>(shared_from_this());
    cancelEndTimer();
    float remaining = duration() - currentTime();
    lastEndTimerDelay_ = std::max(0.0f, remaining);
    endTimer_ = platform::RunLoopTimer::schedule(lastEndTimerDelay_, false, [self] { self->ended(); });
}

void QZAudioSourceOpenAL::cancelEndTimer()
{
    if (!endTimer_)
        return;
    std::shared_ptr<platform::RunLoopTimer> timer = std::move(endTimer_);
    timer->invalidate();
}

void QZAudioSourceOpenAL::ended()
{
    // Inside the timer's own callback: the run loop keeps the callback (and
    // with it this source) alive until it returns.
    endTimer_.reset();
    if (looping_)
        return;
    playing_ = false;
    tellDelegateFinished();
}
