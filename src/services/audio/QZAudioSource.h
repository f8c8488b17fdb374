#pragma once

#include "services/audio/QZAudioSourceDelegate.h"

#include <memory>

// A sound ready to play: made (file opened or decoded) on a background
// thread, then used on the main thread only. Times are seconds.
class QZAudioSource : public std::enable_shared_from_this<QZAudioSource> {
public:
    virtual ~QZAudioSource() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setLooping(bool looping) = 0;
    // 0 to 1; NaN counts as 0.
    virtual void setVolume(float volume) = 0;
    virtual float duration() const = 0;
    virtual float currentTime() const = 0;
    virtual void setCurrentTime(float seconds) = 0;

    // Not held: the owner clears it when it lets the source go.
    void setDelegate(std::weak_ptr<QZAudioSourceDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QZAudioSourceDelegate> delegate() const { return delegate_.lock(); }

protected:
    // Main thread.
    void tellDelegateFinished()
    {
        if (auto delegate = delegate_.lock())
            delegate->sourceDidFinishPlaying(this);
    }

private:
    std::weak_ptr<QZAudioSourceDelegate> delegate_;
};
