/*
 * Implements the scripts' core object: functions and properties backed by platform services, alert
 * prompts whose answers come back later, and animation frames driven by a display link of its own.
 * State that outlives a call is held in protected script values: the pending URL, one text
 * callback and two animation lists, all of them released by releaseScriptValues on detach and
 * destruction. Platform callbacks reach the object only through a weak pointer and do nothing once
 * it is gone. Requests collect in one animation list while displayLinkUpdate runs the other, and
 * the link is made on the first request and stopped once a frame leaves nothing pending.
 */
#include "host/QZBindingQuazelCore.h"

#include "canvas/text/QZFont.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"
#include "host/QZTextFile.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/media/AudioSession.h"
#include "platform/runloop/Clock.h"
#include "platform/system/Device.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/ui/IdleTimer.h"
#include "platform/Log.h"
#include "platform/system/PreferredLanguages.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/system/URLOpener.h"

#include <algorithm>
#include <utility>

namespace {

// The index is the audio session number and picks both the name and the category, so these two
// tables must keep the same order and length; setAudioSession and _get_audioSession accept only 0
// to 2 for this reason.
const char* const kAudioSessionNames[] = {"ambient", "solo-ambient", "playback"};
constexpr platform::AudioSession::Category kAudioSessionCategories[] = {
    platform::AudioSession::Category::Ambient,
    platform::AudioSession::Category::SoloAmbient,
    platform::AudioSession::Category::Playback,
};

// The hardware model is read into a zeroed 32-byte buffer: at most 31 bytes.
constexpr size_t kMachineNameLimit = 31;

// A value that converts to no object (undefined, null) is kept as none and
// never protected.
JSObjectRef protectedObject(JSContextRef context, JSValueRef value)
{
    // A missing value also yields none. Without this check, undefined and null would reach
    // JSValueToObject, which is not asked to report an error here.
    if (!value || JSValueIsUndefined(context, value) || JSValueIsNull(context, value))
        return nullptr;
    // A value that does not convert also yields none and is never protected, so a caller can
    // always hand the result to unprotectScriptValue.
    JSObjectRef object = JSValueToObject(context, value, nullptr);
    if (object)
        JSValueProtect(context, object);
    return object;
}

} // namespace

QZBindingQuazelCore::~QZBindingQuazelCore()
{
    // Stopping the link before the values go means no display link can still reach lists that are
    // being emptied.
    stopDisplayLink();
    releaseScriptValues();
}

void QZBindingQuazelCore::initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // The clock base is taken here, so performanceNow and frame times count from initialisation;
    // both lists start empty and the collecting one is index 0.
    QZBindingBase::initWithContext(context, argc, argv);
    baseTime_ = platform::Clock::now();
    animationCallbackBuffer_ = 0;
    animationCallbacks_[0].clear();
    animationCallbacks_[1].clear();
}

void QZBindingQuazelCore::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    // Alert answers report to it on their own time.
    watchScriptObject();
}

void QZBindingQuazelCore::prepareGarbageCollection()
{
    // The link goes before the base class prepares collection, so no frame runs callbacks for a
    // script object that is going away.
    stopDisplayLink();
    QZBindingBase::prepareGarbageCollection();
}

void QZBindingQuazelCore::detachFromScriptObject()
{
    releaseScriptValues();
    QZBindingBase::detachFromScriptObject();
}

void QZBindingQuazelCore::stopDisplayLink()
{
    if (displayLink_)
        displayLink_->invalidate();
    displayLink_.reset();
}

void QZBindingQuazelCore::releaseScriptValues()
{
    JSContextRef context = scriptContext();
    urlToOpen_.reset();
    // Each value is swapped for none before it is unprotected, so a second call, from the
    // destructor after a detach, finds nothing left to unprotect again.
    unprotectScriptValue(context, std::exchange(getTextCallback_, nullptr));
    for (auto& list : animationCallbacks_) {
        for (JSObjectRef& callback : list)
            unprotectScriptValue(context, std::exchange(callback, nullptr));
        list.clear();
    }
}

void QZBindingQuazelCore::releaseValue(JSObjectRef value)
{
    unprotectScriptValue(scriptContext(), value);
}

std::weak_ptr<QZBindingQuazelCore> QZBindingQuazelCore::weakSelf()
{
    // This assumes the binding is owned by a shared_ptr; shared_from_this fails on a binding that
    // is not.
    return std::static_pointer_cast<QZBindingQuazelCore>(shared_from_this());
}

double QZBindingQuazelCore::millisecondsSinceCreation() const
{
    // The clock difference is scaled by 1000, so a difference of 0.25 gives 250.
    return (platform::Clock::now() - baseTime_) * 1000;
}

std::string QZBindingQuazelCore::deviceName()
{
    const platform::Device& device = platform::Device::current();
    const std::string& machine = device.machine();
    // Only these two machine names count as a simulator; the idiom then chooses between the iPad
    // and iPhone labels.
    if (machine == "i386" || machine == "x86_64") {
        bool pad = device.userInterfaceIdiom() == platform::Device::Idiom::Pad;
        return std::string(pad ? "iPad" : "iPhone") + " Simulator";
    }
    return machine;
}

void QZBindingQuazelCore::setAudioSession(int32_t session)
{
    // Values outside 0 to 2 are ignored and leave both the stored number and the platform category
    // as they were.
    if (session < 0 || session > 2)
        return;
    audioSession_ = session;
    platform::AudioSession::shared().setCategory(kAudioSessionCategories[session]);
}

// ---- Logging and loading ---------------------------------------------------

JSValueRef QZBindingQuazelCore::_func_log(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // A first argument that gives no string is logged as "(null)", and any further arguments are
    // ignored.
    platform::Log::line("JS " + scriptValueToString(context, argv[0]).value_or("(null)"));
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_load(JSContextRef, size_t argc, const JSValueRef[])
{
    if (argc < 1)
        return nullptr;
    // No application delegate of this system loads view controllers by path.
    platform::Log::line("Error: Current UIApplicationDelegate does not support loadViewControllerWithScriptAtPath.");
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_include(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1 || !scriptView)
        return nullptr;
    std::optional<std::string> path = scriptValueToString(context, argv[0]);
    if (!path)
        return JSValueMakeBoolean(context, false);
    // loadScriptAtPath, with its outcome: whether the file was read and ran
    // without throwing (the bootstrap's script elements tell load from error
    // by it).
    // A file outside the application folder reads as a missing one.
    const std::optional<std::string> fullPath = scriptView->pathForResourceInAppFolder(*path);
    // When the path lies outside the folder, no text is passed, and evaluateScript returns none,
    // so the script sees false.
    JSValueRef result =
        scriptView->evaluateScript(fullPath ? QZTextFile::readUTF8(*fullPath) : std::nullopt, *path);
    return JSValueMakeBoolean(context, result != nullptr);
}

JSValueRef QZBindingQuazelCore::_func_loadFont(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1 || !scriptView)
        return nullptr;
    std::optional<std::string> path = scriptValueToString(context, argv[0]);
    if (!path)
        return nullptr;
    // A file outside the application folder reads as a missing one.
    const std::optional<std::string> fullPath = scriptView->pathForResourceInAppFolder(*path);
    // A path outside the folder reaches the font loader as an empty string.
    QZFont::loadFontAtPath(fullPath.value_or(std::string()));
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_requireModule(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 3 || !scriptView)
        return nullptr;
    std::optional<std::string> moduleId = scriptValueToString(context, argv[0]);
    if (!moduleId)
        return nullptr;
    // The view only passes module and exports on as the module function's
    // arguments, so values of any kind go through unchanged.
    return scriptView->loadModuleWithId(*moduleId, const_cast<JSObjectRef>(argv[1]), const_cast<JSObjectRef>(argv[2]));
}

// ---- Alerts ------------------------------------------------------------------

JSValueRef QZBindingQuazelCore::_func_openURL(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    std::optional<std::string> url = scriptValueToString(context, argv[0]);
    if (!url)
        return nullptr;
    // With one argument, or with three or more, the URL opens at once. Only exactly two arguments
    // ask first, and then the second argument becomes the message.
    if (argc != 2) {
        platform::URLOpener::shared().open(*url);
        return nullptr;
    }
    // The pending URL has a single slot: a second prompt made before the first is answered
    // replaces it, and the first answer then takes the replacement.
    urlToOpen_ = std::move(*url);
    platform::AlertPresenter::Alert alert;
    alert.title = "Open Browser?";
    alert.message = scriptValueToString(context, argv[1]).value_or("");
    alert.buttons = {"Cancel", "Ok"};
    auto weak = weakSelf();
    // The answer holds the core object weakly, so an answer that comes after the object is gone is
    // dropped.
    platform::AlertPresenter::shared().show(std::move(alert), [weak](const platform::AlertPresenter::Answer& answer) {
        if (auto self = weak.lock())
            self->alertAnswered(AlertTag::OpenURL, answer.buttonIndex, answer.text);
    });
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_getText(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    // The previous callback is released before the new one is stored, so at most one text prompt's
    // callback is kept. A third argument that is not an object leaves none, and the answer then
    // calls nothing.
    releaseValue(std::exchange(getTextCallback_, nullptr));
    getTextCallback_ = protectedObject(context, argv[2]);

    platform::AlertPresenter::Alert alert;
    alert.title = scriptValueToString(context, argv[0]).value_or("");
    alert.message = scriptValueToString(context, argv[1]).value_or("");
    alert.buttons = {"Cancel", "Ok"};
    alert.textInput = true;
    auto weak = weakSelf();
    platform::AlertPresenter::shared().show(std::move(alert), [weak](const platform::AlertPresenter::Answer& answer) {
        if (auto self = weak.lock())
            self->alertAnswered(AlertTag::GetText, answer.buttonIndex, answer.text);
    });
    return nullptr;
}

void QZBindingQuazelCore::alertAnswered(AlertTag tag, int buttonIndex, const std::string& text)
{
    // Index 1 is "Ok" because the buttons are always listed as Cancel then Ok.
    constexpr int kOkButton = 1;
    if (tag == AlertTag::OpenURL) {
        // The URL is taken out on every answer, so Cancel also clears it and a URL is opened no
        // more than once.
        std::optional<std::string> url = std::exchange(urlToOpen_, std::nullopt);
        if (buttonIndex == kOkButton && url)
            platform::URLOpener::shared().open(*url);
        return;
    }

    // Taken out before the call: the callback may ask for text again, which
    // stores a new callback that must survive this answer.
    JSObjectRef callback = std::exchange(getTextCallback_, nullptr);
    if (!callback)
        return;
    JSContextRef context = scriptContext();
    // Making the text may finalize a core object the collector has judged
    // dead: such a one hears nothing.
    QZScriptDeliveryScope delivery(*this);
    if (delivery.context()) {
        // Cancel gives the callback an empty string, not the typed text.
        JSValueRef argument = stringToScriptValue(context, buttonIndex == kOkButton ? text : std::string());
        scriptView->invokeCallback(callback, nullptr, 1, &argument);
    }
    // The callback is unprotected even when delivery is skipped, so it is never kept past its
    // answer.
    unprotectScriptValue(context, callback);
}

// ---- Animation frames ----------------------------------------------------------

JSValueRef QZBindingQuazelCore::_func_requestAnimationFrame(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1 || !scriptView)
        return nullptr;
    // The link is made on demand and added to the run loop only once; displayLinkUpdate stops it
    // again when a frame leaves nothing pending.
    if (!displayLink_) {
        auto weak = weakSelf();
        displayLink_ = scriptView->makeDisplayLink([weak] {
            if (auto self = weak.lock())
                self->displayLinkUpdate();
        });
        displayLink_->addToRunLoop();
    }
    std::vector<JSObjectRef>& collecting = animationCallbacks_[animationCallbackBuffer_];
    // Every request takes a slot, even a value that gives no object, so ids stay equal to
    // positions. Three requests give ids 1, 2 and 3.
    collecting.push_back(protectedObject(context, argv[0]));
    return JSValueMakeNumber(context, static_cast<double>(collecting.size()));
}

JSValueRef QZBindingQuazelCore::_func_cancelAnimationFrame(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // While an update runs, ids name the callbacks of that update.
    unsigned buffer = runningDisplayLinkUpdate_ ? animationCallbackBuffer_ ^ 1u : animationCallbackBuffer_;
    std::vector<JSObjectRef>& list = animationCallbacks_[buffer];
    int64_t id = QZCheckedInteger<int64_t>(scriptValueToNumberFast(context, argv[0]));
    // Ids below 1 or past the list end are ignored. With three requests, ids 0 and 4 do nothing.
    if (id < 1 || static_cast<uint64_t>(id - 1) >= list.size())
        return nullptr;
    // The slot is set to none rather than erased, so later ids keep their positions; cancelling id
    // 2 leaves id 3 at index 2.
    releaseValue(std::exchange(list[static_cast<size_t>(id - 1)], nullptr));
    return nullptr;
}

void QZBindingQuazelCore::displayLinkUpdate()
{
    JSContextRef context = scriptContext();
    if (!context)
        return;
    // The core object must stay while its callbacks run, even when one of
    // them lets the script object go.
    std::shared_ptr<QZBindingBase> keepAlive = shared_from_this();
    runningDisplayLinkUpdate_ = true;
    std::vector<JSObjectRef>& running = animationCallbacks_[animationCallbackBuffer_];
    // The flip comes before any callback runs, so requests made inside a callback go to the other
    // list and run in the next frame.
    animationCallbackBuffer_ ^= 1u;

    // The time is taken once, so every callback of one frame gets the same value.
    JSValueRef time = JSValueMakeNumber(context, millisecondsSinceCreation());
    // The count is fixed first, so the loop covers only callbacks requested before this frame.
    const size_t count = running.size();
    // The list empties under the loop when the script object is collected
    // during a callback.
    for (size_t i = 0; i < count && i < running.size(); ++i) {
        // No longer pending once taken: cancelling it now does nothing.
        JSObjectRef callback = std::exchange(running[i], nullptr);
        if (!callback)
            continue;
        // Entries that are not functions are skipped but still unprotected below.
        if (scriptView && JSObjectIsFunction(context, callback))
            scriptView->invokeCallback(callback, nullptr, 1, &time);
        unprotectScriptValue(context, callback);
    }
    running.clear();

    // If no callback asked for another frame, the link stops until the next request.
    if (animationCallbacks_[animationCallbackBuffer_].empty())
        stopDisplayLink();
    runningDisplayLinkUpdate_ = false;
}

// ---- Timers ------------------------------------------------------------------

JSValueRef QZBindingQuazelCore::_func_setTimeout(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Timers belong to the view; without a view, the call returns none.
    return scriptView ? scriptView->createTimer(context, argc, argv, false) : nullptr;
}

JSValueRef QZBindingQuazelCore::_func_setInterval(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    return scriptView ? scriptView->createTimer(context, argc, argv, true) : nullptr;
}

JSValueRef QZBindingQuazelCore::_func_clearTimeout(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Both clear functions call the same deleteTimer, so either one clears a timer made by
    // setTimeout or by setInterval.
    if (scriptView)
        scriptView->deleteTimer(context, argc, argv);
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_clearInterval(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (scriptView)
        scriptView->deleteTimer(context, argc, argv);
    return nullptr;
}

JSValueRef QZBindingQuazelCore::_func_performanceNow(JSContextRef context, size_t, const JSValueRef[])
{
    return JSValueMakeNumber(context, millisecondsSinceCreation());
}

// ---- Device, screen and network ------------------------------------------------

JSValueRef QZBindingQuazelCore::_get_devicePixelRatio(JSContextRef context)
{
    return JSValueMakeNumber(context, platform::Screen::main().scale());
}

JSValueRef QZBindingQuazelCore::_get_screenWidth(JSContextRef context)
{
    // Without a view, the width and height read as 0.
    return JSValueMakeNumber(context, scriptView ? scriptView->bounds().width : 0);
}

JSValueRef QZBindingQuazelCore::_get_screenHeight(JSContextRef context)
{
    return JSValueMakeNumber(context, scriptView ? scriptView->bounds().height : 0);
}

JSValueRef QZBindingQuazelCore::_get_userAgent(JSContextRef context)
{
    // The string has the form "Quazel/1.5 (<deviceName>; OS <systemVersion>)".
    std::string agent = std::string("Quazel/") + kVersion + " (" + deviceName() + "; OS " +
                        platform::Device::current().systemVersion() + ")";
    return stringToScriptValue(context, agent);
}

JSValueRef QZBindingQuazelCore::_get_platform(JSContextRef context)
{
    std::string machine = platform::Device::current().machine();
    // The name is first cut to the 31 bytes the buffer can hold.
    if (machine.size() > kMachineNameLimit)
        machine.resize(kMachineNameLimit);
    // The buffer is read as a C string: it ends at the first zero byte.
    machine.resize(std::min(machine.size(), machine.find('\0')));
    return stringToScriptValue(context, machine);
}

JSValueRef QZBindingQuazelCore::_get_language(JSContextRef context)
{
    return stringToScriptValue(context, platform::PreferredLanguages::current().front());
}

JSValueRef QZBindingQuazelCore::_get_appVersion(JSContextRef context)
{
    return stringToScriptValue(context, kVersion);
}

JSValueRef QZBindingQuazelCore::_get_orientation(JSContextRef context)
{
    int degrees = 0;
    // Portrait and any orientation not listed read as 0 degrees.
    switch (platform::StatusBar::shared().orientation()) {
    case platform::StatusBar::PortraitUpsideDown:
        degrees = 180;
        break;
    case platform::StatusBar::LandscapeRight:
        degrees = 90;
        break;
    case platform::StatusBar::LandscapeLeft:
        degrees = -90;
        break;
    default:
        degrees = 0;
        break;
    }
    return JSValueMakeNumber(context, degrees);
}

JSValueRef QZBindingQuazelCore::_get_onLine(JSContextRef context)
{
    using Flag = platform::Reachability::Flag;
    std::optional<uint32_t> flags = platform::Reachability::flagsForInternet();
    // When the flags cannot be read, they count as 0, which is offline.
    uint32_t value = flags.value_or(0);
    // Reachable without a connection to make first, or a connection made on
    // demand by traffic without the user's help.
    constexpr uint32_t reachableMask = Flag::Reachable | Flag::ConnectionRequired;
    constexpr uint32_t onDemandMask = Flag::ConnectionOnTraffic | Flag::InterventionRequired | Flag::ConnectionOnDemand;
    // The first test needs Reachable set and ConnectionRequired clear. The second needs
    // ConnectionOnTraffic and ConnectionOnDemand set with InterventionRequired clear, so Reachable
    // with ConnectionRequired alone reads as offline.
    bool online = (value & reachableMask) == Flag::Reachable ||
                  (value & onDemandMask) == (Flag::ConnectionOnTraffic | Flag::ConnectionOnDemand);
    return JSValueMakeBoolean(context, online);
}

JSValueRef QZBindingQuazelCore::_get_allowSleepMode(JSContextRef context)
{
    // Sleep mode is allowed exactly when the idle timer is not disabled, so the setter stores the
    // inverse of the script's truth value.
    return JSValueMakeBoolean(context, !platform::IdleTimer::shared().isDisabled());
}

void QZBindingQuazelCore::_set_allowSleepMode(JSContextRef context, JSValueRef value)
{
    platform::IdleTimer::shared().setDisabled(!JSValueToBoolean(context, value));
}

JSValueRef QZBindingQuazelCore::_get_otherAudioPlaying(JSContextRef context)
{
    return JSValueMakeBoolean(context, platform::AudioSession::shared().isOtherAudioPlaying());
}

JSValueRef QZBindingQuazelCore::_get_audioSession(JSContextRef context)
{
    // A stored number outside the table range reads as session 0.
    int32_t session = audioSession_ >= 0 && audioSession_ <= 2 ? audioSession_ : 0;
    return stringToScriptValue(context, kAudioSessionNames[session]);
}

void QZBindingQuazelCore::_set_audioSession(JSContextRef context, JSValueRef value)
{
    std::optional<std::string> name = scriptValueToString(context, value);
    if (!name)
        return;
    // Only an exact name from the table changes the session; any other string, or a value that
    // gives no string, is ignored.
    for (int32_t session = 0; session < 3; ++session) {
        if (*name == kAudioSessionNames[session]) {
            setAudioSession(session);
            return;
        }
    }
}

namespace {
// Only allowSleepMode and audioSession have setters; every other property here is read-only.
constexpr QZBindingMember kQZBindingQuazelCoreMembers[] = {
    QZFunction<&QZBindingQuazelCore::_func_log>("log"),
    QZFunction<&QZBindingQuazelCore::_func_load>("load"),
    QZFunction<&QZBindingQuazelCore::_func_include>("include"),
    QZFunction<&QZBindingQuazelCore::_func_loadFont>("loadFont"),
    QZFunction<&QZBindingQuazelCore::_func_requireModule>("requireModule"),
    QZFunction<&QZBindingQuazelCore::_func_openURL>("openURL"),
    QZFunction<&QZBindingQuazelCore::_func_getText>("getText"),
    QZFunction<&QZBindingQuazelCore::_func_requestAnimationFrame>("requestAnimationFrame"),
    QZFunction<&QZBindingQuazelCore::_func_cancelAnimationFrame>("cancelAnimationFrame"),
    QZFunction<&QZBindingQuazelCore::_func_setTimeout>("setTimeout"),
    QZFunction<&QZBindingQuazelCore::_func_setInterval>("setInterval"),
    QZFunction<&QZBindingQuazelCore::_func_clearTimeout>("clearTimeout"),
    QZFunction<&QZBindingQuazelCore::_func_clearInterval>("clearInterval"),
    QZFunction<&QZBindingQuazelCore::_func_performanceNow>("performanceNow"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_devicePixelRatio>("devicePixelRatio"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_screenWidth>("screenWidth"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_screenHeight>("screenHeight"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_userAgent>("userAgent"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_platform>("platform"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_language>("language"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_appVersion>("appVersion"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_orientation>("orientation"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_onLine>("onLine"),
    QZProperty<&QZBindingQuazelCore::_get_allowSleepMode, &QZBindingQuazelCore::_set_allowSleepMode>("allowSleepMode"),
    QZReadOnlyProperty<&QZBindingQuazelCore::_get_otherAudioPlaying>("otherAudioPlaying"),
    QZProperty<&QZBindingQuazelCore::_get_audioSession, &QZBindingQuazelCore::_set_audioSession>("audioSession"),
};
} // namespace

// The class is registered under the script name QuazelCore with QZBindingBase as its parent, and
// instances are made by QZMakeBinding.
const QZBindingClassInfo QZBindingQuazelCore::classInfo = {"QuazelCore", &QZBindingBase::classInfo, kQZBindingQuazelCoreMembers,
                                                           &QZMakeBinding<QZBindingQuazelCore>};
