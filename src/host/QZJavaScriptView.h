#pragma once

#include "host/QZNonRetainingProxy.h"
#include "platform/ui/View.h"

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DisplayLink;
class GLContext;
class Operation;
class OperationQueue;
} // namespace platform

class QZCanvasContext;
class QZClassLoader;
class QZDeviceMotionDelegate;
class QZPresentable;
class QZSharedOpenALManager;
class QZSharedOpenGLContext;
class QZSharedTextureCache;
class QZTimerCollection;
class QZTouchDelegate;
class QZWindowEventsDelegate;

// The full-screen view that hosts the scripts: it owns the script context,
// the class loader, the timers, the frame loop, the background queue and the
// rendering contexts, loads scripts and modules, calls script callbacks and
// logs what they throw. Main thread only.
class QZJavaScriptView : public platform::View {
public:
    using Block = std::function<JSValueRef(JSContextRef, size_t argc, const JSValueRef argv[])>;

    static constexpr const char* kDefaultAppFolder = "App/";

    explicit QZJavaScriptView(platform::Rect frame, std::string appFolder = kDefaultAppFolder);
    ~QZJavaScriptView() override;

    // Resources and scripts.
    std::string pathForResource(const std::string& path) const;
    // The same for a view of that application folder, before any view is made.
    static std::string pathForResource(const std::string& path, const std::string& appFolder);
    // The resource's path once "..", "." and symbolic links are resolved,
    // when it stays inside the application folder; none (with a log line
    // naming the path) for anything a script may not read. Every file a
    // script names is looked up through this; only the view's own start-up
    // script next to the folder is not.
    std::optional<std::string> pathForResourceInAppFolder(const std::string& path) const;
    // The application folder itself, as pathForResource gives it.
    std::string applicationFolderPath() const;
    void loadScriptAtPath(const std::string& path);
    JSValueRef evaluateScript(const std::optional<std::string>& script);
    JSValueRef evaluateScript(const std::optional<std::string>& script, const std::optional<std::string>& sourceURL);
    JSValueRef loadModuleWithId(const std::string& moduleId, JSObjectRef module, JSObjectRef exports);
    // The one way native code calls script functions; this none means the
    // global object. Logs what the callback throws and yields none then.
    JSValueRef invokeCallback(JSObjectRef function, JSObjectRef thisObject, size_t argc, const JSValueRef argv[]);
    void logException(JSValueRef exception, JSContextRef context);
    JSValueRef jsValueForPath(const std::string& path);
    JSObjectRef createFunctionWithBlock(Block block);

    // Script timers, behind the core object's setTimeout/setInterval (repeat)
    // and clearTimeout/clearInterval. createTimer wants exactly an object and
    // a number and yields the id, else none; deleteTimer wants exactly one
    // number and cancels a timer of either kind.
    JSValueRef createTimer(JSContextRef context, size_t argc, const JSValueRef argv[], bool repeat);
    void deleteTimer(JSContextRef context, size_t argc, const JSValueRef argv[]);

    // Frame loop and lifecycle.
    void run();
    void pause();
    void resume();
    void clearCaches();
    void setPauseOnEnterBackground(bool pause);
    bool pauseOnEnterBackground() const { return pauseOnEnterBackground_; }
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool paused) { isPaused_ = paused; }

    // Rendering contexts.
    void setCurrentRenderingContext(std::shared_ptr<QZCanvasContext> context);
    const std::shared_ptr<QZCanvasContext>& currentRenderingContext() const { return currentRenderingContext_; }
    void setScreenRenderingContext(std::shared_ptr<QZCanvasContext> context);
    const std::shared_ptr<QZCanvasContext>& screenRenderingContext() const { return screenRenderingContext_; }
    bool hasScreenCanvas() const { return hasScreenCanvas_; }
    void setHasScreenCanvas(bool has) { hasScreenCanvas_ = has; }
    platform::GLContext* glCurrentContext() const { return glCurrentContext_.get(); }

    // Delegates: the binding made last replaces the one before.
    void setTouchDelegate(std::shared_ptr<QZTouchDelegate> delegate) { touchDelegate_ = std::move(delegate); }
    const std::shared_ptr<QZTouchDelegate>& touchDelegate() const { return touchDelegate_; }
    void setDeviceMotionDelegate(std::shared_ptr<QZDeviceMotionDelegate> delegate) { deviceMotionDelegate_ = std::move(delegate); }
    const std::shared_ptr<QZDeviceMotionDelegate>& deviceMotionDelegate() const { return deviceMotionDelegate_; }
    void setWindowEventsDelegate(std::shared_ptr<QZWindowEventsDelegate> delegate) { windowEventsDelegate_ = std::move(delegate); }
    const std::shared_ptr<QZWindowEventsDelegate>& windowEventsDelegate() const { return windowEventsDelegate_; }

    // Plain accessors.
    JSGlobalContextRef jsGlobalContext() const { return jsGlobalContext_; }
    JSValueRef jsUndefined() const { return jsUndefined_; }
    QZClassLoader* classLoader() const { return classLoader_.get(); }
    QZTimerCollection* timers() const { return timers_.get(); }
    const std::shared_ptr<platform::OperationQueue>& backgroundQueue() const { return backgroundQueue_; }
    void setBackgroundQueue(std::shared_ptr<platform::OperationQueue> queue) { backgroundQueue_ = std::move(queue); }
    const std::shared_ptr<QZSharedOpenGLContext>& openGLContext() const { return openGLContext_; }
    QZSharedTextureCache* textureCache() const { return textureCache_.get(); }
    const std::string& appFolder() const { return appFolder_; }
    void setAppFolder(std::string folder) { appFolder_ = std::move(folder); }

    // Work that bindings start on the view's behalf and that must not outlive
    // it: main-queue operations are cancelled and display links invalidated
    // when the view goes.
    void addMainQueueOperation(std::shared_ptr<platform::Operation> operation);
    std::shared_ptr<platform::DisplayLink> makeDisplayLink(std::function<void()> callback);

    // Platform view overrides.
    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void layoutSubviews() override;

private:
    void makeGLContextCurrent();
    void observeNotifications(const std::vector<const char*>& names, void (QZJavaScriptView::*handler)());
    void removeObserverForNotifications(const std::vector<const char*>& names);
    void deliverTouches(const char* type, const platform::TouchSet& all, const platform::TouchSet& changed,
                        const platform::TouchSet& remaining);
    void tearDownPendingWork();

    float oldWidth_;
    float oldHeight_;
    std::string appFolder_;
    bool pauseOnEnterBackground_ = false;
    bool hasScreenCanvas_ = false;
    bool isPaused_ = false;
    std::shared_ptr<QZNonRetainingProxy<QZJavaScriptView>> proxy_;
    JSGlobalContextRef jsGlobalContext_ = nullptr;
    std::unique_ptr<QZClassLoader> classLoader_;
    std::unique_ptr<QZTimerCollection> timers_;
    std::shared_ptr<QZSharedOpenGLContext> openGLContext_;
    std::shared_ptr<QZSharedTextureCache> textureCache_;
    std::shared_ptr<QZSharedOpenALManager> openALManager_;
    std::shared_ptr<QZCanvasContext> currentRenderingContext_;
    std::shared_ptr<platform::GLContext> glCurrentContext_;
    std::shared_ptr<platform::DisplayLink> displayLink_;
    std::shared_ptr<QZWindowEventsDelegate> windowEventsDelegate_;
    std::shared_ptr<QZTouchDelegate> touchDelegate_;
    std::shared_ptr<QZDeviceMotionDelegate> deviceMotionDelegate_;
    std::shared_ptr<QZCanvasContext> screenRenderingContext_;
    QZPresentable* screenPresentable_ = nullptr; // the same object as screenRenderingContext_
    std::shared_ptr<platform::OperationQueue> backgroundQueue_;
    JSClassRef jsBlockFunctionClass_ = nullptr;
    JSValueRef jsUndefined_ = nullptr;
    std::vector<std::weak_ptr<platform::Operation>> mainQueueOperations_;
    std::vector<std::weak_ptr<platform::DisplayLink>> ownedDisplayLinks_;
};
