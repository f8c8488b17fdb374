#include "canvas/webgl/QZWebGLRegistry.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"

namespace {

JSObjectRef makeWeakRef(JSContextRef context, JSObjectRef target)
{
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSValueRef constructor = JSObjectGetProperty(context, global, QZJSString("WeakRef"), nullptr);
    if (!constructor || !JSValueIsObject(context, constructor))
        return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef argv[] = {target};
    JSObjectRef weak = JSObjectCallAsConstructor(context, const_cast<JSObjectRef>(constructor), 1, argv, &exception);
    return exception ? nullptr : weak;
}

} // namespace

void QZWebGLRegistry::add(JSContextRef context, GLuint name, JSObjectRef object)
{
    JSObjectRef weak = context && object ? makeWeakRef(context, object) : nullptr;
    if (weak)
        JSValueProtect(context, weak);
    remove(context, name);
    entries_[name] = weak;
}

void QZWebGLRegistry::remove(JSContextRef context, GLuint name)
{
    auto it = entries_.find(name);
    if (it == entries_.end())
        return;
    if (it->second)
        unprotectScriptValue(context, it->second);
    entries_.erase(it);
}

JSValueRef QZWebGLRegistry::lookup(JSContextRef context, GLuint name) const
{
    auto it = entries_.find(name);
    if (!context || it == entries_.end() || !it->second)
        return nullptr;
    JSObjectRef weak = it->second;
    JSValueRef deref = JSObjectGetProperty(context, weak, QZJSString("deref"), nullptr);
    if (!deref || !JSValueIsObject(context, deref))
        return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef target = JSObjectCallAsFunction(context, const_cast<JSObjectRef>(deref), weak, 0, nullptr, &exception);
    if (exception || !target || !JSValueIsObject(context, target))
        return nullptr;
    return target;
}

std::vector<GLuint> QZWebGLRegistry::names() const
{
    std::vector<GLuint> all;
    all.reserve(entries_.size());
    for (const auto& [name, weak] : entries_)
        all.push_back(name);
    return all;
}

void QZWebGLRegistry::clear(JSContextRef context)
{
    dropScriptObjects(context);
    entries_.clear();
}

void QZWebGLRegistry::dropScriptObjects(JSContextRef context)
{
    for (auto& [name, weak] : entries_) {
        if (weak)
            unprotectScriptValue(context, weak);
        weak = nullptr;
    }
}
