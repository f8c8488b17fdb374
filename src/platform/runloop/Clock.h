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
    // Whole milliseconds since 1970-01-01, as a script's Date reads them. In
    // virtual mode: the real time at which virtual time was last turned on,
    // in whole milliseconds, plus the virtual time since, in whole
    // milliseconds of the microsecond it is nearest to; so two runs that
    // advance alike read the same steps, wherever their milliseconds began.
    static double wallTimeMilliseconds();

    // Virtual time begins at the same moment in every process, not at the
    // real time, so that each run sums the same steps onto the same start
    // and rounds them alike; turned on again, it goes on from where it
    // stopped, so it never goes back. Its wall time starts from the real one
    // at each turning on.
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
