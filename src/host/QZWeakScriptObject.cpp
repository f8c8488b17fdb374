#include "host/QZWeakScriptObject.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"

namespace {

JSObjectRef objectOrNull(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    return JSValueToObject(context, value, nullptr);
}

} // namespace

void QZWeakScriptObject::watch(JSContextRef context, JSObjectRef target)
{
    clear(context);
    target_ = target;
    if (!context || !target)
        return;
    JSValueRef exception = nullptr;
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSObjectRef constructor =
        objectOrNull(context, JSObjectGetProperty(context, global, QZJSString("WeakRef"), &exception));
    if (exception || !constructor || !JSObjectIsConstructor(context, constructor))
        return;
    JSValueRef argument = target;
    JSObjectRef weakRef = JSObjectCallAsConstructor(context, constructor, 1, &argument, &exception);
    if (exception || !weakRef)
        return;
    JSObjectRef deref = objectOrNull(context, JSObjectGetProperty(context, weakRef, QZJSString("deref"), &exception));
    if (exception || !deref || !JSObjectIsFunction(context, deref))
        return;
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
