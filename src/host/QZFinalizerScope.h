#pragma once

#include <JavaScriptCore/JavaScript.h>

// Marks the time a script object's finalizer runs. The collector may run
// finalizers inside any allocation, where no engine call that takes a
// context is allowed: unprotects asked for then are queued and carried out
// at the next safe point of the script view (drain), or dropped with their
// context (discard).
class QZFinalizerScope {
public:
    QZFinalizerScope();
    ~QZFinalizerScope();
    QZFinalizerScope(const QZFinalizerScope&) = delete;
    QZFinalizerScope& operator=(const QZFinalizerScope&) = delete;

    static bool isActive();

    static void deferUnprotect(JSContextRef context, JSValueRef value);
    // Unprotects what was queued for the context (main thread, outside
    // finalizers).
    static void drain(JSContextRef context);
    // Forgets what was queued for a context that is going away.
    static void discard(JSContextRef context);
    static size_t pendingCount();
};
