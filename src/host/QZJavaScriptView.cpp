/*
 * Hosts the script context behind a platform view and drives it. Construction creates the context,
 * checks the number encoding, installs the virtual clock and the Quazel namespace, takes the
 * shared texture, audio and GL instances, and runs Quazel.js. A display link calls run each frame,
 * which drains deferred unprotects, polls device motion, fires timers and presents the screen
 * canvas. Lifecycle notifications pause and resume that loop through the proxy. Touches and
 * resizes go to delegates, and destruction cancels outstanding work before releasing the context.
 */
#include "host/QZJavaScriptView.h"

#include "canvas/QZCanvasContext.h"
#include "canvas/QZPresentable.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZSharedTextureCache.h"
#include "host/QZClassLoader.h"
#include "host/QZDeviceMotionDelegate.h"
#include "host/QZEncodedNumber.h"
#include "host/QZFinalizerScope.h"
#include "host/QZJSString.h"
#include "host/QZScriptException.h"
#include "host/QZNumber.h"
#include "host/QZPrivateData.h"
#include "host/QZScriptValue.h"
#include "host/QZTextFile.h"
#include "host/QZTimerCollection.h"
#include "host/QZTouchDelegate.h"
#include "host/QZWeakScriptObject.h"
#include "host/QZWindowEventsDelegate.h"
#include "host/scripts/QZVirtualWallClock.h"
#include "platform/ui/Application.h"
#include "platform/system/Bundle.h"
#include "platform/system/FolderConfinement.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/gl/GLContext.h"
#include "platform/net/HttpFetch.h"
#include "platform/Log.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "services/audio/QZSharedOpenALManager.h"
#include "platform/net/Url.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <limits>

namespace {

// Any of these pauses the frame loop, and the resume list below undoes it. pause and resume both
// ignore repeats, so several notifications in a row act only once.
const std::vector<const char*> kPauseNotifications = {
    platform::kWillResignActiveNotification,
    platform::kDidEnterBackgroundNotification,
    platform::kWillTerminateNotification,
};
const std::vector<const char*> kResumeNotifications = {
    platform::kWillEnterForegroundNotification,
    platform::kDidBecomeActiveNotification,
};

// Private data of the functions made by createFunctionWithBlock.
class QZBlockFunctionRecord final : public QZPrivateData {
public:
    // Owns the callable; finalizeBlockFunction deletes it together with its function object.
    explicit QZBlockFunctionRecord(QZJavaScriptView::Block block) : block(std::move(block)) {}
    Kind kind() const override { return Kind::BlockFunction; }
    QZJavaScriptView::Block block;
};

// Yields undefined when the object is not a block function, when the block returns null, or when
// CallScope::handOver reports an exception, which it passes to the engine. A Stop thrown by the
// block also hands the exception over. Any other C++ exception is logged and stopped here.
JSValueRef callBlockFunction(JSContextRef context, JSObjectRef function, JSObjectRef, size_t argc,
                             const JSValueRef argv[], JSValueRef* exception)
{
    QZPrivateData* data = QZPrivateData::of(function);
    if (!data || data->kind() != QZPrivateData::Kind::BlockFunction)
        return JSValueMakeUndefined(context);
    QZScriptException::CallScope scope(context);
    try {
        JSValueRef result = static_cast<QZBlockFunctionRecord*>(data)->block(context, argc, argv);
        if (!scope.handOver(exception) && result)
            return result;
    } catch (const QZScriptException::Stop&) {
        scope.handOver(exception);
    } catch (...) {
        platform::Log::line("Error: native exception in a script call.");
    }
    return JSValueMakeUndefined(context);
}

// Deleting the record destroys the block and everything it captured. The scope makes that deletion
// run with QZFinalizerScope::isActive set, so unprotects it asks for are queued rather than made
// inside the collector.
void finalizeBlockFunction(JSObjectRef function)
{
    QZFinalizerScope scope;
    delete QZPrivateData::of(function);
}

// A value with no string form is shown as (null).
std::string describe(JSContextRef context, JSValueRef value)
{
    auto text = scriptValueToString(context, value);
    return text ? *text : std::string("(null)");
}

} // namespace

// Order matters here. The proxy must exist before notifications and the display link capture it.
// The context must exist before the number check, the clock and the class loader use it. The GL
// context must be current before Quazel.js runs. jsUndefined_ stays protected until the
// destructor.
QZJavaScriptView::QZJavaScriptView(platform::Rect frame, std::string appFolder)
    : platform::View(frame), oldWidth_(frame.width), oldHeight_(frame.height), appFolder_(std::move(appFolder))
{
    isPaused_ = false;
    // Touches land on the screen canvas's layer view, which takes every
    // finger, and reach the script view from there.
    setMultipleTouchEnabled(true);
    proxy_ = QZNonRetainingProxy<QZJavaScriptView>::proxyWithTarget(this);
    setPauseOnEnterBackground(true);
    backgroundQueue_ = platform::OperationQueue::createSerial("script-view background");
    timers_ = std::make_unique<QZTimerCollection>(this);

    auto proxy = proxy_;
    // The link captures the proxy rather than this, and each tick forwards to run on the view.
    displayLink_ = platform::DisplayLink::create([proxy] { proxy->forward([](QZJavaScriptView& view) { view.run(); }); });
    displayLink_->addToRunLoop();

    jsGlobalContext_ = JSGlobalContextCreateInGroup(nullptr, nullptr);
    jsUndefined_ = JSValueMakeUndefined(jsGlobalContext_);
    JSValueProtect(jsGlobalContext_, jsUndefined_);
    QZWeakScriptObject::rememberIntrinsics(jsGlobalContext_);
    // Here, before any script runs, rather than inside the first native
    // call that converts a number.
    QZEncodedNumber::confirm(jsGlobalContext_);
    // Before Quazel.js and the bootstrap: every script reads the one clock.
    QZVirtualWallClock::installIfVirtual(jsGlobalContext_);
    classLoader_ = std::make_unique<QZClassLoader>(this, "Quazel");

    textureCache_ = QZSharedTextureCache::instance();
    openALManager_ = QZSharedOpenALManager::instance();
    openGLContext_ = QZSharedOpenGLContext::instance();

    glCurrentContext_ = openGLContext_ ? openGLContext_->glContext2D() : nullptr;
    makeGLContextCurrent();

    loadScriptAtPath("../Quazel.js");
}

// Teardown order: background fetches are cancelled and awaited, then the bindings' pending
// operations and display links are stopped, and only then is the context released, so no queued
// work reaches a view being destroyed. Queued unprotects for the context are discarded both before
// and after its release.
QZJavaScriptView::~QZJavaScriptView()
{
    if (backgroundQueue_) {
        // Going (quitting) must not wait for a server that never answers:
        // image fetches, running or queued, give up.
        platform::HttpFetch::setCancelled(true);
        backgroundQueue_->waitUntilAllOperationsAreFinished();
        platform::HttpFetch::setCancelled(false);
    }
    backgroundQueue_.reset();

    // Nothing the bindings started may call back into a view that is going.
    tearDownPendingWork();

    JSGlobalContextRef context = jsGlobalContext_;
    JSValueUnprotect(context, jsUndefined_);
    QZWeakScriptObject::forgetIntrinsics(context);
    jsUndefined_ = nullptr;
    jsGlobalContext_ = nullptr;
    QZFinalizerScope::discard(context);
    // Bindings finalized here find no context: their unprotects are skipped
    // and invokeCallback calls nothing.
    JSGlobalContextRelease(context);
    // Native objects that learn of the context's end from a finalizer of
    // their own (the bridge's) may have queued unprotects meanwhile: they
    // name a context that is gone, whose address a later one may reuse.
    QZFinalizerScope::discard(context);

    setPauseOnEnterBackground(false);

    if (displayLink_)
        displayLink_->invalidate();
    displayLink_.reset();

    textureCache_.reset();
    openALManager_.reset();
    // The class loader and the block function class are released only after the context that made
    // objects from them.
    classLoader_.reset();
    if (jsBlockFunctionClass_)
        JSClassRelease(jsBlockFunctionClass_);
    jsBlockFunctionClass_ = nullptr;

    if (screenPresentable_)
        screenPresentable_->finish();
    screenPresentable_ = nullptr;
    screenRenderingContext_.reset();

    currentRenderingContext_.reset();
    touchDelegate_.reset();
    windowEventsDelegate_.reset();
    deviceMotionDelegate_.reset();
    timers_.reset();
    glCurrentContext_.reset();
    openGLContext_.reset();
    proxy_->clearTarget();
    proxy_.reset();
}

// Both lists hold weak references, so only work that is still alive is cancelled or invalidated;
// the lists are emptied afterwards.
void QZJavaScriptView::tearDownPendingWork()
{
    for (auto& weak : mainQueueOperations_) {
        if (auto operation = weak.lock())
            operation->cancel();
    }
    mainQueueOperations_.clear();
    for (auto& weak : ownedDisplayLinks_) {
        if (auto link = weak.lock())
            link->invalidate();
    }
    ownedDisplayLinks_.clear();
}

// Expired entries are pruned on each addition, so the list grows only with live operations. The
// main queue holds the operation strongly; the view keeps only a weak reference.
void QZJavaScriptView::addMainQueueOperation(std::shared_ptr<platform::Operation> operation)
{
    if (!operation)
        return;
    std::erase_if(mainQueueOperations_, [](const auto& weak) { return weak.expired(); });
    mainQueueOperations_.push_back(operation);
    platform::OperationQueue::main().addOperation(std::move(operation));
}

// The caller owns the link. The view keeps a weak reference only so it can invalidate the link in
// tearDownPendingWork.
std::shared_ptr<platform::DisplayLink> QZJavaScriptView::makeDisplayLink(std::function<void()> callback)
{
    auto link = platform::DisplayLink::create(std::move(callback));
    std::erase_if(ownedDisplayLinks_, [](const auto& weak) { return weak.expired(); });
    ownedDisplayLinks_.push_back(link);
    return link;
}

// ---- Scripts ---------------------------------------------------------------

std::string QZJavaScriptView::pathForResource(const std::string& path) const
{
    return pathForResource(path, appFolder_);
}

// Plain concatenation, with no separator between folder and path: appFolder "game/" and path
// "../Quazel.js" give the resource path plus "/game/../Quazel.js", with no confinement.
std::string QZJavaScriptView::pathForResource(const std::string& path, const std::string& appFolder)
{
    return platform::Bundle::main().resourcePath() + "/" + appFolder + path;
}

std::string QZJavaScriptView::applicationFolderPath() const
{
    return pathForResource("");
}

// Unlike pathForResource, the result passes through FolderConfinement::resolve against the
// application folder, and an empty optional is passed on to the caller.
std::optional<std::string> QZJavaScriptView::pathForResourceInAppFolder(const std::string& path) const
{
    return platform::FolderConfinement::resolve(applicationFolderPath(), pathForResource(path), path);
}

// Reads through pathForResource, without confinement, and uses the relative path as the script's
// source URL.
void QZJavaScriptView::loadScriptAtPath(const std::string& path)
{
    evaluateScript(QZTextFile::readUTF8(pathForResource(path)), path);
}

JSValueRef QZJavaScriptView::evaluateScript(const std::optional<std::string>& script)
{
    return evaluateScript(script, std::nullopt);
}

// Returns null for a missing or empty script, after the context is gone, or when the script
// throws; the exception is logged. The source URL goes to the engine only when it is non-empty.
JSValueRef QZJavaScriptView::evaluateScript(const std::optional<std::string>& script,
                                            const std::optional<std::string>& sourceURL)
{
    if (!script || script->empty()) {
        const std::string shown = sourceURL ? platform::Url::redactedOnOneLine(*sourceURL) : "[Anonymous]";
        platform::Log::line("Error: The script " + shown + " does not exist or appears to be empty.");
        return nullptr;
    }
    if (!jsGlobalContext_)
        return nullptr;
    QZJSString text(*script);
    std::optional<QZJSString> url;
    if (sourceURL && !sourceURL->empty())
        url.emplace(*sourceURL);
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(jsGlobalContext_, text, nullptr, url ? url->get() : nullptr, 0, &exception);
    logException(exception, jsGlobalContext_);
    return exception ? nullptr : result;
}

// Wraps the module's source as the body of function(module, exports) and calls it with those two
// objects and no this. A module id of "lib/util" is read from lib/util.js inside the application
// folder. A path that resolve refuses is reported like a missing file, and names are redacted in
// the log.
JSValueRef QZJavaScriptView::loadModuleWithId(const std::string& moduleId, JSObjectRef module, JSObjectRef exports)
{
    if (!jsGlobalContext_)
        return nullptr;
    std::string path = moduleId + ".js";
    const std::optional<std::string> fullPath = pathForResourceInAppFolder(path);
    auto source = fullPath ? QZTextFile::readUTF8(*fullPath) : std::nullopt;
    if (!source) {
        platform::Log::line("Error: Can't Find Module " + platform::Url::redactedOnOneLine(moduleId));
        return nullptr;
    }
    platform::Log::line("Loading Module: " + platform::Url::redactedOnOneLine(moduleId));

    QZJSString parameterNames[] = {QZJSString("module"), QZJSString("exports")};
    JSStringRef names[] = {parameterNames[0], parameterNames[1]};
    JSValueRef exception = nullptr;
    JSObjectRef function = JSObjectMakeFunction(jsGlobalContext_, nullptr, 2, names, QZJSString(*source),
                                                QZJSString(path), 0, &exception);
    if (exception || !function) {
        logException(exception, jsGlobalContext_);
        return nullptr;
    }
    JSValueRef arguments[] = {module, exports};
    return invokeCallback(function, nullptr, 2, arguments);
}

// Returns null when the context is already released or when the call throws; the exception is
// logged, not returned.
JSValueRef QZJavaScriptView::invokeCallback(JSObjectRef function, JSObjectRef thisObject, size_t argc,
                                            const JSValueRef argv[])
{
    if (!jsGlobalContext_ || !function)
        return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(jsGlobalContext_, function, thisObject, argc, argv, &exception);
    if (exception) {
        logException(exception, jsGlobalContext_);
        return nullptr;
    }
    return result;
}

// Reads line and sourceURL from the thrown value when it converts to an object. For null,
// undefined or a failed conversion, both print as undefined.
void QZJavaScriptView::logException(JSValueRef exception, JSContextRef context)
{
    if (!exception || !context)
        return;
    std::string line = "undefined";
    std::string sourceURL = "undefined";
    if (!JSValueIsNull(context, exception) && !JSValueIsUndefined(context, exception)) {
        JSValueRef conversionError = nullptr;
        JSObjectRef object = JSValueToObject(context, exception, &conversionError);
        if (object && !conversionError) {
            line = describe(context, JSObjectGetProperty(context, object, QZJSString("line"), nullptr));
            sourceURL = describe(context, JSObjectGetProperty(context, object, QZJSString("sourceURL"), nullptr));
        }
    }
    platform::Log::line(describe(context, exception) + " at line " + line + " in " +
                        platform::Url::redactedOnOneLine(sourceURL));
}

// Walks dot-separated names from the global object: "Quazel.Canvas" reads global.Quazel, then its
// Canvas property. Returns null when any step throws, reads undefined or lands on null, so a final
// value of undefined also gives null.
JSValueRef QZJavaScriptView::jsValueForPath(const std::string& path)
{
    if (!jsGlobalContext_)
        return nullptr;
    JSValueRef current = JSContextGetGlobalObject(jsGlobalContext_);
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string component = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A step that reaches a primitive reads the property of its wrapper
        // object; undefined and null end the walk.
        if (!current || JSValueIsUndefined(jsGlobalContext_, current) || JSValueIsNull(jsGlobalContext_, current))
            return nullptr;
        JSObjectRef object = JSValueToObject(jsGlobalContext_, current, nullptr);
        if (!object)
            return nullptr;
        JSValueRef exception = nullptr;
        current = JSObjectGetProperty(jsGlobalContext_, object, QZJSString(component), &exception);
        if (exception || JSValueIsUndefined(jsGlobalContext_, current))
            return nullptr;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return current;
}

// The class is made on first use, shared by every block function and released in the destructor.
JSObjectRef QZJavaScriptView::createFunctionWithBlock(Block block)
{
    if (!jsGlobalContext_)
        return nullptr;
    if (!jsBlockFunctionClass_) {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BlockFunction";
        definition.callAsFunction = callBlockFunction;
        definition.finalize = finalizeBlockFunction;
        jsBlockFunctionClass_ = JSClassCreate(&definition);
    }
    return JSObjectMake(jsGlobalContext_, jsBlockFunctionClass_, new QZBlockFunctionRecord(std::move(block)));
}

// ---- Timers ------------------------------------------------------------------

JSValueRef QZJavaScriptView::createTimer(JSContextRef context, size_t argc, const JSValueRef argv[], bool repeat)
{
    // Any object is accepted as the callback (one that cannot be called is
    // skipped when due); string callbacks are not supported, and say so.
    if (!timers_ || argc != 2)
        return nullptr;
    if (JSValueIsString(context, argv[0])) {
        platform::Log::line("Error: setTimeout and setInterval take a function; a string of code is not run");
        return nullptr;
    }
    // A delay given as text ("10") counts as its number, as in browsers;
    // converting a string runs no script.
    const bool delayIsNumber = JSValueIsNumber(context, argv[1]) || JSValueIsString(context, argv[1]);
    if (!JSValueIsObject(context, argv[0]) || !delayIsNumber)
        return nullptr;
    double interval = QZTimerCollection::intervalForDelay(JSValueToNumber(context, argv[1], nullptr));
    int32_t id = timers_->scheduleCallback(JSValueToObject(context, argv[0], nullptr), interval, repeat);
    // A zero id means nothing was scheduled, and it is returned as null rather than 0.
    return id ? JSValueMakeNumber(context, id) : nullptr;
}

void QZJavaScriptView::deleteTimer(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (!timers_ || argc != 1 || !JSValueIsNumber(context, argv[0]))
        return;
    // Numbers beyond the id range name no timer (rather than saturating onto
    // the last id).
    int64_t id = QZCheckedInteger<int64_t>(JSValueToNumber(context, argv[0], nullptr));
    // Valid ids run from 1 to INT32_MAX; 0, negative numbers and, for example, 2^40 are ignored.
    if (id < 1 || id > std::numeric_limits<int32_t>::max())
        return;
    timers_->cancelId(static_cast<int32_t>(id));
}

// ---- Frame loop and lifecycle -------------------------------------------------

void QZJavaScriptView::run()
{
    if (isPaused_)
        return;
    QZFinalizerScope::drain(jsGlobalContext_);
    if (deviceMotionDelegate_)
        deviceMotionDelegate_->triggerDeviceMotionEvents();
    if (timers_)
        timers_->update();
    setCurrentRenderingContext(screenRenderingContext_);
    if (screenPresentable_)
        screenPresentable_->present();
}

// Does nothing if already paused. Removing the display link stops run from being called, and the
// presentable finishes its pending work.
void QZJavaScriptView::pause()
{
    if (isPaused_)
        return;
    if (windowEventsDelegate_)
        windowEventsDelegate_->pause();
    if (displayLink_)
        displayLink_->removeFromRunLoop();
    if (screenPresentable_)
        screenPresentable_->finish();
    isPaused_ = true;
}

// The view's GL context is made current before the link restarts, so the first resumed frame draws
// into it.
void QZJavaScriptView::resume()
{
    if (!isPaused_)
        return;
    if (windowEventsDelegate_)
        windowEventsDelegate_->resume();
    makeGLContextCurrent();
    if (displayLink_)
        displayLink_->addToRunLoop();
    isPaused_ = false;
}

// Forces a collection, then asks the texture cache to drop storages older than 5.0, by whatever
// age measure the cache uses.
void QZJavaScriptView::clearCaches()
{
    if (jsGlobalContext_)
        JSGarbageCollect(jsGlobalContext_);
    if (textureCache_)
        textureCache_->releaseStoragesOlderThan(5.0);
}

// Turning this off removes the observers. Turning it on registers them through
// observeNotifications, which first removes any earlier registration.
void QZJavaScriptView::setPauseOnEnterBackground(bool pause)
{
    if (pause) {
        observeNotifications(kPauseNotifications, &QZJavaScriptView::pause);
        observeNotifications(kResumeNotifications, &QZJavaScriptView::resume);
    } else {
        removeObserverForNotifications(kPauseNotifications);
        removeObserverForNotifications(kResumeNotifications);
    }
    pauseOnEnterBackground_ = pause;
}

// The observer is the proxy, and each block holds the proxy and a member pointer, so the view is
// reached only through proxy->forward.
void QZJavaScriptView::observeNotifications(const std::vector<const char*>& names, void (QZJavaScriptView::*handler)())
{
    auto& center = platform::NotificationCenter::defaultCenter();
    auto proxy = proxy_;
    for (const char* name : names) {
        // Registering twice would call the handler twice per notification.
        center.removeObserver(proxy.get(), name);
        center.addObserver(proxy.get(), name, [proxy, handler](const platform::Notification&) {
            proxy->forward([handler](QZJavaScriptView& view) { (view.*handler)(); });
        });
    }
}

void QZJavaScriptView::removeObserverForNotifications(const std::vector<const char*>& names)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : names)
        center.removeObserver(proxy_.get(), name);
}

void QZJavaScriptView::makeGLContextCurrent()
{
    platform::GLContext::setCurrent(glCurrentContext_);
}

// ---- Rendering contexts --------------------------------------------------

void QZJavaScriptView::setCurrentRenderingContext(std::shared_ptr<QZCanvasContext> context)
{
    if (context == currentRenderingContext_)
        return;
    if (currentRenderingContext_) {
        currentRenderingContext_->flushBuffers();
        currentRenderingContext_.reset();
    }
    if (!context)
        return;
    std::shared_ptr<platform::GLContext> gl = context->glContext();
    if (gl != glCurrentContext_) {
        glFlush();
        glCurrentContext_ = std::move(gl);
        makeGLContextCurrent();
    }
    context->prepare();
    currentRenderingContext_ = std::move(context);
}

// screenPresentable_ is a raw pointer into the same object. It is null when the context does not
// implement QZPresentable, and valid only while screenRenderingContext_ holds the context.
void QZJavaScriptView::setScreenRenderingContext(std::shared_ptr<QZCanvasContext> context)
{
    screenPresentable_ = dynamic_cast<QZPresentable*>(context.get());
    screenRenderingContext_ = std::move(context);
}

// ---- Touches and layout ----------------------------------------------------

void QZJavaScriptView::deliverTouches(const char* type, const platform::TouchSet& all,
                                      const platform::TouchSet& changed, const platform::TouchSet& remaining)
{
    // Touches are dropped when there is no touch delegate.
    if (touchDelegate_)
        touchDelegate_->triggerEvent(type, all, changed, remaining);
}

void QZJavaScriptView::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    deliverTouches("touchstart", event.allTouches, touches, event.allTouches);
}

void QZJavaScriptView::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    deliverTouches("touchmove", event.allTouches, touches, event.allTouches);
}

// remaining is every touch still down: all touches {A, B, C} with B ended give {A, C}. Began and
// moved events pass all touches as remaining.
void QZJavaScriptView::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    platform::TouchSet remaining;
    for (const auto& touch : event.allTouches) {
        if (std::find(touches.begin(), touches.end(), touch) == touches.end())
            remaining.push_back(touch);
    }
    deliverTouches("touchend", event.allTouches, touches, remaining);
}

// Cancelled touches reach scripts as touchend.
void QZJavaScriptView::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    touchesEnded(touches, event);
}

// resize fires only when the bounds change. The stored size starts at the constructor's frame, so
// a first layout at that size sends nothing, and it updates even when there is no delegate.
void QZJavaScriptView::layoutSubviews()
{
    platform::View::layoutSubviews();
    platform::Rect size = bounds();
    if (size.width != oldWidth_ || size.height != oldHeight_) {
        if (windowEventsDelegate_)
            windowEventsDelegate_->resize();
        oldWidth_ = size.width;
        oldHeight_ = size.height;
    }
}
