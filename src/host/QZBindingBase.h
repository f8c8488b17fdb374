#pragma once

#include "host/QZBindingClassInfo.h"
#include "host/QZPrivateData.h"
#include "host/QZScriptException.h"
#include "host/QZWeakScriptObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>

class QZJavaScriptView;

// The base of every engine object that scripts see. Its script object holds
// it (through a QZBindingReference as private data); it holds neither its
// script object nor the script view.
class QZBindingBase : public std::enable_shared_from_this<QZBindingBase> {
public:
    static const QZBindingClassInfo classInfo;
    virtual const QZBindingClassInfo& bindingClass() const { return classInfo; }

    QZBindingBase() = default;
    virtual ~QZBindingBase();
    QZBindingBase(const QZBindingBase&) = delete;
    QZBindingBase& operator=(const QZBindingBase&) = delete;

    // `new Quazel.<Name>(...)`; overrides run the inherited step first.
    virtual void initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[]);
    // Once the script object exists; overrides run the inherited step first.
    virtual void createWithJSObject(JSObjectRef object, QZJavaScriptView* view);
    // Just before the script object lets go of the binding: stop pending work.
    virtual void prepareGarbageCollection();
    // Right after prepareGarbageCollection, when the script object goes: let
    // go of every script value kept for it. Overrides release theirs, then
    // run the inherited step, which clears jsObject and scriptView.
    virtual void detachFromScriptObject();

    // Makes the script object of a binding of any class: constants defined,
    // private data set, createWithJSObject sent.
    static JSObjectRef createJSObjectWithContext(JSContextRef context, QZJavaScriptView* view,
                                                 std::shared_ptr<QZBindingBase> instance);

    // The binding of a value, or null when it carries none.
    static QZBindingBase* fromValue(JSContextRef context, JSValueRef value);
    static QZBindingBase* fromObject(JSObjectRef object);
    // The binding when it is a K or a subclass of K, else null.
    template <typename K>
    static K* fromObjectAs(JSObjectRef object)
    {
        QZBindingBase* binding = fromObject(object);
        if (!binding || !binding->bindingClass().isSubclassOf(&K::classInfo))
            return nullptr;
        return static_cast<K*>(binding);
    }
    template <typename K>
    static K* fromValueAs(JSContextRef context, JSValueRef value)
    {
        if (!value || !JSValueIsObject(context, value))
            return nullptr;
        return fromObjectAs<K>(const_cast<JSObjectRef>(value));
    }

    // The finalizer of binding script objects.
    static void finalizeScriptObject(JSObjectRef object);

    // The view's context, or none once the view has let go of it (teardown)
    // or the script object was collected: pass it to unprotectScriptValue.
    JSContextRef scriptContext() const;

    // The script object while the collector has not judged it dead; null
    // once it has (its finalizer may still be to come, and until then
    // jsObject looks valid), without a context, and for bindings that do not
    // watch their script object. Calls the engine: main thread, outside
    // finalizers. Reports from native code go through QZScriptDeliveryScope,
    // which asks this.
    JSObjectRef liveScriptObject() const;

    // Not held; both are null once the script object was collected.
    JSObjectRef jsObject = nullptr;
    QZJavaScriptView* scriptView = nullptr;

protected:
    // For bindings that the platform reports to on its own (delegates,
    // completions, notifications): from now on liveScriptObject() tells
    // whether the script object still lives. Called once the script object
    // exists (createWithJSObject); the evented base does it for its
    // subclasses.
    void watchScriptObject();

private:
    // A field, so in heap memory: a copy on the stack would keep the object
    // alive for the conservative collector.
    QZWeakScriptObject jsSelf_;
};

// The private data of a binding's script object: the one reference by which
// the script object holds its binding.
class QZBindingReference final : public QZPrivateData {
public:
    explicit QZBindingReference(std::shared_ptr<QZBindingBase> binding) : binding(std::move(binding)) {}
    Kind kind() const override { return Kind::BindingReference; }

    std::shared_ptr<QZBindingBase> binding;
};

// ---- Member tables -------------------------------------------------------
//
// A binding class lists its script surface at the bottom of its .cpp:
//
//   const QZBindingMember kQZBindingFooMembers[] = {
//       QZFunction<&QZBindingFoo::_func_bar>("bar"),
//       QZProperty<&QZBindingFoo::_get_baz, &QZBindingFoo::_set_baz>("baz"),
//       QZReadOnlyProperty<&QZBindingFoo::_get_qux>("qux"),
//       QZConstant("LIMIT", 16),
//   };
//
// The trampolines check that `this` carries a binding of the declaring class
// (or a subclass) before they call the member; members are virtual where a
// subclass replaces them, so the most derived implementation runs.

namespace QZBindingTrampolines {

template <typename T>
struct MemberClass;
template <typename K, typename R, typename... A>
struct MemberClass<R (K::*)(A...)> {
    using type = K;
};

void logCallbackException(const char* what);
JSValueRef undefinedFor(JSContextRef context, QZBindingBase* binding);

// Runs a member call at the engine boundary: a native exception becomes a
// log line and the fallback result.
template <typename R, typename Call>
R guarded(R fallback, Call&& call)
{
    try {
        return call();
    } catch (const std::exception& error) {
        logCallbackException(error.what());
    } catch (...) {
        logCallbackException("unknown exception");
    }
    return fallback;
}

// The same, for a call from script: a script exception raised while the
// member converts its arguments (QZScriptException) stops the member and is
// handed to the engine, which throws it in the caller.
template <typename R, typename Call>
R guarded(JSContextRef context, JSValueRef* exception, R fallback, Call&& call)
{
    QZScriptException::CallScope scope(context);
    R result = guarded(fallback, [&]() -> R {
        try {
            return call();
        } catch (const QZScriptException::Stop&) {
            return fallback;
        }
    });
    return scope.handOver(exception) ? fallback : result;
}

// A function call on a K's script object: the call runs only when `this`
// carries a K (or a subclass), under the guard above; no result reads as
// undefined.
template <typename K, typename Call>
JSValueRef guardedCall(JSContextRef context, JSObjectRef thisObject, JSValueRef* exception, Call&& call)
{
    K* binding = QZBindingBase::fromObjectAs<K>(thisObject);
    if (!binding)
        return JSValueMakeUndefined(context);
    JSValueRef result = guarded<JSValueRef>(context, exception, nullptr, [&] { return call(*binding); });
    return result ? result : undefinedFor(context, binding);
}

template <auto Member>
JSValueRef function(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t argc, const JSValueRef argv[],
                    JSValueRef* exception)
{
    using K = typename MemberClass<decltype(Member)>::type;
    return guardedCall<K>(context, thisObject, exception,
                          [&](K& binding) { return (binding.*Member)(context, argc, argv); });
}

// A property read or write of a K's script object: the call runs only when
// the object carries a K (or a subclass), under the guard above.
template <typename K, typename Get>
JSValueRef guardedGet(JSContextRef context, JSObjectRef object, JSValueRef* exception, Get&& get)
{
    K* binding = QZBindingBase::fromObjectAs<K>(object);
    if (!binding)
        return nullptr;
    return guarded<JSValueRef>(context, exception, nullptr, [&] { return get(*binding); });
}

template <typename K, typename Set>
bool guardedSet(JSContextRef context, JSObjectRef object, JSValueRef* exception, Set&& set)
{
    K* binding = QZBindingBase::fromObjectAs<K>(object);
    if (binding)
        guarded(context, exception, true, [&] {
            set(*binding);
            return true;
        });
    // The engine counts every write to a setter as done.
    return true;
}

template <auto Getter>
JSValueRef getter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef* exception)
{
    using K = typename MemberClass<decltype(Getter)>::type;
    return guardedGet<K>(context, object, exception, [&](K& binding) { return (binding.*Getter)(context); });
}

template <auto Setter>
bool setter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef value, JSValueRef* exception)
{
    using K = typename MemberClass<decltype(Setter)>::type;
    return guardedSet<K>(context, object, exception, [&](K& binding) { (binding.*Setter)(context, value); });
}

template <typename T>
struct FieldClass;
template <typename K, typename T>
struct FieldClass<T K::*> {
    using type = K;
};

// A field as a script value: numbers as numbers, texts as strings.
JSValueRef fieldValue(JSContextRef context, double value);
JSValueRef fieldValue(JSContextRef context, const std::string& value);

template <auto Field>
JSValueRef fieldGetter(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef* exception)
{
    using K = typename FieldClass<decltype(Field)>::type;
    return guardedGet<K>(context, object, exception, [&](K& binding) { return fieldValue(context, binding.*Field); });
}

} // namespace QZBindingTrampolines

template <auto Member>
constexpr QZBindingMember QZFunction(const char* name)
{
    return {.name = name, .kind = QZBindingMember::Kind::Function, .function = &QZBindingTrampolines::function<Member>};
}

template <auto Getter, auto Setter>
constexpr QZBindingMember QZProperty(const char* name)
{
    return {.name = name,
            .kind = QZBindingMember::Kind::Property,
            .getter = &QZBindingTrampolines::getter<Getter>,
            .setter = &QZBindingTrampolines::setter<Setter>};
}

template <auto Getter>
constexpr QZBindingMember QZReadOnlyProperty(const char* name)
{
    return {.name = name, .kind = QZBindingMember::Kind::Property, .getter = &QZBindingTrampolines::getter<Getter>};
}

// A read-only property that answers a plain field of the binding (a number
// or a text), for bindings that only carry values.
template <auto Field>
constexpr QZBindingMember QZReadOnlyField(const char* name)
{
    return {.name = name, .kind = QZBindingMember::Kind::Property, .getter = &QZBindingTrampolines::fieldGetter<Field>};
}

constexpr QZBindingMember QZConstant(const char* name, double value)
{
    return {.name = name, .kind = QZBindingMember::Kind::Constant, .numberValue = value};
}

// Keeps a literal 0 from reading as a null string.
constexpr QZBindingMember QZConstant(const char* name, int value)
{
    return QZConstant(name, static_cast<double>(value));
}

constexpr QZBindingMember QZConstant(const char* name, const char* value)
{
    return {.name = name, .kind = QZBindingMember::Kind::Constant, .stringValue = value};
}

// The factory of a class that `new` can make.
template <typename K>
std::shared_ptr<QZBindingBase> QZMakeBinding()
{
    return std::make_shared<K>();
}
