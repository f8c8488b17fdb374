#pragma once

namespace platform {

// What the application tells its delegate, in the platform's order.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching() { return true; }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    // Called when the delegate is about to be released at exit, so it can let
    // go of its window before the platform layer shuts down.
    virtual void tearDown() {}
};

} // namespace platform
