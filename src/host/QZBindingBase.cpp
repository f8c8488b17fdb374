/*
 * Ties engine objects to their script objects. createJSObjectWithContext makes the script object
 * and stores an owning QZBindingReference as its private data, and fromObject and fromValue read
 * that data back. finalizeScriptObject takes it out when the collector runs, then calls
 * prepareGarbageCollection and detachFromScriptObject. The trampoline helpers log native
 * exceptions and supply undefined results.
 */
#include "host/QZBindingBase.h"

#include "host/QZClassLoader.h"
#include "host/QZFinalizerScope.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZLoadedJSClass.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"

const QZBindingClassInfo QZBindingBase::classInfo = {"Base", nullptr, {}, &QZMakeBinding<QZBindingBase>};

QZBindingBase::~QZBindingBase()
{
    jsSelf_.clear(scriptContext());
}

void QZBindingBase::initWithContext(JSContextRef, size_t, const JSValueRef[]) {}

void QZBindingBase::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    jsObject = object;
    scriptView = view;
}

void QZBindingBase::prepareGarbageCollection() {}

void QZBindingBase::detachFromScriptObject()
{
    jsSelf_.clear(scriptContext());
    jsObject = nullptr;
    scriptView = nullptr;
}

JSContextRef QZBindingBase::scriptContext() const
{
    return scriptView ? scriptView->jsGlobalContext() : nullptr;
}

void QZBindingBase::watchScriptObject()
{
    // Without a context (no view, or the view has let go of it), nothing is watched and
    // liveScriptObject keeps answering null.
    if (JSContextRef context = scriptContext())
        jsSelf_.watch(context, jsObject);
}

JSObjectRef QZBindingBase::liveScriptObject() const
{
    JSContextRef context = scriptContext();
    if (!context || !jsObject)
        return nullptr;
    return jsSelf_.get(context);
}

JSObjectRef QZBindingBase::createJSObjectWithContext(JSContextRef context, QZJavaScriptView* view,
                                                     std::shared_ptr<QZBindingBase> instance)
{
    if (!view || !instance)
        return nullptr;
    const QZLoadedJSClass& loaded = view->classLoader()->getJSClass(instance->bindingClass());
    JSObjectRef object = JSObjectMake(context, loaded.jsClass(), nullptr);
    loaded.defineConstants(context, object);
    // The raw pointer is taken before the shared pointer moves into the reference. From then on,
    // that reference is how the script object holds the binding.
    QZBindingBase* binding = instance.get();
    JSObjectSetPrivate(object, new QZBindingReference(std::move(instance)));
    // Sent after the private data is set, so an override can already find the binding through
    // fromObject.
    binding->createWithJSObject(object, view);
    return object;
}

QZBindingBase* QZBindingBase::fromObject(JSObjectRef object)
{
    QZPrivateData* data = QZPrivateData::of(object);
    // The kind check keeps private data of other kinds from being cast to a binding reference.
    if (!data || data->kind() != QZPrivateData::Kind::BindingReference)
        return nullptr;
    return static_cast<QZBindingReference*>(data)->binding.get();
}

QZBindingBase* QZBindingBase::fromValue(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    return fromObject(const_cast<JSObjectRef>(value));
}

void QZBindingBase::finalizeScriptObject(JSObjectRef object)
{
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::BindingReference)
        return;
    // Finalizers may run inside any allocation: whatever the binding lets go
    // of here only queues its unprotects (QZFinalizerScope).
    QZFinalizerScope scope;
    try {
        // The binding is moved out, and the private data is cleared and deleted, before the hooks
        // run, so fromObject on this object gives null during them. The local pointer keeps the
        // binding alive until the block ends, where it may be destroyed.
        std::shared_ptr<QZBindingBase> binding = std::move(static_cast<QZBindingReference*>(data)->binding);
        JSObjectSetPrivate(object, nullptr);
        delete data;
        if (binding) {
            binding->prepareGarbageCollection();
            binding->detachFromScriptObject();
        }
    } catch (...) {
        platform::Log::line("Error: a binding failed while it was being collected.");
    }
}

namespace QZBindingTrampolines {

void logCallbackException(const char* what)
{
    platform::Log::line(std::string("Error: native exception in a script call: ") + what);
}

JSValueRef fieldValue(JSContextRef context, double value)
{
    return JSValueMakeNumber(context, value);
}

JSValueRef fieldValue(JSContextRef context, const std::string& value)
{
    return stringToScriptValue(context, value);
}

JSValueRef undefinedFor(JSContextRef context, QZBindingBase* binding)
{
    if (binding->scriptView)
        return binding->scriptView->jsUndefined();
    return JSValueMakeUndefined(context);
}

} // namespace QZBindingTrampolines
