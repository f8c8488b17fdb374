/*
 * Makes and serves the script "Event" objects. createJSObjectWithContext builds the binding with a
 * type and protects the target, and the getters hand both to script. The target is unprotected
 * when the script object goes or when the binding is destroyed.
 */
#include "host/QZBindingEvent.h"

#include "host/QZScriptValue.h"

QZBindingEvent::~QZBindingEvent()
{
    releaseTarget();
}

void QZBindingEvent::detachFromScriptObject()
{
    releaseTarget();
    QZBindingBase::detachFromScriptObject();
}

void QZBindingEvent::releaseTarget()
{
    // After the first call the field is null, so the destructor's call after
    // detachFromScriptObject unprotects nothing.
    if (jsTarget_)
        unprotectScriptValue(scriptContext(), jsTarget_);
    jsTarget_ = nullptr;
}

JSObjectRef QZBindingEvent::createJSObjectWithContext(JSContextRef context, QZJavaScriptView* view,
                                                      const std::string& type, JSValueRef target)
{
    auto event = std::make_shared<QZBindingEvent>();
    event->initWithContext(context, 0, nullptr);
    event->type_ = type;
    QZBindingEvent* made = event.get();
    JSObjectRef object = QZBindingBase::createJSObjectWithContext(context, view, std::move(event));
    // The target is protected only once the script object exists; an event made without a target
    // keeps none.
    if (object && target) {
        JSValueProtect(context, target);
        made->jsTarget_ = target;
    }
    return object;
}

JSValueRef QZBindingEvent::_get_type(JSContextRef context)
{
    // Events made with new have no type, so the getter gives null and the trampoline passes that
    // null on.
    if (!type_)
        return nullptr;
    return stringToScriptValue(context, *type_);
}

JSValueRef QZBindingEvent::_get_target(JSContextRef)
{
    return jsTarget_;
}

JSValueRef QZBindingEvent::_func_preventDefault(JSContextRef, size_t, const JSValueRef[])
{
    // guardedCall turns this null result into undefined for the script.
    return nullptr;
}

JSValueRef QZBindingEvent::_func_stopPropagation(JSContextRef, size_t, const JSValueRef[])
{
    return nullptr;
}

namespace {
constexpr QZBindingMember kQZBindingEventMembers[] = {
    QZReadOnlyProperty<&QZBindingEvent::_get_target>("target"),
    QZReadOnlyProperty<&QZBindingEvent::_get_target>("currentTarget"),
    QZReadOnlyProperty<&QZBindingEvent::_get_type>("type"),
    QZFunction<&QZBindingEvent::_func_preventDefault>("preventDefault"),
    QZFunction<&QZBindingEvent::_func_stopPropagation>("stopPropagation"),
};
} // namespace

const QZBindingClassInfo QZBindingEvent::classInfo = {"Event", &QZBindingBase::classInfo, kQZBindingEventMembers,
                                                      &QZMakeBinding<QZBindingEvent>};
