#pragma once

#include <atomic>

namespace platform {

// The application's music volume: one value for every movie and music
// track the application plays, not a per-player setting. Read anywhere
// (movie decoding threads apply it); written on the main thread.
class ApplicationMusicPlayer {
public:
    static ApplicationMusicPlayer& shared();

    float volume() const { return volume_.load(std::memory_order_relaxed); }
    // Clamped to 0..1; NaN counts as 0.
    void setVolume(float volume);

private:
    ApplicationMusicPlayer() = default;
    std::atomic<float> volume_{1.0f};
};

} // namespace platform
