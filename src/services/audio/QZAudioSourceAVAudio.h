#pragma once

#include "services/audio/QZAudioSource.h"

#include <memory>
#include <string>

class QZAudioStreamPlayer;
class QZSharedOpenALManager;

// A long sound streamed from its file by a QZAudioStreamPlayer. Pause keeps
// the position; looping is an endless loop count. A file the player cannot
// open gives a source that does nothing, reads 0 and never reports an end.
//
// Made on any thread (through create); used on the main thread, where the
// player's end report arrives.
class QZAudioSourceAVAudio final : public QZAudioSource {
public:
    static std::shared_ptr<QZAudioSourceAVAudio> create(std::string path,
                                                        const std::shared_ptr<QZSharedOpenALManager>& manager);
    ~QZAudioSourceAVAudio() override;

    void play() override;
    void pause() override;
    void setLooping(bool looping) override;
    void setVolume(float volume) override;
    float duration() const override;
    float currentTime() const override;
    void setCurrentTime(float seconds) override;

    // The player's end report: tells the delegate, whatever the outcome.
    void audioPlayerDidFinishPlaying(bool successfully);

    const std::string& path() const { return path_; }
    // None when the file could not be opened.
    QZAudioStreamPlayer* player() const { return player_.get(); }

private:
    explicit QZAudioSourceAVAudio(std::string path);

    std::string path_;
    std::unique_ptr<QZAudioStreamPlayer> player_;
};
