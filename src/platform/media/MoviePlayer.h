#pragma once

#include "platform/media/Bitmap.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class DelayedWork;
class MoviePlayerView;

// Plays a movie file or an http(s) stream: a decoding thread of its own
// demuxes and decodes it, converts pictures to RGBA for the player's view
// and queues the sound on an OpenAL source of the current OpenAL context
// (without one the movie plays silently), at the application's music
// volume. On the real clock pictures are timed by the sound (or by the
// clock when the movie has no sound or there is no context); on the
// virtual clock pictures and the end follow that clock alone, and the sound
// plays beside it.
//
// Readiness and the end of playback are posted as notifications (the
// player is their object) on the main queue; one that is still queued when
// the player goes reaches nobody. A movie that cannot be opened, or a
// stream that brings no data for the network time-out, reports only its
// end. Under the virtual clock the main thread waits for the decoding
// thread of a file (never of a stream): preparing waits for it to open the
// movie, so the readiness (or end) it reports is on the main queue when
// prepareToPlay() returns, and pictures and the end fall due at the same
// refreshes on every run.
//
// Files on disk are read through descriptors of the player's own, opened
// without blocking and refused unless they are regular files, so that no
// named pipe or device among them can hold the decoding thread, and through
// it the main thread, which joins that thread.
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

    // A path on disk, or an http or https URL. The files a movie on disk
    // names itself (a playlist's entries and keys) are read only where they
    // lie inside localFolder, when one is given; the movie's own path is
    // the caller's to check.
    static std::shared_ptr<MoviePlayer> create(const std::string& url, const std::string& localFolder = {});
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
    // How long a stream may bring no data (connecting or reading) before it
    // fails: 30 seconds unless changed (tests). Taken when a movie opens.
    static void setNetworkTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds networkTimeout();
    // Streams over https check the server's certificate and its name against
    // the system's trusted authorities, or against those of this PEM file
    // when it is not empty (tests). Taken when a movie opens.
    static void setCertificateAuthoritiesFile(const std::string& path);
    // Makes every decoding thread stall that long once it has opened its
    // movie (or failed to), as a preempted thread would (tests; 0 turns it
    // off).
    static void setStallAfterOpenForTesting(std::chrono::milliseconds stall);

    struct Core;

private:
    MoviePlayer(std::string url, std::string localFolder);
    // Under the virtual clock: the end is looked for on the main thread at
    // every refresh while the movie plays.
    void watchForEnd();
    void stopWatchingForEnd();
    void checkForEnd();

    std::string url_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<MoviePlayerView> view_;
    std::shared_ptr<DelayedWork> endWatch_;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    ControlStyle controlStyle_ = ControlStyle::None;
};

} // namespace platform
