#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZNonRetainingProxy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class MoviePlayer;
}

class QZSharedOpenALManager;

// The script's video element ("Video"): a movie player shown full size over
// the script view while it plays. `src` names a file of the application
// folder, or a URL with a host to stream from. Fires "canplaythrough" then
// "loadedmetadata" when the first movie of the element's life is ready,
// "ended" when a movie ends (or cannot be played at all) and "click" for a
// tap on the movie.
class QZBindingVideo : public QZBindingEventedBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // Scaling-mode table, by index.
    static constexpr const char* kScalingModeNames[] = {"none", "aspect-fit", "aspect-fill", "fill"};
    static constexpr int32_t kDefaultScalingMode = 2;

    QZBindingVideo();
    ~QZBindingVideo() override;

    void initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[]) override;
    void prepareGarbageCollection() override;

    // Native operations.
    void setSourcePath(const std::string& path);
    // The location the player opens for a `src` text: an http or https URL
    // (scheme in any case) as it stands, else the file of that path inside
    // the application folder. Empty, after a log line, for a text that may
    // name neither (a NUL, another scheme with a host, a path leading out of
    // the folder): such a movie fails like a missing file.
    std::string playerLocation(const std::string& path) const;
    static bool canPlayType(const std::string& type);
    void playerPreparedToPlayDidChange();
    void playerPlaybackDidFinish();
    void playerViewTapped();

    const std::optional<std::string>& path() const { return path_; }
    bool loaded() const { return loaded_; }
    bool showControls() const { return showControls_; }
    int32_t scalingMode() const { return scalingMode_; }
    const std::shared_ptr<platform::MoviePlayer>& player() const { return player_; }

    // Script members.
    JSValueRef _func_play(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_pause(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_load(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_canPlayType(JSContextRef context, size_t argc, const JSValueRef argv[]);

    JSValueRef _get_src(JSContextRef context);
    void _set_src(JSContextRef context, JSValueRef value);
    JSValueRef _get_scalingMode(JSContextRef context);
    void _set_scalingMode(JSContextRef context, JSValueRef value);
    JSValueRef _get_controls(JSContextRef context);
    void _set_controls(JSContextRef context, JSValueRef value);
    JSValueRef _get_loop(JSContextRef context);
    void _set_loop(JSContextRef context, JSValueRef value);
    JSValueRef _get_volume(JSContextRef context);
    void _set_volume(JSContextRef context, JSValueRef value);
    JSValueRef _get_currentTime(JSContextRef context);
    void _set_currentTime(JSContextRef context, JSValueRef value);
    JSValueRef _get_duration(JSContextRef context);
    JSValueRef _get_ended(JSContextRef context);
    JSValueRef _get_paused(JSContextRef context);

private:
    void stopObservingPlayer();
    void dropPlayer();
    void applyControlStyle();

    std::optional<std::string> path_;
    bool loaded_ = false;
    bool showControls_ = false;
    int32_t scalingMode_ = kDefaultScalingMode;
    // Keeps the OpenAL device open while a player may play on it; declared
    // before the player so that it goes after the player's thread.
    std::shared_ptr<QZSharedOpenALManager> audioManager_;
    std::shared_ptr<platform::MoviePlayer> player_;
    std::shared_ptr<QZNonRetainingProxy<QZBindingVideo>> proxy_;
};
