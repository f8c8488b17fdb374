/*
 * Backs the script's video element with a platform movie player. Setting `src` drops any earlier
 * player, opens the shared OpenAL device once, builds a player for the location `playerLocation`
 * gives and starts preparing it. Its tap handler and two notifications reach the element only
 * through a non-retaining proxy. Readiness fires "canplaythrough" and "loadedmetadata" once in the
 * element's life. `play` lays the player's view over the script view; `pause` and the end of
 * playback take it off again.
 */
#include "services/video/QZBindingVideo.h"

#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/media/ApplicationMusicPlayer.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/net/Url.h"
#include "platform/runloop/NotificationCenter.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <iterator>

using platform::MoviePlayer;

// The proxy targets this element, and every closure handed to the player or the notification
// center captures the proxy, never `this`.
QZBindingVideo::QZBindingVideo()
    : proxy_(QZNonRetainingProxy<QZBindingVideo>::proxyWithTarget(this))
{
}

QZBindingVideo::~QZBindingVideo()
{
    // The proxy's target is cleared first, so closures still held by the player's view or the
    // center no longer name this element while the player is torn down.
    proxy_->clearTarget();
    dropPlayer();
    path_.reset();
}

void QZBindingVideo::initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    QZBindingEventedBase::initWithContext(context, argc, argv);
    // Each init puts the scaling mode back to the default, index 2, "aspect-fill".
    scalingMode_ = kDefaultScalingMode;
}

void QZBindingVideo::prepareGarbageCollection()
{
    // Only the notifications stop here; the player itself stays until the element is destroyed or
    // gets a new `src`.
    stopObservingPlayer();
    QZBindingEventedBase::prepareGarbageCollection();
}

// ---- Native operations -----------------------------------------------------

std::string QZBindingVideo::playerLocation(const std::string& path) const
{
    const platform::Url url = platform::Url::parse(path);
    // A stream's address is the player's to refuse, as every taker of an
    // address refuses one.
    if (url.hasHost() && (url.scheme() == "http" || url.scheme() == "https"))
        return path;
    // The player takes a C string: a NUL would cut the text short and name
    // another movie than the one asked for.
    if (path.find('\0') != std::string::npos) {
        // The logged form is redacted to one line, so the raw text never reaches the log.
        platform::Log::line("Video: Refused the source " + platform::Url::redactedOnOneLine(path) + ": it holds a NUL character");
        return {};
    }
    // Reached only by a URL with a host whose scheme is not http or https.
    if (url.hasHost()) {
        platform::Log::line("Video: Refused the source " + platform::Url::redactedOnOneLine(path) +
                            ": only http and https stream from a host");
        return {};
    }
    // Without a script view there is no application folder to look in, so the location is empty.
    if (!scriptView)
        return {};
    // The whole text: query and fragment stay part of the file name.
    return scriptView->pathForResourceInAppFolder(path).value_or(std::string());
}

void QZBindingVideo::setSourcePath(const std::string& path)
{
    // Dropping first also removes every observer of the old player before the new ones are added.
    dropPlayer();
    path_ = path;

    // The sound plays on the engine's OpenAL context, opened here if no
    // audio element has done so yet.
    if (!audioManager_) {
        // The manager is kept for the element's whole life, so `openDevice` runs at most once per
        // element.
        audioManager_ = QZSharedOpenALManager::instance();
        audioManager_->openDevice();
    }
    // A playlist's entries and keys follow the rule of the source itself.
    player_ = MoviePlayer::create(playerLocation(path),
                                  scriptView ? scriptView->applicationFolderPath() : std::string());
    // The player starts without controls; `play` applies the element's own control style.
    player_->setControlStyle(MoviePlayer::ControlStyle::None);
    // A copy of the shared proxy is captured below, so the closures never hold the element itself.
    auto proxy = proxy_;
    player_->view()->setTapHandler([proxy] { proxy->forward([](QZBindingVideo& video) { video.playerViewTapped(); }); });
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers are limited to this player as sender, so another player's notifications are
    // not heard.
    center.addObserver(
        this, MoviePlayer::kPreparedToPlayDidChangeNotification,
        [proxy](const platform::Notification&) {
            proxy->forward([](QZBindingVideo& video) { video.playerPreparedToPlayDidChange(); });
        },
        player_.get());
    center.addObserver(
        this, MoviePlayer::kPlaybackDidFinishNotification,
        [proxy](const platform::Notification&) {
            proxy->forward([](QZBindingVideo& video) { video.playerPlaybackDidFinish(); });
        },
        player_.get());
    // Readiness is not known here; it arrives later through the prepared-to-play notification.
    player_->prepareToPlay();
}

bool QZBindingVideo::canPlayType(const std::string& type)
{
    // A prefix test at position 0, case-sensitive: "video/mp4; codecs=avc1" matches, "video/MP4"
    // and "video/webm" do not.
    return type.rfind("video/mp4", 0) == 0;
}

void QZBindingVideo::playerPreparedToPlayDidChange()
{
    // `loaded_` is never cleared, so a second `src` on the same element fires neither event again.
    if (!player_ || !player_->isPreparedToPlay() || loaded_)
        return;
    loaded_ = true;
    triggerEvent("canplaythrough");
    triggerEvent("loadedmetadata");
}

void QZBindingVideo::playerPlaybackDidFinish()
{
    // The view comes off before "ended", so a listener that calls `play` puts it back on.
    if (player_)
        player_->view()->removeFromSuperview();
    triggerEvent("ended");
}

void QZBindingVideo::playerViewTapped()
{
    triggerEvent("click");
}

// ---- Helpers ---------------------------------------------------------------

void QZBindingVideo::stopObservingPlayer()
{
    // This removes every registration of this element with the default center, not only those for
    // the current player.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZBindingVideo::dropPlayer()
{
    // Observers go even when there is no player, so a failed earlier setup leaves none behind.
    stopObservingPlayer();
    if (!player_)
        return;
    player_->stop();
    // Clearing the handler lets go of the proxy closure the view was holding.
    player_->view()->setTapHandler(nullptr);
    player_->view()->removeFromSuperview();
    // Joins the decoding thread before the player's memory goes.
    player_.reset();
}

void QZBindingVideo::applyControlStyle()
{
    // Called by the `controls` setter as well, so the change shows on a movie that is already
    // playing.
    if (player_)
        player_->setControlStyle(showControls_ ? MoviePlayer::ControlStyle::Embedded : MoviePlayer::ControlStyle::None);
}

// ---- Script functions ------------------------------------------------------

JSValueRef QZBindingVideo::_func_play(JSContextRef, size_t, const JSValueRef[])
{
    // A second `play` while playing is ignored, so the view is not added twice.
    if (!player_ || player_->playbackState() == MoviePlayer::PlaybackState::Playing)
        return nullptr;
    // A movie that could not be opened has ended already: nothing to show.
    if (player_->failed())
        return nullptr;
    if (scriptView) {
        const auto& view = player_->view();
        // The frame is taken from the script view's bounds on every play, so a resized view is
        // followed.
        view->setFrame(scriptView->bounds());
        scriptView->addSubview(view);
    }
    // The stored index is cast straight to the player's scaling-mode enum.
    player_->setScalingMode(static_cast<MoviePlayer::ScalingMode>(scalingMode_));
    applyControlStyle();
    player_->play();
    return nullptr;
}

JSValueRef QZBindingVideo::_func_pause(JSContextRef, size_t, const JSValueRef[])
{
    if (!player_)
        return nullptr;
    player_->pause();
    // The view comes off on pause; the next `play` adds it again with a fresh frame.
    player_->view()->removeFromSuperview();
    return nullptr;
}

JSValueRef QZBindingVideo::_func_load(JSContextRef, size_t, const JSValueRef[])
{
    // Preparing again raises no events once the element has loaded.
    if (player_)
        player_->prepareToPlay();
    return nullptr;
}

JSValueRef QZBindingVideo::_func_canPlayType(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Any count of arguments but one answers "", as does a type whose string conversion fails.
    if (argc != 1)
        return stringToScriptValue(context, "");
    std::optional<std::string> type = scriptValueToString(context, argv[0]);
    return stringToScriptValue(context, type && canPlayType(*type) ? "probably" : "");
}

// ---- Properties ------------------------------------------------------------

JSValueRef QZBindingVideo::_get_src(JSContextRef context)
{
    // Gives no value until a `src` has been set; afterwards it is the text as given, not the
    // resolved location.
    return path_ ? stringToScriptValue(context, *path_) : nullptr;
}

void QZBindingVideo::_set_src(JSContextRef context, JSValueRef value)
{
    std::optional<std::string> text = scriptValueToString(context, value);
    // A value that does not convert to a string leaves the current source and player as they are.
    if (!text)
        return;
    setSourcePath(*text);
}

JSValueRef QZBindingVideo::_get_scalingMode(JSContextRef context)
{
    // Guards the index before it is used on the name table.
    if (scalingMode_ < 0 || scalingMode_ >= static_cast<int32_t>(std::size(kScalingModeNames)))
        return nullptr;
    return stringToScriptValue(context, kScalingModeNames[scalingMode_]);
}

void QZBindingVideo::_set_scalingMode(JSContextRef context, JSValueRef value)
{
    std::optional<std::string> text = scriptValueToString(context, value);
    if (!text)
        return;
    // Only an exact name is taken: "fill" sets index 3, while "Fill" or an unknown name leaves the
    // mode unchanged.
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kScalingModeNames)); ++index) {
        if (*text == kScalingModeNames[index]) {
            scalingMode_ = index;
            return;
        }
    }
}

JSValueRef QZBindingVideo::_get_controls(JSContextRef context)
{
    return JSValueMakeBoolean(context, showControls_);
}

void QZBindingVideo::_set_controls(JSContextRef context, JSValueRef value)
{
    // Any number that comes out nonzero after the checked integer conversion turns the controls
    // on.
    showControls_ = QZCheckedInteger<int64_t>(scriptValueToNumberFast(context, value)) != 0;
    applyControlStyle();
}

JSValueRef QZBindingVideo::_get_loop(JSContextRef context)
{
    // Without a player the element reports no looping.
    return JSValueMakeBoolean(context, player_ && player_->repeats());
}

void QZBindingVideo::_set_loop(JSContextRef context, JSValueRef value)
{
    // Without a player the value is lost, and each new `src` makes a new player with its own
    // repeat setting.
    if (player_)
        player_->setRepeats(JSValueToBoolean(context, value));
}

JSValueRef QZBindingVideo::_get_volume(JSContextRef context)
{
    // Volume belongs to the shared application music player, so every video element reads and sets
    // one value.
    return JSValueMakeNumber(context, platform::ApplicationMusicPlayer::shared().volume());
}

void QZBindingVideo::_set_volume(JSContextRef context, JSValueRef value)
{
    platform::ApplicationMusicPlayer::shared().setVolume(QZCheckedFloat(scriptValueToNumberFast(context, value)));
}

JSValueRef QZBindingVideo::_get_currentTime(JSContextRef context)
{
    // Reads 0 before any `src` has been set.
    return JSValueMakeNumber(context, player_ ? player_->currentPlaybackTime() : 0.0);
}

void QZBindingVideo::_set_currentTime(JSContextRef context, JSValueRef value)
{
    if (player_)
        player_->setCurrentPlaybackTime(scriptValueToNumberFast(context, value));
}

JSValueRef QZBindingVideo::_get_duration(JSContextRef context)
{
    return JSValueMakeNumber(context, player_ ? player_->duration() : 0.0);
}

JSValueRef QZBindingVideo::_get_ended(JSContextRef context)
{
    // Counts as ended when there is no player or the player is stopped.
    return JSValueMakeBoolean(context, !player_ || player_->playbackState() == MoviePlayer::PlaybackState::Stopped);
}

JSValueRef QZBindingVideo::_get_paused(JSContextRef context)
{
    // Any state but playing counts as paused, including before the first `play`.
    return JSValueMakeBoolean(context, !player_ || player_->playbackState() != MoviePlayer::PlaybackState::Playing);
}

namespace {
// The event callbacks name exactly the four events the element fires.
constexpr QZBindingMember kQZBindingVideoMembers[] = {
    QZFunction<&QZBindingVideo::_func_play>("play"),
    QZFunction<&QZBindingVideo::_func_pause>("pause"),
    QZFunction<&QZBindingVideo::_func_load>("load"),
    QZFunction<&QZBindingVideo::_func_canPlayType>("canPlayType"),
    QZProperty<&QZBindingVideo::_get_src, &QZBindingVideo::_set_src>("src"),
    QZProperty<&QZBindingVideo::_get_scalingMode, &QZBindingVideo::_set_scalingMode>("scalingMode"),
    QZProperty<&QZBindingVideo::_get_controls, &QZBindingVideo::_set_controls>("controls"),
    QZProperty<&QZBindingVideo::_get_loop, &QZBindingVideo::_set_loop>("loop"),
    QZProperty<&QZBindingVideo::_get_volume, &QZBindingVideo::_set_volume>("volume"),
    QZProperty<&QZBindingVideo::_get_currentTime, &QZBindingVideo::_set_currentTime>("currentTime"),
    QZReadOnlyProperty<&QZBindingVideo::_get_duration>("duration"),
    QZReadOnlyProperty<&QZBindingVideo::_get_ended>("ended"),
    QZReadOnlyProperty<&QZBindingVideo::_get_paused>("paused"),
    QZEventCallback<"canplaythrough">("oncanplaythrough"),
    QZEventCallback<"loadedmetadata">("onloadedmetadata"),
    QZEventCallback<"ended">("onended"),
    QZEventCallback<"click">("onclick"),
    QZConstant("nodeName", "VIDEO"),
};
} // namespace

// "Video" inherits the evented base's members, and its bindings are made through `QZMakeBinding`.
const QZBindingClassInfo QZBindingVideo::classInfo = {"Video", &QZBindingEventedBase::classInfo, kQZBindingVideoMembers,
                                                      &QZMakeBinding<QZBindingVideo>};
