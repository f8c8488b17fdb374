#pragma once

#include <JavaScriptCore/JavaScript.h>

// A reference to a script object that does not keep it alive and that tells
// when the collector has judged the object dead. Finalization is lazy: a
// dead object's finalizer may run long after the collection, and until then
// a plain pointer to it still looks valid. A binding that the platform calls
// on its own (an input delegate) asks this before using its script object.
//
// Built on a script WeakRef, which the collector clears when the target is
// found dead, before any finalizer runs. Keep it in heap memory (a field of
// a binding): the collector scans the stack conservatively, and a copy on
// the stack would keep its target alive. Main thread only.
//
// The WeakRef constructor and its deref are taken as they were when the
// context was made, before any script ran: a script that later replaces or
// hides them cannot change what this answers.
class QZWeakScriptObject {
public:
    // Takes the context's own WeakRef and deref; call once, before any
    // script runs. forgetIntrinsics lets them go before the context goes.
    static void rememberIntrinsics(JSGlobalContextRef context);
    static void forgetIntrinsics(JSGlobalContextRef context);

    QZWeakScriptObject() = default;
    QZWeakScriptObject(const QZWeakScriptObject&) = delete;
    QZWeakScriptObject& operator=(const QZWeakScriptObject&) = delete;

    // Starts watching the object (outside finalizers: this calls the engine).
    void watch(JSContextRef context, JSObjectRef target);
    // Stops watching; context null (the view let go of it) skips the
    // unprotects. Safe inside finalizers.
    void clear(JSContextRef context);

    // The object while it lives, else null. Where the engine offers no
    // WeakRef the object counts as alive until clear().
    JSObjectRef get(JSContextRef context) const;

private:
    JSObjectRef target_ = nullptr; // not held: only compared, never read
    JSObjectRef weakRef_ = nullptr; // protected
    JSObjectRef deref_ = nullptr;   // protected: WeakRef.prototype.deref as it was
};
