/*
 * Binds the script's audio element to native sound sources: script calls and property accesses
 * arrive through the member table at the end and land in the native operations. A load is split in
 * two. load() snapshots what it needs into a LoadTicket, runs backgroundLoad on the script view's
 * background queue, then runs endLoad on the main queue through the non-retaining proxy. endLoad
 * either adopts the new source or, when the path changed meanwhile, throws it away and may start
 * another load. Child source elements are kept protected in children_ and are walked over a
 * snapshot, because their getters and conversions can run script that changes the list.
 */
#include "services/audio/QZBindingAudio.h"

#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZProtectedSnapshot.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "services/audio/QZAudioSource.h"
#include "services/audio/QZAudioSourceAVAudio.h"
#include "services/audio/QZAudioSourceOpenAL.h"
#include "services/audio/QZSharedOpenALManager.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

namespace {

// Indexed by the Preload values 0 to 2, so the getter and setter of preload convert by position.
constexpr const char* kPreloadNames[] = {"none", "metadata", "auto"};

// Matched as prefixes, so a type with parameters such as "audio/mpeg; codecs=mp3" still counts as
// playable.
constexpr const char* kPlayableTypePrefixes[] = {"audio/x-caf", "audio/mpeg", "audio/mp4", "audio/wav"};

// Reading the property can run a script getter. A thrown exception or a missing value gives none,
// and so does a value that does not convert to text.
std::optional<std::string> propertyText(JSContextRef context, JSObjectRef object, const char* name)
{
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, object, QZJSString(name), &exception);
    if (exception || !value)
        return std::nullopt;
    return scriptValueToString(context, value);
}

// NaN and negatives give 0, values above 1 give 1. For example, 1.5 becomes 1.0 and -0.2 becomes
// 0.0.
float clampedVolume(double value)
{
    if (std::isnan(value) || value < 0)
        return 0.0f;
    if (value > 1)
        return 1.0f;
    return static_cast<float>(value);
}

} // namespace

// The load completion captures this proxy instead of the element itself, and the destructor and
// detach clear its target.
QZBindingAudio::QZBindingAudio()
    : proxy_(QZNonRetainingProxy<QZBindingAudio>::proxyWithTarget(this))
{
}

// Cancels the pending completion first and clears the proxy next, so that no endLoad is forwarded
// to an element being destroyed.
QZBindingAudio::~QZBindingAudio()
{
    if (loadCallback_)
        loadCallback_->cancel();
    loadCallback_.reset();
    proxy_->clearTarget();
    dropSource();
    path_.reset();
    releaseChildren();
}

// With the default preload of none, a path given as the first argument is only stored, so nothing
// loads until play, load or a preload change.
void QZBindingAudio::initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    QZBindingEventedBase::initWithContext(context, argc, argv);
    volume_ = 1.0f;
    paused_ = true;
    preload_ = PreloadNone;
    if (argc >= 1) {
        if (auto text = scriptValueToString(context, argv[0]))
            setSourcePath(*text);
    }
}

// A completion still waiting on the main queue is cancelled, so no finished load is handed to an
// element being collected.
void QZBindingAudio::prepareGarbageCollection()
{
    if (loadCallback_)
        loadCallback_->cancel();
    loadCallback_.reset();
    QZBindingEventedBase::prepareGarbageCollection();
}

void QZBindingAudio::detachFromScriptObject()
{
    proxy_->clearTarget();
    releaseChildren();
    // The script object is going: a protected one only with its context,
    // when there is nothing left to unprotect.
    releaseLoadProtection();
    QZBindingEventedBase::detachFromScriptObject();
}

// ---- Native operations -----------------------------------------------------

void QZBindingAudio::setSourcePath(const std::string& path)
{
    // Setting the same path again keeps the current source. Any other path drops it, clearing the
    // delegate so that the old sound's end no longer reaches this element.
    if (path_ && *path_ == path)
        return;
    dropSource();
    path_ = path;
    if (preload_ != PreloadNone)
        load();
}

void QZBindingAudio::setPreload(int32_t preload)
{
    // Stores the value first, so that load() and a later endLoad see it. Metadata and auto both
    // load at once.
    preload_ = preload;
    if (preload != PreloadNone)
        load();
}

bool QZBindingAudio::canPlayType(const std::string& type)
{
    // rfind at position 0 is a starts-with test. For example, "audio/wav" matches "audio/wave",
    // while "video/mp4" matches nothing.
    return std::any_of(std::begin(kPlayableTypePrefixes), std::end(kPlayableTypePrefixes),
                       [&](const char* prefix) { return type.rfind(prefix, 0) == 0; });
}

void QZBindingAudio::load()
{
    // The guards run in order: already loaded, nothing to load, another load under way (remembered
    // for endLoad), a child walk in progress, and no script object or queues to work with.
    if (source_)
        return;
    if (!path_ && children_.empty())
        return;
    if (loading_) {
        loadAskedWhileLoading_ = true;
        return;
    }
    // A child's getter that calls load() while the children are walked.
    if (choosingSource_)
        return;
    if (!scriptView || !jsObject)
        return;
    JSContextRef context = scriptView->jsGlobalContext();
    if (!context || !scriptView->backgroundQueue())
        return;

    if (!path_) {
        std::optional<std::string> chosen = pathFromChildren(context);
        // Nothing playable yet: a later load, after another child arrives,
        // may succeed.
        if (!chosen)
            return;
        // The walk ran script, which may have set src or loaded meanwhile.
        if (!path_)
            path_ = std::move(chosen);
        // Re-checked because the child walk may have started a load, ended one, or detached the
        // element.
        if (source_ || loading_ || !scriptView || !jsObject)
            return;
    }

    loading_ = true;
    // Keeps the script object alive until endLoad releases it, even if script drops every
    // reference while the file loads.
    loadProtection_ = QZProtectedValue(context, jsObject);

    // The job gets everything it needs now: it reads no field of the
    // element, which the main thread may change meanwhile.
    auto ticket = std::make_shared<LoadTicket>();
    ticket->path = *path_;
    // A file outside the application folder reads as a missing one.
    ticket->fullPath = scriptView->pathForResourceInAppFolder(*path_).value_or(std::string());
    ticket->manager = QZSharedOpenALManager::instance();

    auto job = platform::Operation::create([ticket] { backgroundLoad(*ticket); });
    auto proxy = proxy_;
    loadCallback_ = platform::Operation::create([proxy, ticket] {
        proxy->forward([&ticket](QZBindingAudio& audio) { audio.endLoad(*ticket); });
    });
    // The completion waits on the main queue for the job, so that nothing
    // but the job itself runs on the background queue.
    loadCallback_->addDependency(job);
    // Queuing the completion before the job is harmless, because the dependency is already set.
    scriptView->addMainQueueOperation(loadCallback_);
    scriptView->backgroundQueue()->addOperation(job);
}

void QZBindingAudio::backgroundLoad(LoadTicket& ticket)
{
    std::error_code error;
    // A missing or unreadable file, including the empty path given for a refused one, gives an
    // error and counts as size 0. It then goes down the decoded branch.
    uintmax_t size = std::filesystem::file_size(ticket.fullPath, error);
    if (error)
        size = 0;
    // Strictly greater. For example, 600000 bytes is streamed, while exactly 524288 bytes is
    // decoded whole.
    if (size > kStreamingThreshold) {
        platform::Log::line("Loading Sound(AVAudio): " + platform::Url::redactedOnOneLine(ticket.path));
        ticket.source = QZAudioSourceAVAudio::create(ticket.fullPath, ticket.manager);
    } else {
        platform::Log::line("Loading Sound(OpenAL): " + platform::Url::redactedOnOneLine(ticket.path));
        ticket.source = std::make_shared<QZAudioSourceOpenAL>(ticket.fullPath, ticket.manager);
    }
    // Only the script view holds the manager; a completion that waits
    // (or is cancelled) must not keep it.
    ticket.manager.reset();
}

void QZBindingAudio::endLoad(LoadTicket& ticket)
{
    // Clears the load state before anything else, so that a load() called from here or from an
    // event listener below is not turned away as still loading.
    loadCallback_.reset();
    loading_ = false;
    // This load's protection ends with this call. A load started from here
    // (the successor of a stale one, a listener's new src) takes its own
    // while this one still holds the script object.
    QZProtectedValue finishing = std::move(loadProtection_);
    std::shared_ptr<QZAudioSource> made = std::move(ticket.source);
    bool askedAgain = loadAskedWhileLoading_;
    loadAskedWhileLoading_ = false;

    // A result is stale when the element has no path now, has another path, already got a source,
    // or the job made nothing.
    if (!path_ || *path_ != ticket.path || source_ || !made) {
        // The path changed while its file was loading: that sound is not
        // this element's any more. Load the new one if it was asked for.
        made.reset();
        // A new load runs only if one was asked for during this load, if preload wants one, or if
        // play is waiting. The successor takes its own protection before this one is released.
        if (askedAgain || preload_ != PreloadNone || playAfterLoad_)
            load();
        finishing.release(scriptContext());
        return;
    }

    source_ = std::move(made);
    std::shared_ptr<QZBindingAudio> self = std::static_pointer_cast<QZBindingAudio>(shared_from_this());
    // The delegate is held weakly, so that the source does not keep the element alive.
    source_->setDelegate(std::weak_ptr<QZAudioSourceDelegate>(self));
    source_->setLooping(loop_);
    // The loop flag and the volume set while loading are applied here. Muted is applied as volume
    // 0.
    applyVolumeToSource();
    if (playAfterLoad_) {
        source_->play();
        paused_ = false;
        ended_ = false;
    }
    // Listeners run while this load's protection is still held, and they may call load() or change
    // src.
    triggerEvent("canplaythrough");
    triggerEvent("loadedmetadata");
    finishing.release(scriptContext());
}

void QZBindingAudio::sourceDidFinishPlaying(QZAudioSource* source)
{
    // Ignores finishes from any source other than the current one, such as a source already
    // dropped by a path change.
    if (!source || source != source_.get())
        return;
    ended_ = true;
    triggerEvent("ended");
}

void QZBindingAudio::appendChild(JSContextRef context, JSObjectRef child)
{
    if (!child)
        return;
    // The child is kept protected so that the collector keeps it while it is listed.
    children_.emplace_back(context, child);
}

void QZBindingAudio::insertBefore(JSContextRef context, JSObjectRef child, JSValueRef reference)
{
    if (!child)
        return;
    JSValueRef exception = nullptr;
    // JSValueToObject sets an exception for null or undefined. In that case, or when the reference
    // is not listed, the child goes at the end.
    JSObjectRef referenceObject = reference ? JSValueToObject(context, reference, &exception) : nullptr;
    auto position = children_.end();
    if (referenceObject && !exception) {
        // Object to object: == compares identity and runs no script.
        position = std::find_if(children_.begin(), children_.end(), [&](const QZProtectedValue& listed) {
            return JSValueIsEqual(context, listed.get(), referenceObject, nullptr);
        });
    }
    children_.insert(position, QZProtectedValue(context, child));
}

void QZBindingAudio::removeChild(JSContextRef context, JSValueRef child)
{
    if (!child)
        return;
    // == against a primitive may call the children's own conversions, which
    // may change the list: compare against a snapshot.
    JSValueRef found = nullptr;
    {
        // The snapshot keeps the values being compared stable and alive even if a conversion edits
        // children_.
        QZProtectedSnapshot snapshot(context, children_);
        for (const QZProtectedValue& listed : snapshot.values()) {
            if (JSValueIsEqual(context, listed.get(), child, nullptr)) {
                found = listed.get();
                break;
            }
        }
    }
    if (!found)
        return;
    // Second pass by identity over the live list, because the match may have left it during the
    // comparisons. In that case nothing is removed.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [found](const QZProtectedValue& listed) { return listed.get() == found; });
    if (it == children_.end())
        return;
    it->release(context);
    children_.erase(it);
}

// ---- Helpers ---------------------------------------------------------------

std::optional<std::string> QZBindingAudio::pathFromChildren(JSContextRef context)
{
    // Makes a load() re-entered from a child's getter return at once, instead of starting a walk
    // inside this walk.
    choosingSource_ = true;
    std::optional<std::string> chosen;
    {
        QZProtectedSnapshot snapshot(context, children_);
        for (const QZProtectedValue& listed : snapshot.values()) {
            JSObjectRef child = listed.object();
            std::optional<std::string> type = propertyText(context, child, "type");
            // Children without a playable type are skipped. A playable one whose src does not read
            // as text lets the walk go on to the next child.
            if (!type || !canPlayType(*type))
                continue;
            chosen = propertyText(context, child, "src");
            if (chosen)
                break;
        }
    }
    choosingSource_ = false;
    return chosen;
}

void QZBindingAudio::dropSource()
{
    if (!source_)
        return;
    // Clears the delegate before releasing, so that a source kept alive elsewhere cannot report
    // its end to this element.
    source_->setDelegate({});
    source_.reset();
}

void QZBindingAudio::applyVolumeToSource()
{
    // Muting sends 0 but leaves volume_ unchanged, so unmuting restores the stored level.
    if (source_)
        source_->setVolume(muted_ ? 0.0f : volume_);
}

void QZBindingAudio::releaseChildren()
{
    JSContextRef context = scriptContext();
    for (QZProtectedValue& child : children_)
        child.release(context);
    children_.clear();
}

void QZBindingAudio::releaseLoadProtection()
{
    loadProtection_.release(scriptContext());
}

// ---- Script functions ------------------------------------------------------

JSValueRef QZBindingAudio::_func_play(JSContextRef, size_t argc, const JSValueRef[])
{
    // Calls with any arguments are ignored.
    if (argc != 0)
        return nullptr;
    if (source_) {
        source_->play();
        paused_ = false;
        ended_ = false;
    } else {
        // With no source the play is remembered. endLoad starts the sound and clears paused_ once
        // the file is in, or pause() cancels it first.
        playAfterLoad_ = true;
        load();
    }
    return nullptr;
}

JSValueRef QZBindingAudio::_func_pause(JSContextRef, size_t argc, const JSValueRef[])
{
    if (argc != 0)
        return nullptr;
    if (source_) {
        paused_ = true;
        source_->pause();
    } else {
        // Cancels a play that was waiting for the load. paused_ is left as it was.
        playAfterLoad_ = false;
    }
    return nullptr;
}

JSValueRef QZBindingAudio::_func_load(JSContextRef, size_t argc, const JSValueRef[])
{
    if (argc != 0)
        return nullptr;
    load();
    return nullptr;
}

JSValueRef QZBindingAudio::_func_canPlayType(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // The wrong number of arguments gives an empty string. Otherwise a listed type answers
    // "probably" and anything else "maybe".
    if (argc != 1)
        return stringToScriptValue(context, "");
    std::optional<std::string> type = scriptValueToString(context, argv[0]);
    return stringToScriptValue(context, type && canPlayType(*type) ? "probably" : "maybe");
}

JSValueRef QZBindingAudio::_func_cloneNode(JSContextRef context, size_t, const JSValueRef[])
{
    if (!scriptView)
        return nullptr;
    // The clone gets its own script object before any state is copied onto it.
    auto clone = std::make_shared<QZBindingAudio>();
    JSObjectRef object = QZBindingBase::createJSObjectWithContext(context, scriptView, clone);
    if (!object)
        return nullptr;
    clone->setLoop(loop_);
    clone->setVolume(volume_);
    clone->setPreload(preload_); // finds no path yet: loads nothing
    if (path_)
        clone->setPath(*path_);
    // The clone loads only if the original had already loaded, and its load goes through the same
    // background path.
    if (source_)
        clone->load();
    return object;
}

JSValueRef QZBindingAudio::_func_appendChild(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Non-object arguments are ignored, so text or numbers are never listed as children.
    if (argc != 1 || !JSValueIsObject(context, argv[0]))
        return nullptr;
    appendChild(context, JSValueToObject(context, argv[0], nullptr));
    return nullptr;
}

JSValueRef QZBindingAudio::_func_insertBefore(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc != 2 || !JSValueIsObject(context, argv[0]))
        return nullptr;
    insertBefore(context, JSValueToObject(context, argv[0], nullptr), argv[1]);
    return nullptr;
}

JSValueRef QZBindingAudio::_func_removeChild(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Any value is accepted here, because removeChild compares with == against each listed child.
    if (argc != 1)
        return nullptr;
    removeChild(context, argv[0]);
    return nullptr;
}

// ---- Properties ------------------------------------------------------------

JSValueRef QZBindingAudio::_get_src(JSContextRef context)
{
    // With no path, src reads as a null JSValueRef.
    return path_ ? stringToScriptValue(context, *path_) : nullptr;
}

void QZBindingAudio::_set_src(JSContextRef context, JSValueRef value)
{
    // A value that does not convert to text leaves src unchanged.
    std::optional<std::string> text = scriptValueToString(context, value);
    if (!text)
        return;
    setSourcePath(*text);
    // Also when the path is the same: a preloading element gets back a
    // source it is missing.
    if (preload_ != PreloadNone)
        load();
}

JSValueRef QZBindingAudio::_get_loop(JSContextRef context)
{
    return JSValueMakeBoolean(context, loop_);
}

void QZBindingAudio::_set_loop(JSContextRef context, JSValueRef value)
{
    loop_ = JSValueToBoolean(context, value);
    // Applied at once to a loaded sound and again by endLoad for one still loading.
    if (source_)
        source_->setLooping(loop_);
}

JSValueRef QZBindingAudio::_get_volume(JSContextRef context)
{
    return JSValueMakeNumber(context, volume_);
}

void QZBindingAudio::_set_volume(JSContextRef context, JSValueRef value)
{
    // For example, a volume of 2 is stored as 1.
    volume_ = clampedVolume(scriptValueToNumberFast(context, value));
    applyVolumeToSource();
}

JSValueRef QZBindingAudio::_get_muted(JSContextRef context)
{
    return JSValueMakeBoolean(context, muted_);
}

void QZBindingAudio::_set_muted(JSContextRef context, JSValueRef value)
{
    muted_ = JSValueToBoolean(context, value);
    applyVolumeToSource();
}

JSValueRef QZBindingAudio::_get_currentTime(JSContextRef context)
{
    return JSValueMakeNumber(context, source_ ? source_->currentTime() : 0.0);
}

void QZBindingAudio::_set_currentTime(JSContextRef context, JSValueRef value)
{
    float seconds = QZCheckedFloat(scriptValueToNumberFast(context, value));
    // Starts a load if there is none, but a source exists here only if one had already loaded.
    load();
    // Without a source a load has just started and the time is lost.
    if (source_)
        source_->setCurrentTime(seconds);
}

JSValueRef QZBindingAudio::_get_duration(JSContextRef context)
{
    return JSValueMakeNumber(context, source_ ? source_->duration() : 0.0);
}

JSValueRef QZBindingAudio::_get_ended(JSContextRef context)
{
    return JSValueMakeBoolean(context, ended_);
}

JSValueRef QZBindingAudio::_get_paused(JSContextRef context)
{
    return JSValueMakeBoolean(context, paused_);
}

JSValueRef QZBindingAudio::_get_preload(JSContextRef context)
{
    // A preload value outside the table, possible through the native setPreload, reads as null.
    if (preload_ < 0 || preload_ >= static_cast<int32_t>(std::size(kPreloadNames)))
        return nullptr;
    return stringToScriptValue(context, kPreloadNames[preload_]);
}

void QZBindingAudio::_set_preload(JSContextRef context, JSValueRef value)
{
    std::optional<std::string> text = scriptValueToString(context, value);
    if (!text)
        return;
    // The match is exact and case-sensitive: "Auto" or an unknown word leaves preload unchanged.
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kPreloadNames)); ++index) {
        if (*text == kPreloadNames[index]) {
            setPreload(index);
            return;
        }
    }
}

JSValueRef QZBindingAudio::_get_readyState(JSContextRef context)
{
    // Gives 0 with no source, 2 after the end, and 4 otherwise, matching the HAVE_NOTHING,
    // HAVE_CURRENT_DATA and HAVE_ENOUGH_DATA constants in the table below.
    int state = !source_ ? 0 : ended_ ? 2 : 4;
    return JSValueMakeNumber(context, state);
}

JSValueRef QZBindingAudio::_get_onloadedmetadata(JSContextRef context)
{
    return getCallbackWithType("loadedmetadata", context);
}

void QZBindingAudio::_set_onloadedmetadata(JSContextRef context, JSValueRef value)
{
    setCallbackWithType("loadedmetadata", context, value);
}

JSValueRef QZBindingAudio::_get_oncanplaythrough(JSContextRef context)
{
    return getCallbackWithType("canplaythrough", context);
}

void QZBindingAudio::_set_oncanplaythrough(JSContextRef context, JSValueRef value)
{
    setCallbackWithType("canplaythrough", context, value);
}

JSValueRef QZBindingAudio::_get_onended(JSContextRef context)
{
    return getCallbackWithType("ended", context);
}

void QZBindingAudio::_set_onended(JSContextRef context, JSValueRef value)
{
    setCallbackWithType("ended", context, value);
}

namespace {
// Maps each script-visible name to its method. Read-only properties have no setter, and the
// constants are plain values on the object.
constexpr QZBindingMember kQZBindingAudioMembers[] = {
    QZFunction<&QZBindingAudio::_func_play>("play"),
    QZFunction<&QZBindingAudio::_func_pause>("pause"),
    QZFunction<&QZBindingAudio::_func_load>("load"),
    QZFunction<&QZBindingAudio::_func_canPlayType>("canPlayType"),
    QZFunction<&QZBindingAudio::_func_cloneNode>("cloneNode"),
    QZFunction<&QZBindingAudio::_func_appendChild>("appendChild"),
    QZFunction<&QZBindingAudio::_func_insertBefore>("insertBefore"),
    QZFunction<&QZBindingAudio::_func_removeChild>("removeChild"),
    QZProperty<&QZBindingAudio::_get_src, &QZBindingAudio::_set_src>("src"),
    QZProperty<&QZBindingAudio::_get_loop, &QZBindingAudio::_set_loop>("loop"),
    QZProperty<&QZBindingAudio::_get_volume, &QZBindingAudio::_set_volume>("volume"),
    QZProperty<&QZBindingAudio::_get_muted, &QZBindingAudio::_set_muted>("muted"),
    QZProperty<&QZBindingAudio::_get_currentTime, &QZBindingAudio::_set_currentTime>("currentTime"),
    QZReadOnlyProperty<&QZBindingAudio::_get_duration>("duration"),
    QZReadOnlyProperty<&QZBindingAudio::_get_ended>("ended"),
    QZReadOnlyProperty<&QZBindingAudio::_get_paused>("paused"),
    QZProperty<&QZBindingAudio::_get_preload, &QZBindingAudio::_set_preload>("preload"),
    QZReadOnlyProperty<&QZBindingAudio::_get_readyState>("readyState"),
    QZProperty<&QZBindingAudio::_get_onloadedmetadata, &QZBindingAudio::_set_onloadedmetadata>("onloadedmetadata"),
    QZProperty<&QZBindingAudio::_get_oncanplaythrough, &QZBindingAudio::_set_oncanplaythrough>("oncanplaythrough"),
    QZProperty<&QZBindingAudio::_get_onended, &QZBindingAudio::_set_onended>("onended"),
    QZConstant("nodeName", "AUDIO"),
    QZConstant("HAVE_NOTHING", 0),
    QZConstant("HAVE_METADATA", 1),
    QZConstant("HAVE_CURRENT_DATA", 2),
    QZConstant("HAVE_FUTURE_DATA", 3),
    QZConstant("HAVE_ENOUGH_DATA", 4),
};
} // namespace

// The script class "Audio" inherits the evented base's members, and QZMakeBinding creates its
// native object.
const QZBindingClassInfo QZBindingAudio::classInfo = {"Audio", &QZBindingEventedBase::classInfo, kQZBindingAudioMembers,
                                                      &QZMakeBinding<QZBindingAudio>};
