#include "platform/runloop/DisplayRefresh.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/GLibSource.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"

#include <glib.h>

#include <exception>
#include <limits>
#include <map>
#include <string>

namespace platform {

namespace {

constexpr double fixedStepSeconds = 1.0 / 60.0;
constexpr double defaultRefreshesPerSecond = 60;
constexpr double maxRefreshesPerSecond = 1000;
constexpr double microsecondsPerSecond = 1000000;

// Paces the timed modes on absolute times (start + n/rate s), so the rate
// does not drift with the time each refresh takes. A loop that falls a whole
// refresh behind starts over from now instead of firing a burst to catch up.
struct FrameSource {
    GSource base;
    gint64 start;
    gint64 frames;
    double rate;
};

gint64 frameTime(const FrameSource* self)
{
    return self->start + static_cast<gint64>(static_cast<double>(self->frames) * microsecondsPerSecond / self->rate);
}

gboolean dispatchFrame(GSource* source, GSourceFunc, gpointer)
{
    auto* self = reinterpret_cast<FrameSource*>(source);
    ++self->frames;
    const gint64 now = g_get_monotonic_time();
    if (frameTime(self) <= now) {
        self->start = now;
        self->frames = 1;
    }
    g_source_set_ready_time(source, frameTime(self));
    DisplayRefresh::shared().tick();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs frameFuncs = {nullptr, nullptr, &dispatchFrame, nullptr, nullptr, nullptr};

GSource* newFrameSource(double rate)
{
    GSource* source = g_source_new(&frameFuncs, sizeof(FrameSource));
    auto* self = reinterpret_cast<FrameSource*>(source);
    self->start = g_get_monotonic_time();
    self->frames = 1;
    self->rate = rate;
    g_source_set_ready_time(source, frameTime(self));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    return source;
}

GSource* newIdleSource(int priority)
{
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, priority);
    g_source_set_callback(
        source,
        [](gpointer) -> gboolean {
            DisplayRefresh::shared().tick();
            return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
    return source;
}

// Fixed steps refresh in a turn of the loop that has nothing else ready, as
// the real clock does whenever the work between two refreshes is short: a
// chain of loads, each step queued by the one before (a layout, its atlas,
// the atlas's image, a skeleton...), is done before the next refresh rather
// than taking a refresh a step, and the virtual clock keeps the real one's
// pace. The refresh waits at idle priority; this guard, at the priority of
// everything else, counts the turns since the last refresh and refreshes
// after kMostTurnsPerFixedStep of them, so that work that is always ready
// (a request retried from its own error) cannot hold the refreshes back.
constexpr uint32_t kMostTurnsPerFixedStep = 100;

// A fixed step also waits for the work under way on the background queues
// (a sound or an image decoding) and for what it hands back to the loop:
// the loop runs at full speed, so a load that takes some milliseconds would
// otherwise land a varying number of refreshes later from run to run, with
// the machine's load. Its result comes before the refresh after the one the
// load started in, as on a machine that decodes at once. The wait is bounded
// in real time, for each refresh: work that never ends (a fetch from a
// server that does not answer) slows the refreshes down but never stops
// them.
constexpr gint64 kMostBackgroundWaitMicroseconds = 2 * 1000 * 1000;

// What the two fixed-step sources share with the refresh.
struct FixedStepState {
    uint32_t* turnsSinceRefresh;
    // A loop turned inside a refresh (a nested wait) is no turn between two.
    const bool* refreshing;
    // When the coming refresh first found background work under way; 0
    // while it has not.
    gint64* waitingSince;
};

// Whether the coming refresh waits for background work; if so, the
// milliseconds it may still wait go to `timeout` (the observer below wakes
// the loop as soon as that work is done).
bool waitsForBackgroundWork(const FixedStepState& state, gint* timeout)
{
    if (OperationQueue::backgroundOperationCount() == 0)
        return false;
    const gint64 now = g_get_monotonic_time();
    if (*state.waitingSince == 0)
        *state.waitingSince = now;
    const gint64 left = *state.waitingSince + kMostBackgroundWaitMicroseconds - now;
    if (left <= 0)
        return false;
    if (timeout)
        *timeout = static_cast<gint>((left + 999) / 1000);
    return true;
}

struct FixedStepSource {
    GSource base;
    FixedStepState state;
};

FixedStepState& fixedStepState(GSource* source)
{
    return reinterpret_cast<FixedStepSource*>(source)->state;
}

// The refresh, at idle priority.
gboolean prepareFixedStep(GSource* source, gint* timeout)
{
    *timeout = -1;
    return !waitsForBackgroundWork(fixedStepState(source), timeout);
}

gboolean checkFixedStep(GSource* source)
{
    return !waitsForBackgroundWork(fixedStepState(source), nullptr);
}

// The guard. GLib prepares the sources of the highest priority at every
// turn: here each turn is counted, but for those spent waiting for
// background work, which are that work's deliveries, not work that is
// always ready.
gboolean prepareFixedStepGuard(GSource* source, gint* timeout)
{
    *timeout = -1;
    FixedStepState& state = fixedStepState(source);
    if (*state.refreshing || waitsForBackgroundWork(state, timeout))
        return FALSE;
    return ++*state.turnsSinceRefresh >= kMostTurnsPerFixedStep;
}

gboolean dispatchFixedStep(GSource*, GSourceFunc, gpointer)
{
    DisplayRefresh::shared().tick();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs fixedStepFuncs = {&prepareFixedStep, &checkFixedStep, &dispatchFixedStep, nullptr, nullptr, nullptr};
GSourceFuncs fixedStepGuardFuncs = {&prepareFixedStepGuard, nullptr, &dispatchFixedStep, nullptr, nullptr, nullptr};

GSource* newFixedStepSource(GSourceFuncs* funcs, int priority, const FixedStepState& state)
{
    GSource* source = g_source_new(funcs, sizeof(FixedStepSource));
    fixedStepState(source) = state;
    g_source_set_priority(source, priority);
    return source;
}

// On a worker thread: a fixed step waiting in the main loop looks again.
void wakeMainLoop()
{
    g_main_context_wakeup(nullptr);
}

void callGuarded(const std::function<void()>& fn, const char* what)
{
    guardedCall(std::string("DisplayRefresh: ") + what, fn);
}

} // namespace

struct DisplayRefresh::State {
    Mode mode = Mode::RealTime60Hz;
    // The links in the run loop by the order of their last add. Links are
    // looked up again after every callback, so one removed (or freed) by an
    // earlier callback is never reached.
    std::map<uint64_t, DisplayLink*> links;
    uint64_t nextOrder = 1;
    uint64_t refreshCount = 0;
    bool ticking = false;

    double displayRate = defaultRefreshesPerSecond;
    std::function<void()> afterEachRefresh;

    bool limitPending = false;
    uint64_t limitTarget = 0;
    std::function<void()> onLimitReached;

    GLibSource source;
    // Fixed steps only: the guard that refreshes after too many turns.
    GLibSource guard;
    uint32_t turnsSinceRefresh = 0;
    gint64 backgroundWaitingSince = 0;
    Mode sourceMode = Mode::Manual;
    double sourceRate = 0;
    bool madeClockVirtual = false;
};

DisplayRefresh& DisplayRefresh::shared()
{
    // Never destroyed: links held by static objects leave it at exit.
    static DisplayRefresh* instance = new DisplayRefresh();
    return *instance;
}

DisplayRefresh::DisplayRefresh()
    : state_(std::make_unique<State>())
{
    OperationQueue::setBackgroundIdleObserver(&wakeMainLoop);
}

void DisplayRefresh::setMode(Mode mode)
{
    State& s = *state_;
    if (mode == Mode::FixedStep && !Clock::isVirtual()) {
        Clock::useVirtualTime(true);
        s.madeClockVirtual = true;
    }
    if (mode == s.mode)
        return;
    // Leaving fixed steps gives real time back, unless someone else asked for
    // the virtual clock.
    if (s.mode == Mode::FixedStep && s.madeClockVirtual) {
        Clock::useVirtualTime(false);
        s.madeClockVirtual = false;
    }
    s.mode = mode;
    scheduleSource();
}

DisplayRefresh::Mode DisplayRefresh::mode() const
{
    return state_->mode;
}

void DisplayRefresh::setDisplayRate(double refreshesPerSecond)
{
    const bool usable = refreshesPerSecond > 0 && refreshesPerSecond <= maxRefreshesPerSecond;
    state_->displayRate = usable ? refreshesPerSecond : defaultRefreshesPerSecond;
    scheduleSource();
}

double DisplayRefresh::displayRate() const
{
    return state_->displayRate;
}

void DisplayRefresh::setAfterEachRefresh(std::function<void()> step)
{
    state_->afterEachRefresh = std::move(step);
}

void DisplayRefresh::tick()
{
    State& s = *state_;
    if (s.ticking) {
        Log::line("DisplayRefresh: tick() during a refresh is ignored");
        return;
    }
    s.ticking = true;
    s.turnsSinceRefresh = 0;
    s.backgroundWaitingSince = 0;
    if (s.mode == Mode::FixedStep)
        Clock::advance(fixedStepSeconds);

    // Links added during this refresh get orders from `end` on and wait for
    // the next one.
    const uint64_t end = s.nextOrder;
    for (auto it = s.links.begin(); it != s.links.end() && it->first < end;) {
        const uint64_t order = it->first;
        DisplayLink* link = it->second;
        // Held for the call: the callback may drop the last reference to its
        // own link.
        std::shared_ptr<DisplayLink> keep = link->weak_from_this().lock();
        if (keep) {
            link->firing_ = true;
            callGuarded(link->callback_, "a display link callback");
            link->firing_ = false;
            if (!link->valid_)
                link->callback_ = nullptr;
        }
        keep.reset();
        it = s.links.upper_bound(order);
    }
    if (s.afterEachRefresh)
        callGuarded(s.afterEachRefresh, "the step after a refresh");

    ++s.refreshCount;
    s.ticking = false;

    if (s.limitPending && s.refreshCount >= s.limitTarget) {
        s.limitPending = false;
        std::function<void()> onReached = std::move(s.onLimitReached);
        s.onLimitReached = nullptr;
        scheduleSource();
        callGuarded(onReached, "the refresh limit callback");
    }
}

uint64_t DisplayRefresh::refreshCount() const
{
    return state_->refreshCount;
}

void DisplayRefresh::setRefreshLimit(uint64_t count, std::function<void()> onReached)
{
    State& s = *state_;
    // A limit replaces the one pending, whose callback is dropped uncalled.
    s.onLimitReached = nullptr;
    if (count == 0) {
        s.limitPending = false;
        scheduleSource();
        // Called from the loop rather than from here, so a caller that quits
        // the loop in it does so once the loop runs.
        RunLoop::main().invoke(std::move(onReached));
        return;
    }
    const uint64_t room = std::numeric_limits<uint64_t>::max() - s.refreshCount;
    s.limitTarget = s.refreshCount + (count < room ? count : room);
    s.limitPending = true;
    s.onLimitReached = std::move(onReached);
    scheduleSource();
}

size_t DisplayRefresh::activeLinkCount() const
{
    return state_->links.size();
}

void DisplayRefresh::add(DisplayLink* link)
{
    State& s = *state_;
    link->order_ = s.nextOrder++;
    link->inRunLoop_ = true;
    s.links[link->order_] = link;
    scheduleSource();
}

void DisplayRefresh::remove(DisplayLink* link)
{
    State& s = *state_;
    auto it = s.links.find(link->order_);
    if (it != s.links.end() && it->second == link)
        s.links.erase(it);
    link->inRunLoop_ = false;
    scheduleSource();
}

// Keeps a source only while something needs refreshes: links to fire or a
// limit to reach (so `--frames N` ends even with no link). Manual mode never
// has one.
void DisplayRefresh::scheduleSource()
{
    State& s = *state_;
    const bool wanted = s.mode != Mode::Manual && (!s.links.empty() || s.limitPending);
    const bool timed = s.mode == Mode::RealTime60Hz || s.mode == Mode::DisplayRate;
    const double rate = s.mode == Mode::DisplayRate ? s.displayRate : defaultRefreshesPerSecond;
    if (s.source && (!wanted || s.sourceMode != s.mode || (timed && s.sourceRate != rate))) {
        s.source.reset();
        s.guard.reset();
    }
    if (!wanted || s.source)
        return;
    if (timed) {
        s.source = GLibSource(newFrameSource(rate));
    } else if (s.mode == Mode::FixedStep) {
        const FixedStepState shared{&s.turnsSinceRefresh, &s.ticking, &s.backgroundWaitingSince};
        s.source = GLibSource(newFixedStepSource(&fixedStepFuncs, G_PRIORITY_DEFAULT_IDLE, shared));
        s.turnsSinceRefresh = 0;
        s.backgroundWaitingSince = 0;
        s.guard = GLibSource(newFixedStepSource(&fixedStepGuardFuncs, G_PRIORITY_DEFAULT, shared));
        s.guard.attach();
    } else {
        // Continuous: every turn refreshes, whatever else it runs.
        s.source = GLibSource(newIdleSource(G_PRIORITY_DEFAULT));
    }
    s.sourceMode = s.mode;
    s.sourceRate = rate;
    s.source.attach();
}

} // namespace platform
