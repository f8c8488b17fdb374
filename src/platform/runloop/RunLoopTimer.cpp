#include "platform/runloop/RunLoopTimer.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/GLibSource.h"

#include <glib.h>

#include <cmath>
#include <exception>
#include <string>

namespace platform {

namespace {

// Owned by the GLib source and freed when the source is destroyed. GLib holds
// it for the length of a dispatch, so a callback that invalidates or releases
// its own timer is not freed under its feet.
struct TimerCallback {
    std::function<void()> fn;
    bool repeats = false;
};

gboolean fireTimer(gpointer data)
{
    auto* callback = static_cast<TimerCallback*>(data);
    guardedCall("RunLoopTimer: the callback", callback->fn);
    return callback->repeats ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void freeTimerCallback(gpointer data)
{
    delete static_cast<TimerCallback*>(data);
}

guint toMilliseconds(double seconds, bool repeats)
{
    double ms = std::ceil(seconds * 1000.0);
    if (!(ms > 0))
        ms = 0; // negative and NaN fire at the next iteration
    // A repeating timer of 0 would dispatch at every iteration and never let
    // the loop block.
    if (repeats && ms < 1)
        ms = 1;
    if (ms > G_MAXUINT)
        ms = G_MAXUINT;
    return static_cast<guint>(ms);
}

} // namespace

struct RunLoopTimer::State {
    GLibSource source;
};

std::shared_ptr<RunLoopTimer> RunLoopTimer::schedule(double seconds, bool repeats, std::function<void()> callback)
{
    std::shared_ptr<RunLoopTimer> timer(new RunLoopTimer());
    timer->state_ = std::make_unique<State>();
    GSource* source = g_timeout_source_new(toMilliseconds(seconds, repeats));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &fireTimer, new TimerCallback{std::move(callback), repeats}, &freeTimerCallback);
    timer->state_->source = GLibSource(source);
    timer->state_->source.attach();
    return timer;
}

RunLoopTimer::~RunLoopTimer()
{
    invalidate();
}

void RunLoopTimer::invalidate()
{
    if (state_)
        state_->source.reset();
}

bool RunLoopTimer::isValid() const
{
    return state_ && state_->source.isActive();
}

} // namespace platform
