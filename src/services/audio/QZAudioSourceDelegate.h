#pragma once

class QZAudioSource;

// Told when a source that does not loop has played to its end. Called on the
// main thread.
class QZAudioSourceDelegate {
public:
    virtual ~QZAudioSourceDelegate() = default;
    virtual void sourceDidFinishPlaying(QZAudioSource* source) = 0;
};
