#pragma once

#include "services/audio/QZAudioSource.h"

#include <AL/al.h>

#include <memory>
#include <string>

namespace platform {
class RunLoopTimer;
}

class QZOpenALBuffer;
class QZSharedOpenALManager;

// A sound played from memory: one OpenAL source over the path's shared
// decoded buffer. Its end is found by a one-shot timer on the main run loop,
// set to the time left whenever playback starts, seeks or stops looping;
// while that timer is scheduled it holds the source, so a source dropped by
// its owner plays on to its end. `pause` stops: the next `play` starts over.
//
// Made on any thread; used on the main thread.
class QZAudioSourceOpenAL final : public QZAudioSource {
public:
    QZAudioSourceOpenAL(std::string path, const std::shared_ptr<QZSharedOpenALManager>& manager);
    ~QZAudioSourceOpenAL() override;

    void play() override;
    void pause() override;
    void setLooping(bool looping) override;
    void setVolume(float volume) override;
    float duration() const override;
    float currentTime() const override;
    void setCurrentTime(float seconds) override;

    const std::string& path() const { return path_; }
    ALuint sourceId() const { return sourceId_; }
    const std::shared_ptr<QZOpenALBuffer>& buffer() const { return buffer_; }
    bool isLooping() const { return looping_; }
    bool isEndTimerScheduled() const { return endTimer_ != nullptr; }
    // The delay the end timer was last scheduled with (tests).
    double lastEndTimerDelay() const { return lastEndTimerDelay_; }

private:
    // The manager whose device owns sourceId_, while it is there.
    std::shared_ptr<QZSharedOpenALManager> liveManager() const;
    void scheduleEndTimer();
    void cancelEndTimer();
    void ended();

    std::string path_;
    ALuint sourceId_ = 0;
    std::shared_ptr<QZOpenALBuffer> buffer_;
    bool looping_ = false;
    std::shared_ptr<platform::RunLoopTimer> endTimer_;
    // Between play and pause or the end: seeking and the end of looping
    // then move the end timer.
    bool playing_ = false;
    double lastEndTimerDelay_ = 0;
};
