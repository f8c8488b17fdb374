/*
 * Keeps a binding's script listeners and calls them for native events. addEventListener and
 * removeEventListener fill per-type lists, and setCallbackWithType holds at most one on-callback
 * per type. triggerEvent checks for listeners, opens a delivery scope, optionally builds an Event
 * object, and hands off to dispatch. dispatch calls the list in order and then the on-callback.
 * Each kept function stays protected until removal, replacement, detachFromScriptObject or the
 * destructor releases it.
 */
#include "host/QZBindingEventedBase.h"

#include "host/QZBindingEvent.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZProtectedSnapshot.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"

#include <algorithm>
#include <optional>

namespace {

JSObjectRef toObjectOrNone(JSContextRef context, JSValueRef value)
{
    // Undefined and null count as no object. Conversion errors are dropped, since no exception
    // slot is passed.
    if (!value || JSValueIsUndefined(context, value) || JSValueIsNull(context, value))
        return nullptr;
    return JSValueToObject(context, value, nullptr);
}

struct ListenerArguments {
    std::string type;
    JSObjectRef listener;
};

// The type and listener of add- and removeEventListener, or none. A listener
// that converts to nothing (undefined, null) is never kept.
std::optional<ListenerArguments> listenerArguments(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Fewer than two arguments, a type that does not convert, or a missing listener all make the
    // call do nothing.
    if (argc < 2)
        return std::nullopt;
    auto type = scriptValueToString(context, argv[0]);
    if (!type)
        return std::nullopt;
    JSObjectRef listener = toObjectOrNone(context, argv[1]);
    if (!listener)
        return std::nullopt;
    return ListenerArguments{std::move(*type), listener};
}

} // namespace

QZBindingEventedBase::~QZBindingEventedBase()
{
    releaseListeners();
}

void QZBindingEventedBase::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    // Watching lets triggerEvent's delivery scope tell whether the script object still lives.
    watchScriptObject();
}

void QZBindingEventedBase::detachFromScriptObject()
{
    // Released before the base step, because that step clears scriptView and with it the context
    // the releases use.
    releaseListeners();
    QZBindingBase::detachFromScriptObject();
}

void QZBindingEventedBase::releaseListeners()
{
    // With no context, as during teardown, the releases only forget the values.
    JSContextRef context = scriptContext();
    for (auto& [type, listeners] : eventListeners) {
        for (QZProtectedValue& listener : listeners)
            listener.release(context);
    }
    for (auto& [type, callback] : onCallbacks)
        callback.release(context);
    eventListeners.clear();
    onCallbacks.clear();
}

bool QZBindingEventedBase::hasListenersFor(const std::string& type) const
{
    auto it = eventListeners.find(type);
    // A type whose list was emptied by removals counts as having no listeners.
    return (it != eventListeners.end() && !it->second.empty()) || onCallbacks.count(type);
}

JSValueRef QZBindingEventedBase::getCallbackWithType(const std::string& type, JSContextRef)
{
    auto it = onCallbacks.find(type);
    return it == onCallbacks.end() ? nullptr : it->second.get();
}

void QZBindingEventedBase::setCallbackWithType(const std::string& type, JSContextRef context, JSValueRef callback)
{
    auto it = onCallbacks.find(type);
    if (it != onCallbacks.end()) {
        it->second.release(context);
        onCallbacks.erase(it);
    }
    JSObjectRef function = toObjectOrNone(context, callback);
    // A value that is not a function, such as null or a number, only clears the old callback.
    if (function && JSObjectIsFunction(context, function))
        onCallbacks[type] = QZProtectedValue(context, function);
}

JSValueRef QZBindingEventedBase::_func_addEventListener(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (auto arguments = listenerArguments(context, argc, argv))
        eventListeners[arguments->type].emplace_back(context, arguments->listener);
    return nullptr;
}

JSValueRef QZBindingEventedBase::_func_removeEventListener(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    auto arguments = listenerArguments(context, argc, argv);
    if (!arguments)
        return nullptr;
    auto it = eventListeners.find(arguments->type);
    if (it == eventListeners.end())
        return nullptr;
    JSObjectRef listener = arguments->listener;
    auto& listeners = it->second;
    // Entries match by strict equality, so only the same function object removes an entry, and
    // only the first one found.
    auto found = std::find_if(listeners.begin(), listeners.end(),
                              [&](const QZProtectedValue& entry) { return JSValueIsStrictEqual(context, entry.get(), listener); });
    if (found != listeners.end()) {
        found->release(context);
        listeners.erase(found);
    }
    return nullptr;
}

void QZBindingEventedBase::dispatch(JSContextRef context, JSObjectRef target, const std::string& type, size_t argc,
                                    const JSValueRef argv[])
{
    auto it = eventListeners.find(type);
    if (it != eventListeners.end() && !it->second.empty()) {
        // Listeners of a dispatch that is running stay protected until it
        // ends, so a listener removed (and collected) by an earlier one is
        // still safe to call.
        QZProtectedSnapshot snapshot(context, it->second);
        for (const QZProtectedValue& entry : snapshot.values()) {
            JSObjectRef listener = entry.object();
            // The view may go away inside a listener (never in practice, but
            // a listener must not reach a freed view).
            if (!scriptView)
                return;
            // Listeners are kept even when they are not functions, so each one is checked before
            // the call.
            if (JSObjectIsFunction(context, listener))
                scriptView->invokeCallback(listener, target, argc, argv);
        }
    }
    if (!scriptView)
        return;
    auto callback = onCallbacks.find(type);
    if (callback != onCallbacks.end()) {
        // Kept for the call: the callback may replace itself.
        QZProtectedValue function(context, callback->second.get());
        scriptView->invokeCallback(function.object(), target, argc, argv);
        function.release(context);
    }
}

void QZBindingEventedBase::triggerEvent(const std::string& type, size_t argc, const JSValueRef argv[])
{
    // Returning early skips the delivery scope, and in the other overload the Event object too,
    // when nobody listens.
    if (!hasListenersFor(type))
        return;
    QZScriptDeliveryScope delivery(*this);
    // The scope yields no context when the script object is gone, and then nothing is sent.
    if (JSContextRef context = delivery.context())
        dispatch(context, delivery.scriptObject(), type, argc, argv);
}

void QZBindingEventedBase::triggerEvent(const std::string& type)
{
    triggerEvent(type, nullptr);
}

void QZBindingEventedBase::triggerEvent(const std::string& type, const QZEventProperty* properties)
{
    if (!hasListenersFor(type))
        return;
    QZScriptDeliveryScope delivery(*this);
    JSContextRef context = delivery.context();
    if (!context)
        return;
    JSObjectRef event = QZBindingEvent::createJSObjectWithContext(context, scriptView, type, delivery.scriptObject());
    if (!event)
        return;
    // The list ends at the first entry with no name. A null list adds nothing beyond type and
    // target.
    for (const QZEventProperty* property = properties; property && property->name; ++property) {
        JSObjectSetProperty(context, event, QZJSString(property->name), property->value,
                            kJSPropertyAttributeReadOnly, nullptr);
    }
    JSValueRef argument = event;
    // Listeners get the event as their only argument, with the binding's script object as the
    // event's target.
    dispatch(context, delivery.scriptObject(), type, 1, &argument);
}

namespace {
constexpr QZBindingMember kQZBindingEventedBaseMembers[] = {
    QZFunction<&QZBindingEventedBase::_func_addEventListener>("addEventListener"),
    QZFunction<&QZBindingEventedBase::_func_removeEventListener>("removeEventListener"),
};
} // namespace

const QZBindingClassInfo QZBindingEventedBase::classInfo = {"EventedBase", &QZBindingBase::classInfo, kQZBindingEventedBaseMembers,
                                                            &QZMakeBinding<QZBindingEventedBase>};
