#pragma once

namespace platform {

// The wall clock every timed part of the engine reads. Real by default; a
// virtual clock (fixed-step runs, tests) only moves when advanced, so runs
// are repeatable. Main thread for advancing; reading is safe anywhere.
class Clock {
public:
    // Seconds on a monotonic scale.
    static double now();
    // Seconds since 1970-01-01 (moves with now() in virtual mode).
    static double wallTime();

    // Turning virtual time on freezes the clock at the current real time.
    static void useVirtualTime(bool on);
    static bool isVirtual();
    static void advance(double seconds);

    // Called on the advancing thread after each advance of the virtual clock
    // (work that waits for a time on this clock learns it may be due). One
    // observer; null removes it.
    using AdvanceObserver = void (*)();
    static void setAdvanceObserver(AdvanceObserver observer);
};

} // namespace platform
