#pragma once

#include <functional>
#include <memory>

namespace platform {

class RunLoopTimer;
class FileDescriptorSource;

// The main thread's run loop, built on GLib's default main context (the
// script engine's own collector timers run on that context too). One
// iteration dispatches, in GLib's order: due timers, main-queue operations,
// ready file descriptors, the display refresh and SDL events.
class RunLoop {
public:
    static RunLoop& main();

    // True on the thread that first asked for main().
    bool isCurrentThreadMain() const;

    // Runs iterations until quit() is called. A quit() made before run()
    // makes it return at once; each quit() ends one run().
    void run();
    void quit();
    bool isRunning() const;

    // One iteration; with mayBlock it waits for the next source to be ready.
    // Returns true when something was dispatched.
    bool iterate(bool mayBlock);

    // Iterates until the predicate is true or the real-time limit passes
    // (tests). Returns the predicate's last answer. The predicate is asked
    // after each iteration: state changed by another thread needs a wakeUp()
    // or an invoke() to be seen before the limit.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Thread-safe: runs fn on the main thread at a coming iteration, in the
    // order of the calls (also when fn runs a nested loop).
    void invoke(std::function<void()> fn);

    // Thread-safe: wakes a blocked iterate().
    void wakeUp();

private:
    RunLoop();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
