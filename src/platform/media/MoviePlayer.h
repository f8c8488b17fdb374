#pragma once

#include "platform/media/Bitmap.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class MoviePlayerView;

// Plays a movie file or an http(s) stream: a decoding thread of its own
// demuxes and decodes it, converts pictures to RGBA for the player's view
// and queues the sound on an OpenAL source of the current OpenAL context
// (without one the movie plays silently). Pictures are timed by the sound
// (or the platform clock when the movie has no sound or there is no
// context), at the application's music volume.
//
// Readiness and the end of playback are posted as notifications (the
// player is their object) on the main queue; one that is still queued when
// the player goes reaches nobody. A movie that cannot be opened reports
// only its end. Under the virtual clock preparing waits for the decoding
// thread to open the movie, and the readiness (or end) it reports is on the
// main queue when prepareToPlay() returns, so runs stay repeatable.
//
// Main thread only, except where noted. Destruction stops and joins the
// decoding thread before anything it uses is freed.
class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    static constexpr const char* kPreparedToPlayDidChangeNotification = "MoviePlayerIsPreparedToPlayDidChange";
    static constexpr const char* kPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinish";

    enum class ScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
    enum class ControlStyle { None, Embedded };
    enum class PlaybackState { Stopped, Playing, Paused };

    // A path on disk, or an http or https URL.
    static std::shared_ptr<MoviePlayer> create(const std::string& url);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::string& url() const { return url_; }
    const std::shared_ptr<MoviePlayerView>& view() const { return view_; }

    // Opens the movie on the decoding thread; later calls do nothing.
    void prepareToPlay();
    bool isPreparedToPlay() const;
    // Whether the movie could not be opened or decoded.
    bool failed() const;

    void play();
    void pause();
    // Stops and goes back to the start; no end notification.
    void stop();
    PlaybackState playbackState() const;

    bool repeats() const;
    void setRepeats(bool repeats);

    // Seconds; 0 until prepared.
    double duration() const;
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);

    ScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(ScalingMode mode) { scalingMode_ = mode; }
    ControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(ControlStyle style) { controlStyle_ = style; }

    // The picture for the current playback time (none before the first one
    // is decoded); older pictures are dropped.
    std::shared_ptr<const Bitmap> currentFrame();
    // The movie's picture size in pixels; 0 until known.
    int naturalWidth() const;
    int naturalHeight() const;
    // Whether the sound plays through OpenAL (tests).
    bool hasAudioOutput() const;
    // Makes every decoding thread stall that long once it has opened its
    // movie (or failed to), as a preempted thread would (tests; 0 turns it
    // off).
    static void setStallAfterOpenForTesting(std::chrono::milliseconds stall);

    struct Core;

private:
    explicit MoviePlayer(std::string url);

    std::string url_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<MoviePlayerView> view_;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    ControlStyle controlStyle_ = ControlStyle::None;
};

} // namespace platform
