#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DisplayLink;

// The display refresh that drives every DisplayLink.
//   RealTime60Hz: a 60 Hz run-loop timer (headless runs).
//   DisplayRate:  a run-loop timer at the display's refresh rate (a
//                 window): each refresh waits for the next refresh time,
//                 so frames keep the display's pace even where the buffer
//                 swap returns at once (a virtual X server, some
//                 compositors); a swap that waits for the display only
//                 lines them up with it.
//   Continuous:   a refresh at every run-loop iteration, as fast as the
//                 loop turns.
//   FixedStep:    as fast as possible on the virtual clock, which advances
//                 1/60 s before each refresh (repeatable runs). A refresh
//                 comes once the loop has run what was ready before it, as
//                 between two refreshes of the real clock, or after 100
//                 turns that each found more to run; and once the work
//                 under way on the background queues is done and handed
//                 back, or after two seconds of real time of waiting for it.
//   Manual:       only tick() refreshes (tests).
// A run-loop source exists only while a link is in the run loop or a refresh
// limit is pending. Switching to FixedStep turns the virtual clock on, and
// leaving it turns it off again unless it was on before. Main thread only.
class DisplayRefresh {
public:
    enum class Mode { RealTime60Hz, DisplayRate, Continuous, FixedStep, Manual };

    static DisplayRefresh& shared();

    void setMode(Mode mode);
    Mode mode() const;

    // Refreshes a second in DisplayRate mode; a rate that is not a positive
    // number up to 1000 gives 60.
    void setDisplayRate(double refreshesPerSecond);
    double displayRate() const;

    // Called at the end of every refresh, after the links (the screen shows
    // what changed over the GL layer then). One step; a new one replaces it.
    void setAfterEachRefresh(std::function<void()> step);

    // One refresh now: advances the virtual clock in FixedStep mode, then
    // fires every link in the run loop.
    void tick();

    uint64_t refreshCount() const;

    // Called once after the given number of refreshes from now (--frames N).
    // A new limit replaces a pending one, whose callback is dropped. With 0,
    // onReached runs at the next run-loop iteration.
    void setRefreshLimit(uint64_t count, std::function<void()> onReached);

    size_t activeLinkCount() const;

private:
    friend class DisplayLink;
    DisplayRefresh();
    void add(DisplayLink* link);
    void remove(DisplayLink* link);
    void scheduleSource();

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
