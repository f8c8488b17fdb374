#pragma once

#include <string>

namespace platform {

// What the application tells its delegate, in the platform's order.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Asked once the bundle is set up, before any window, refresh or script:
    // false, with the reason in `problem`, stops the run with status 2, as a
    // malformed command line does (a file it names cannot be read).
    virtual bool willFinishLaunching(std::string& problem) { return true; }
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
