#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZNonRetainingProxy.h"
#include "services/audio/QZAudioSourceDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Operation;
}

class QZAudioSource;
class QZSharedOpenALManager;

// The script's audio element ("Audio"). Its sound is a file of the
// application folder, named by `src` or by the first source-element child
// whose type it can play; the file is loaded lazily on the script view's
// background queue (size test, decode or stream set-up) and handed over on
// the main queue. Files above kStreamingThreshold bytes are streamed, the
// others decoded whole.
//
// Fires "canplaythrough" then "loadedmetadata" at the end of each load and
// "ended" when a sound that does not loop plays to its end; nothing else.
class QZBindingAudio : public QZBindingEventedBase, public QZAudioSourceDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    static constexpr uint64_t kStreamingThreshold = 524288;

    enum Preload : int32_t { PreloadNone = 0, PreloadMetadata = 1, PreloadAuto = 2 };

    QZBindingAudio();
    ~QZBindingAudio() override;

    void initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[]) override;
    void prepareGarbageCollection() override;
    void detachFromScriptObject() override;

    // Native operations.
    void setSourcePath(const std::string& path);
    void load();
    static bool canPlayType(const std::string& type);
    void appendChild(JSContextRef context, JSObjectRef child);
    void insertBefore(JSContextRef context, JSObjectRef child, JSValueRef reference);
    void removeChild(JSContextRef context, JSValueRef child);
    void sourceDidFinishPlaying(QZAudioSource* source) override;

    // Native properties: the setters only store, except setPreload, which
    // loads for a value other than none.
    const std::optional<std::string>& path() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }
    int32_t preload() const { return preload_; }
    void setPreload(int32_t preload);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool ended() const { return ended_; }
    void setEnded(bool ended) { ended_ = ended; }
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume; }

    bool paused() const { return paused_; }
    bool muted() const { return muted_; }
    bool isLoading() const { return loading_; }
    bool playAfterLoad() const { return playAfterLoad_; }
    const std::shared_ptr<QZAudioSource>& source() const { return source_; }
    size_t childCount() const { return children_.size(); }

    // Script members.
    JSValueRef _func_play(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_pause(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_load(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_canPlayType(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_cloneNode(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_appendChild(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_insertBefore(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_removeChild(JSContextRef context, size_t argc, const JSValueRef argv[]);

    JSValueRef _get_src(JSContextRef context);
    void _set_src(JSContextRef context, JSValueRef value);
    JSValueRef _get_loop(JSContextRef context);
    void _set_loop(JSContextRef context, JSValueRef value);
    JSValueRef _get_volume(JSContextRef context);
    void _set_volume(JSContextRef context, JSValueRef value);
    JSValueRef _get_muted(JSContextRef context);
    void _set_muted(JSContextRef context, JSValueRef value);
    JSValueRef _get_currentTime(JSContextRef context);
    void _set_currentTime(JSContextRef context, JSValueRef value);
    JSValueRef _get_duration(JSContextRef context);
    JSValueRef _get_ended(JSContextRef context);
    JSValueRef _get_paused(JSContextRef context);
    JSValueRef _get_preload(JSContextRef context);
    void _set_preload(JSContextRef context, JSValueRef value);
    JSValueRef _get_readyState(JSContextRef context);
    JSValueRef _get_onloadedmetadata(JSContextRef context);
    void _set_onloadedmetadata(JSContextRef context, JSValueRef value);
    JSValueRef _get_oncanplaythrough(JSContextRef context);
    void _set_oncanplaythrough(JSContextRef context, JSValueRef value);
    JSValueRef _get_onended(JSContextRef context);
    void _set_onended(JSContextRef context, JSValueRef value);

    // What one load works on and hands over: written by the background job,
    // read by the completion after it.
    struct LoadTicket {
        std::string path;     // relative to the application folder
        std::string fullPath; // the file; empty when the path was refused
        std::shared_ptr<QZSharedOpenALManager> manager;
        std::shared_ptr<QZAudioSource> source;
    };
    // The background half of a load (background queue): size test, then a
    // streaming or a decoded source.
    static void backgroundLoad(LoadTicket& ticket);
    // The main-thread half.
    void endLoad(LoadTicket& ticket);

private:
    // The path of the first child whose type can play, or none.
    std::optional<std::string> pathFromChildren(JSContextRef context);
    void dropSource();
    void applyVolumeToSource();
    void releaseChildren();
    void releaseLoadProtection();

    std::optional<std::string> path_;
    int32_t preload_ = PreloadNone;
    std::shared_ptr<QZAudioSource> source_;
    bool loop_ = false;
    bool ended_ = false;
    bool paused_ = true;
    bool muted_ = false;
    bool loading_ = false;
    bool playAfterLoad_ = false;
    float volume_ = 1.0f;
    std::shared_ptr<platform::Operation> loadCallback_;
    std::vector<QZProtectedValue> children_;

    // A load asked for while another was under way: run once that one ends
    // if it turns out stale.
    bool loadAskedWhileLoading_ = false;
    bool choosingSource_ = false;
    QZProtectedValue loadProtection_; // the script object, while loading
    std::shared_ptr<QZNonRetainingProxy<QZBindingAudio>> proxy_;
};
