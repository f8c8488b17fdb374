/*
 * Tracks finalizer scopes with a per-thread depth counter. It keeps one process-wide queue of
 * context and value pairs whose unprotect must wait until no scope is active.
 */
#include "host/QZFinalizerScope.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
thread_local int scopeDepth = 0;

std::vector<std::pair<JSContextRef, JSValueRef>>& pending()
{
    static std::vector<std::pair<JSContextRef, JSValueRef>> list;
    return list;
}
} // namespace

QZFinalizerScope::QZFinalizerScope()
{
    ++scopeDepth;
}

QZFinalizerScope::~QZFinalizerScope()
{
    --scopeDepth;
}

bool QZFinalizerScope::isActive()
{
    return scopeDepth > 0;
}

void QZFinalizerScope::deferUnprotect(JSContextRef context, JSValueRef value)
{
    pending().emplace_back(context, value);
}

// Entries for other contexts keep their order. Unprotects queued while the loop runs are appended
// to the list and wait for the next drain.
void QZFinalizerScope::drain(JSContextRef context)
{
    if (isActive() || pending().empty())
        return;
    // Unprotecting can finalize more objects, which may queue more entries:
    // take the list first.
    std::vector<std::pair<JSContextRef, JSValueRef>> mine;
    auto& list = pending();
    auto split = std::stable_partition(list.begin(), list.end(), [context](const auto& e) { return e.first != context; });
    mine.assign(split, list.end());
    list.erase(split, list.end());
    for (const auto& [ctx, value] : mine)
        JSValueUnprotect(ctx, value);
}

// Drops the context's entries without unprotecting them.
void QZFinalizerScope::discard(JSContextRef context)
{
    auto& list = pending();
    list.erase(std::remove_if(list.begin(), list.end(), [context](const auto& e) { return e.first == context; }),
               list.end());
}

size_t QZFinalizerScope::pendingCount()
{
    return pending().size();
}
