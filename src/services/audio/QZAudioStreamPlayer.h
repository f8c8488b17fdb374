#pragma once

#include <AL/al.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class QZSharedOpenALManager;

// Plays a long sound file without decoding it whole: a small worker thread
// reads the file in chunks and keeps a few OpenAL buffers queued on one
// source. Pause keeps the position; the loop count says how many more times
// the sound starts over at its end (-1: for ever); at the end of the last
// pass the position goes back to 0 and the finish handler runs on the main
// queue.
//
// Made on any thread, then used on the main thread; the worker shares only
// the locked state inside.
class QZAudioStreamPlayer {
public:
    using FinishHandler = std::function<void(bool successfully)>;

    // None when the file cannot be opened as a sound or there is no OpenAL
    // context to play on.
    static std::unique_ptr<QZAudioStreamPlayer> open(const std::string& path,
                                                     const std::shared_ptr<QZSharedOpenALManager>& manager);
    // Stops the sound and the worker.
    ~QZAudioStreamPlayer();
    QZAudioStreamPlayer(const QZAudioStreamPlayer&) = delete;
    QZAudioStreamPlayer& operator=(const QZAudioStreamPlayer&) = delete;

    void play();
    void pause();
    bool isPlaying() const;
    void setNumberOfLoops(int loops);
    int numberOfLoops() const;
    // 0 to 1; NaN counts as 0.
    void setVolume(float volume);
    float volume() const;
    double duration() const;
    double currentTime() const;
    // Clamped to the sound; keeps playing or paused as it was.
    void setCurrentTime(double seconds);

    void setFinishHandler(FinishHandler handler);

    // Tests: the OpenAL source.
    ALuint sourceId() const;

private:
    struct Core;
    QZAudioStreamPlayer() = default;
    static void runWorker(const std::shared_ptr<Core>& core);

    std::shared_ptr<Core> core_;
    std::thread worker_;
};
