/*
 * Keeps a process-wide table, keyed by global context, of the protected WeakRef constructor and
 * its prototype's deref. Each watcher builds its own WeakRef through that table.
 * rememberIntrinsics must capture the originals before scripts run, and forgetIntrinsics
 * unprotects them before the context goes. watch() makes and protects a WeakRef for the target.
 * get() calls the remembered deref on it and accepts only the exact target pointer. clear() drops
 * the watcher's protections and forgets the target.
 */
#include "host/QZWeakScriptObject.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"

#include <map>

namespace {

// The WeakRef constructor and deref of each context as they were at its
// start; both protected while listed.
struct Intrinsics {
    JSObjectRef constructor = nullptr;
    JSObjectRef deref = nullptr;
};

std::map<JSGlobalContextRef, Intrinsics>& intrinsicsByContext()
{
    // A function-local static shared by every context, keyed by global contexts; intrinsicsFor
    // maps a context to its global one before looking it up.
    static std::map<JSGlobalContextRef, Intrinsics> byContext;
    return byContext;
}

JSObjectRef objectOrNull(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    return JSValueToObject(context, value, nullptr);
}

// The context's WeakRef and deref as they are now.
Intrinsics readIntrinsics(JSContextRef context)
{
    JSValueRef exception = nullptr;
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSObjectRef constructor =
        objectOrNull(context, JSObjectGetProperty(context, global, QZJSString("WeakRef"), &exception));
    // Any failure returns empty members, and callers treat a null constructor as "no WeakRef":
    // rememberIntrinsics then stores nothing and watch() makes no WeakRef.
    if (exception || !constructor || !JSObjectIsConstructor(context, constructor))
        return {};
    JSObjectRef prototype =
        objectOrNull(context, JSObjectGetProperty(context, constructor, QZJSString("prototype"), &exception));
    if (exception || !prototype)
        return {};
    JSObjectRef deref = objectOrNull(context, JSObjectGetProperty(context, prototype, QZJSString("deref"), &exception));
    if (exception || !deref || !JSObjectIsFunction(context, deref))
        return {};
    return {constructor, deref};
}

// The intrinsics remembered for the context; a context nobody remembered
// anything for (one made outside a script view) gets what it has now.
Intrinsics intrinsicsFor(JSContextRef context)
{
    auto& byContext = intrinsicsByContext();
    auto found = byContext.find(JSContextGetGlobalContext(context));
    return found != byContext.end() ? found->second : readIntrinsics(context);
}

} // namespace

void QZWeakScriptObject::rememberIntrinsics(JSGlobalContextRef context)
{
    // A repeated call first releases the earlier entry's protections, so the counts stay balanced
    // instead of being overwritten and lost.
    forgetIntrinsics(context);
    Intrinsics intrinsics = readIntrinsics(context);
    if (!intrinsics.constructor)
        return;
    JSValueProtect(context, intrinsics.constructor);
    JSValueProtect(context, intrinsics.deref);
    intrinsicsByContext()[context] = intrinsics;
}

void QZWeakScriptObject::forgetIntrinsics(JSGlobalContextRef context)
{
    auto& byContext = intrinsicsByContext();
    auto found = byContext.find(context);
    if (found == byContext.end())
        return;
    JSValueUnprotect(context, found->second.constructor);
    JSValueUnprotect(context, found->second.deref);
    byContext.erase(found);
}

void QZWeakScriptObject::watch(JSContextRef context, JSObjectRef target)
{
    clear(context);
    target_ = target;
    if (!context || !target)
        return;
    // For a context with no table entry, this reads the live globals, which scripts may already
    // have replaced.
    Intrinsics intrinsics = intrinsicsFor(context);
    if (!intrinsics.constructor)
        return;
    JSValueRef exception = nullptr;
    JSValueRef argument = target;
    JSObjectRef weakRef = JSObjectCallAsConstructor(context, intrinsics.constructor, 1, &argument, &exception);
    if (exception || !weakRef)
        return;
    JSObjectRef deref = intrinsics.deref;
    // deref is protected again for each watcher so that clear() can unprotect it without touching
    // the table's own protection; protection is counted, so both owners stay balanced.
    JSValueProtect(context, weakRef);
    JSValueProtect(context, deref);
    weakRef_ = weakRef;
    deref_ = deref;
}

void QZWeakScriptObject::clear(JSContextRef context)
{
    unprotectScriptValue(context, weakRef_);
    unprotectScriptValue(context, deref_);
    weakRef_ = nullptr;
    deref_ = nullptr;
    target_ = nullptr;
}

JSObjectRef QZWeakScriptObject::get(JSContextRef context) const
{
    if (!target_ || !context)
        return nullptr;
    // No WeakRef was made (the engine has none, or construction threw), so the target counts as
    // alive until clear().
    if (!weakRef_)
        return target_;
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context, deref_, weakRef_, 0, nullptr, &exception);
    // Compared as pointers, never read: anything but the target itself (a
    // replaced WeakRef may answer anything) counts as gone.
    if (exception || result != target_)
        return nullptr;
    return target_;
}
