#pragma once

#include "host/QZBindingBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DisplayLink;
}

// The core object of the scripts ("QuazelCore"; the bootstrap keeps one as
// window.quazel): logging, loading scripts, modules and fonts, opening URLs,
// asking for a line of text, device, screen and network facts, the idle
// timer, the audio session category, the timers and the animation frames.
//
// Animation-frame callbacks run from a display link of the core object's
// own, which the view's pause does not stop. Requests collect in one of two
// lists while the other one runs, and ids are positions in the collecting
// list, so they start at 1 again in every frame.
class QZBindingQuazelCore : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    static constexpr const char* kVersion = "1.5";

    QZBindingQuazelCore() = default;
    ~QZBindingQuazelCore() override;

    void initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[]) override;
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;
    void detachFromScriptObject() override;

    // "iPhone Simulator" or "iPad Simulator" on a desktop processor, else
    // the machine name.
    static std::string deviceName();

    // One animation frame: runs the callbacks requested before it.
    void displayLinkUpdate();
    bool hasDisplayLink() const { return displayLink_ != nullptr; }

    int32_t audioSession() const { return audioSession_; }
    void setAudioSession(int32_t session);

    JSValueRef _func_log(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_load(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_include(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_loadFont(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_requireModule(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_openURL(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getText(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_requestAnimationFrame(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_cancelAnimationFrame(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_setTimeout(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_setInterval(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearTimeout(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearInterval(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_performanceNow(JSContextRef context, size_t argc, const JSValueRef argv[]);

    JSValueRef _get_devicePixelRatio(JSContextRef context);
    JSValueRef _get_screenWidth(JSContextRef context);
    JSValueRef _get_screenHeight(JSContextRef context);
    JSValueRef _get_userAgent(JSContextRef context);
    JSValueRef _get_platform(JSContextRef context);
    JSValueRef _get_language(JSContextRef context);
    JSValueRef _get_appVersion(JSContextRef context);
    JSValueRef _get_orientation(JSContextRef context);
    JSValueRef _get_onLine(JSContextRef context);
    JSValueRef _get_allowSleepMode(JSContextRef context);
    void _set_allowSleepMode(JSContextRef context, JSValueRef value);
    JSValueRef _get_otherAudioPlaying(JSContextRef context);
    JSValueRef _get_audioSession(JSContextRef context);
    void _set_audioSession(JSContextRef context, JSValueRef value);

private:
    enum class AlertTag { OpenURL = 1, GetText = 2 };

    void alertAnswered(AlertTag tag, int buttonIndex, const std::string& text);
    void stopDisplayLink();
    void releaseScriptValues();
    void releaseValue(JSObjectRef value);
    double millisecondsSinceCreation() const;
    std::weak_ptr<QZBindingQuazelCore> weakSelf();

    std::optional<std::string> urlToOpen_;
    JSObjectRef getTextCallback_ = nullptr; // protected while kept
    int32_t audioSession_ = 0;
    double baseTime_ = 0;
    // Held here; the view invalidates it when it goes and the core object
    // when its script object goes. Its callback holds the core object weakly.
    std::shared_ptr<platform::DisplayLink> displayLink_;
    // Entries are protected while pending; none marks a cancelled or empty
    // request.
    std::vector<JSObjectRef> animationCallbacks_[2];
    unsigned animationCallbackBuffer_ = 0;
    bool runningDisplayLinkUpdate_ = false;
};
