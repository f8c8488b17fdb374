#include "platform/runloop/RunLoop.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/GLibSource.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

struct RunLoop::State {
    GMainContext* context = nullptr;
    std::thread::id mainThread;
    std::atomic<bool> quitRequested{false};
    int runDepth = 0; // main thread only

    // Functions handed over by invoke(), oldest first. One persistent source
    // runs them; making it ready (g_source_set_ready_time) is thread-safe and
    // wakes a blocked iteration.
    std::mutex mutex;
    std::deque<std::function<void()>> pending;
    GSource* invokeSource = nullptr;

    struct InvokeSource {
        GSource base;
        State* state;
    };

    static gboolean dispatchInvoke(GSource* source, GSourceFunc, gpointer)
    {
        reinterpret_cast<InvokeSource*>(source)->state->runPending();
        return G_SOURCE_CONTINUE;
    }

    static GSourceFuncs invokeFuncs;

    // Runs the functions queued so far. They are taken one at a time from
    // the front, and the source stays ready while any is left, so a function
    // that iterates the loop itself (the source may recurse) still sees the
    // later ones run, in call order. The budget keeps functions that queue
    // more functions from holding the loop inside one iteration.
    void runPending()
    {
        size_t budget;
        {
            std::lock_guard lock(mutex);
            budget = pending.size();
        }
        for (; budget > 0; --budget) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mutex);
                if (pending.empty())
                    break;
                fn = std::move(pending.front());
                pending.pop_front();
                updateReadiness();
            }
            runGuarded(fn);
        }
        std::lock_guard lock(mutex);
        updateReadiness();
    }

    // Under the mutex, so that readiness always matches the queue: a
    // function queued from another thread is never left unseen.
    void updateReadiness() { g_source_set_ready_time(invokeSource, pending.empty() ? -1 : 0); }

    static void runGuarded(const std::function<void()>& fn)
    {
        guardedCall("RunLoop: an invoked function", fn);
    }
};

GSourceFuncs RunLoop::State::invokeFuncs = {nullptr, nullptr, &RunLoop::State::dispatchInvoke, nullptr, nullptr, nullptr};

RunLoop& RunLoop::main()
{
    // Never destroyed: sources and other threads may still reach it while
    // static objects are torn down.
    static RunLoop* instance = new RunLoop();
    return *instance;
}

RunLoop::RunLoop()
    : state_(std::make_unique<State>())
{
    state_->context = g_main_context_default();
    state_->mainThread = std::this_thread::get_id();
    GSource* source = g_source_new(&State::invokeFuncs, sizeof(State::InvokeSource));
    reinterpret_cast<State::InvokeSource*>(source)->state = state_.get();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // A function that iterates the loop (a nested wait) must still see the
    // functions queued after it.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_ready_time(source, -1);
    g_source_attach(source, state_->context);
    state_->invokeSource = source;
}

bool RunLoop::isCurrentThreadMain() const
{
    return std::this_thread::get_id() == state_->mainThread;
}

void RunLoop::run()
{
    ++state_->runDepth;
    while (!state_->quitRequested.load())
        g_main_context_iteration(state_->context, TRUE);
    // The request is used up: an outer run() keeps going.
    state_->quitRequested = false;
    --state_->runDepth;
}

void RunLoop::quit()
{
    state_->quitRequested = true;
    wakeUp();
}

bool RunLoop::isRunning() const
{
    return state_->runDepth > 0;
}

bool RunLoop::iterate(bool mayBlock)
{
    return g_main_context_iteration(state_->context, mayBlock ? TRUE : FALSE);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    if (!(timeoutSeconds > 0))
        timeoutSeconds = 0;
    const bool bounded = std::isfinite(timeoutSeconds);
    const Clock::time_point deadline = bounded
        ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds))
        : Clock::time_point::max();

    // A timeout source wakes the blocking iteration at the deadline, so no
    // polling is needed while nothing else happens.
    GLibSource timer;
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (bounded) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                break;
            if (!timer.isActive()) {
                const double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
                timer = GLibSource(g_timeout_source_new(ms >= G_MAXUINT ? G_MAXUINT : static_cast<guint>(ms)));
                g_source_set_callback(timer.get(), [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
                timer.attach(state_->context);
            }
        }
        g_main_context_iteration(state_->context, TRUE);
    }
    return result;
}

void RunLoop::invoke(std::function<void()> fn)
{
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(fn));
    state_->updateReadiness();
}

void RunLoop::wakeUp()
{
    g_main_context_wakeup(state_->context);
}

} // namespace platform
