#pragma once

namespace platform {

// How the application's sound mixes with other audio on the machine. The
// desktop mixes every stream, so the category is only kept, and no other
// audio ever counts as playing. Main thread only.
class AudioSession {
public:
    enum class Category { Ambient, SoloAmbient, Playback };

    static AudioSession& shared();

    Category category() const { return category_; }
    void setCategory(Category category) { category_ = category; }

    bool isOtherAudioPlaying() const { return false; }

private:
    AudioSession() = default;
    Category category_ = Category::SoloAmbient;
};

} // namespace platform
