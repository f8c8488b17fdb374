/*
 * Wraps a QZAudioStreamPlayer behind the QZAudioSource interface: each call goes to the player
 * when one opened and does nothing (or reads 0) otherwise, and the player's end report comes back
 * through a weak link to tell the delegate.
 */
#include "services/audio/QZAudioSourceAVAudio.h"

#include "services/audio/QZAudioStreamPlayer.h"

QZAudioSourceAVAudio::QZAudioSourceAVAudio(std::string path)
    : path_(std::move(path))
{
}

std::shared_ptr<QZAudioSourceAVAudio> QZAudioSourceAVAudio::create(std::string path,
                                                                   const std::shared_ptr<QZSharedOpenALManager>& manager)
{
    // The constructor is private, so std::make_shared cannot reach it and the source is built with
    // new.
    std::shared_ptr<QZAudioSourceAVAudio> source(new QZAudioSourceAVAudio(std::move(path)));
    // Errors are not reported: a file that does not open gives no player.
    source->player_ = QZAudioStreamPlayer::open(source->path_, manager);
    if (source->player_) {
        // Captured weakly: the source owns the player, which keeps the handler, so a strong
        // capture would keep the source alive through itself; a report arriving after the source
        // is gone is dropped.
        std::weak_ptr<QZAudioSourceAVAudio> weak = source;
        source->player_->setFinishHandler([weak](bool successfully) {
            if (auto self = weak.lock())
                self->audioPlayerDidFinishPlaying(successfully);
        });
    }
    return source;
}

// The player stops with it.
QZAudioSourceAVAudio::~QZAudioSourceAVAudio() = default;

void QZAudioSourceAVAudio::play()
{
    if (player_)
        player_->play();
}

void QZAudioSourceAVAudio::pause()
{
    if (player_)
        player_->pause();
}

void QZAudioSourceAVAudio::setLooping(bool looping)
{
    // -1 makes the player go round without end; 0 plays once, then reports the end.
    if (player_)
        player_->setNumberOfLoops(looping ? -1 : 0);
}

void QZAudioSourceAVAudio::setVolume(float volume)
{
    if (player_)
        player_->setVolume(volume);
}

float QZAudioSourceAVAudio::duration() const
{
    return player_ ? static_cast<float>(player_->duration()) : 0.0f;
}

float QZAudioSourceAVAudio::currentTime() const
{
    return player_ ? static_cast<float>(player_->currentTime()) : 0.0f;
}

void QZAudioSourceAVAudio::setCurrentTime(float seconds)
{
    if (player_)
        player_->setCurrentTime(seconds);
}

void QZAudioSourceAVAudio::audioPlayerDidFinishPlaying(bool)
{
    tellDelegateFinished();
}
