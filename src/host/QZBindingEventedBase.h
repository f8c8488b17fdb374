#pragma once

#include "host/QZBindingBase.h"
#include "host/QZEventProperty.h"
#include "host/QZProtectedValue.h"

#include <map>
#include <string>
#include <vector>

// The base of bindings that fire events: per event type an ordered list of
// listeners (duplicates kept) and one `on` callback, every one protected
// while kept.
//
// Events are how the platform reports to these bindings, on its own time:
// every firing is a report (QZScriptDeliveryScope), so an element whose
// script object the collector has judged dead hears nothing, and one that
// lives stays alive, binding and script object, until its listeners are
// done. Platform code that reaches a subclass still holds the binding for
// its whole call (a weak_ptr locked, a QZNonRetainingProxy, or
// shared_from_this at a delegate's entry): a script object may be finalized
// at any allocation before the event fires.
class QZBindingEventedBase : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    ~QZBindingEventedBase() override;
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    // The type's `on` callback or none.
    JSValueRef getCallbackWithType(const std::string& type, JSContextRef context);
    // Replaces the type's `on` callback; anything but a function clears it.
    void setCallbackWithType(const std::string& type, JSContextRef context, JSValueRef callback);

    JSValueRef _func_addEventListener(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_removeEventListener(JSContextRef context, size_t argc, const JSValueRef argv[]);

    // Fires with plain arguments and no event object.
    void triggerEvent(const std::string& type, size_t argc, const JSValueRef argv[]);
    // Fires with one event object, made only when someone listens.
    void triggerEvent(const std::string& type);
    void triggerEvent(const std::string& type, const QZEventProperty* properties);

    bool hasListenersFor(const std::string& type) const;

protected:
    std::map<std::string, std::vector<QZProtectedValue>> eventListeners;
    std::map<std::string, QZProtectedValue> onCallbacks;

private:
    // Calls the listeners, then the `on` callback, with this = the script
    // object, which the caller's delivery scope keeps alive.
    void dispatch(JSContextRef context, JSObjectRef target, const std::string& type, size_t argc,
                  const JSValueRef argv[]);
    void releaseListeners();
};

// ---- `on<type>` properties ---------------------------------------------------
//
// An evented binding declares each of its `on` callbacks with one table line:
//   QZEventCallback<"load">("onload"),
// which reads and replaces the type's callback through getCallbackWithType
// and setCallbackWithType.

template <size_t N>
struct QZEventType {
    constexpr QZEventType(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
    char text[N];
};

namespace QZBindingTrampolines {

template <QZEventType Type>
JSValueRef eventCallbackGetter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef* exception)
{
    return guardedGet<QZBindingEventedBase>(context, object, exception, [&](QZBindingEventedBase& binding) {
        return binding.getCallbackWithType(Type.text, context);
    });
}

template <QZEventType Type>
bool eventCallbackSetter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef value,
                         JSValueRef* exception)
{
    return guardedSet<QZBindingEventedBase>(context, object, exception, [&](QZBindingEventedBase& binding) {
        binding.setCallbackWithType(Type.text, context, value);
    });
}

} // namespace QZBindingTrampolines

template <QZEventType Type>
constexpr QZBindingMember QZEventCallback(const char* name)
{
    return {.name = name,
            .kind = QZBindingMember::Kind::Property,
            .getter = &QZBindingTrampolines::eventCallbackGetter<Type>,
            .setter = &QZBindingTrampolines::eventCallbackSetter<Type>};
}
