#include "host/QZScriptException.h"

namespace {

// One slot per thread: scripts run on the thread of their context. The
// pending value is protected while it sits here, since a thread-local is not
// a root for the collector.
struct Slot {
    int depth = 0;
    JSContextRef context = nullptr;
    JSValueRef pending = nullptr;
};

thread_local Slot slot;

} // namespace

QZScriptException::CallScope::CallScope(JSContextRef context)
    : context_(context), outerContext_(slot.context), outerPending_(slot.pending)
{
    slot.context = context;
    slot.pending = nullptr;
    ++slot.depth;
}

QZScriptException::CallScope::~CallScope()
{
    handOver(nullptr);
    --slot.depth;
    slot.context = outerContext_;
    slot.pending = outerPending_;
}

bool QZScriptException::CallScope::handOver(JSValueRef* exception)
{
    JSValueRef pending = slot.pending;
    if (!pending)
        return false;
    slot.pending = nullptr;
    if (exception)
        *exception = pending;
    JSValueUnprotect(context_, pending);
    return true;
}

void QZScriptException::raise(JSContextRef context, JSValueRef exception)
{
    if (slot.depth == 0 || !exception)
        return;
    if (!slot.pending) {
        JSValueProtect(context, exception);
        slot.pending = exception;
    }
    throw Stop{};
}

void QZScriptException::stopIfPending()
{
    if (slot.depth > 0 && slot.pending)
        throw Stop{};
}
