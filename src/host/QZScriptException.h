#pragma once

#include <JavaScriptCore/JavaScript.h>

// The script exception of the native call in progress.
//
// Converting a script argument can run script (valueOf, toString, getters),
// and what that script throws must stop the native call and reach its
// caller, as it does in a browser. Swallowing it would let the call go on
// converting the next argument, and a valueOf that calls the same member
// again would then recurse without end.
//
// Every native call boundary opens a CallScope; conversions that see a
// thrown exception call raise(), which keeps the first exception in the
// scope and unwinds the native call with Stop. Outside any scope (native
// code called from the run loop) nothing is thrown and the exception is
// dropped, as before.
class QZScriptException {
public:
    // Unwinds a native call; deliberately not a std::exception, so that the
    // boundary's logging of native failures does not report it.
    struct Stop {};

    class CallScope {
    public:
        explicit CallScope(JSContextRef context);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

        // Moves the kept exception, if any, into the engine's out-parameter
        // (or drops it when there is none); true when there was one.
        bool handOver(JSValueRef* exception);

    private:
        JSContextRef context_;
        JSContextRef outerContext_;
        JSValueRef outerPending_;
    };

    // Inside a scope: keeps the exception (the first one wins) and throws
    // Stop. Outside one: returns, and the exception is dropped.
    static void raise(JSContextRef context, JSValueRef exception);
    // Inside a scope whose call already threw: throws Stop again, so a call
    // that caught Stop on its own runs no further script conversions.
    static void stopIfPending();
};
