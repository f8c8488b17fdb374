#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DisplayLink;

// The display refresh that drives every DisplayLink.
//   RealTime60Hz: a 60 Hz run-loop timer (headless runs).
//   Continuous:   a refresh at every run-loop iteration; in a window the
//                 buffer swap (vsync) paces it.
//   FixedStep:    as fast as possible on the virtual clock, which advances
//                 1/60 s before each refresh (repeatable runs).
//   Manual:       only tick() refreshes (tests).
// A run-loop source exists only while a link is in the run loop or a refresh
// limit is pending. Switching to FixedStep turns the virtual clock on, and
// leaving it turns it off again unless it was on before. Main thread only.
class DisplayRefresh {
public:
    enum class Mode { RealTime60Hz, Continuous, FixedStep, Manual };

    static DisplayRefresh& shared();

    void setMode(Mode mode);
    Mode mode() const;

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
