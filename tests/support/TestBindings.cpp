/*
 * Defines script-visible classes for binding tests. Each class has a constexpr table that maps
 * script names to its _func_, _get_ and _set_ methods and to constants. Each also has a classInfo
 * that names it, points at its parent's classInfo and holds a factory. registerTestBindings()
 * hands all four classInfos to the registry. Static counters let tests watch construction,
 * destruction and prepareGarbageCollection() calls. TestEmitter also has a deferred path:
 * fireLater queues a closure on the main run loop that reaches the emitter through a non-retaining
 * proxy, and the destructor clears that proxy's target.
 */
#include "support/TestBindings.h"

#include "host/QZBindingRegistry.h"
#include "host/QZEventProperty.h"
#include "host/QZScriptValue.h"
#include "platform/runloop/RunLoop.h"

#include <stdexcept>

// Shared by all instances and never reset here. Tests compare them before and after script work to
// count objects created, destroyed or prepared.
int TestThing::prepareCount = 0;
int TestThing::liveCount = 0;
int TestEmitter::liveCount = 0;

void TestThing::prepareGarbageCollection()
{
    ++prepareCount;
}

JSValueRef TestThing::_func_noop(JSContextRef, size_t, const JSValueRef[])
{
    return nullptr;
}

JSValueRef TestThing::_func_add(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Fewer than two arguments return null without reading argv, and extra arguments are ignored.
    // For example, add(2, 3) returns 5.
    if (argc < 2)
        return nullptr;
    return JSValueMakeNumber(context, scriptValueToNumberFast(context, argv[0]) + scriptValueToNumberFast(context, argv[1]));
}

JSValueRef TestThing::_func_describe(JSContextRef context, size_t, const JSValueRef[])
{
    return stringToScriptValue(context, "thing");
}

JSValueRef TestThing::_func_throwsNative(JSContextRef, size_t, const JSValueRef[])
{
    // Lets a C++ exception leave a binding method, so tests can observe what the calling layer
    // does with it.
    throw std::runtime_error("native failure");
}

JSValueRef TestThing::_get_value(JSContextRef context)
{
    return JSValueMakeNumber(context, value);
}

void TestThing::_set_value(JSContextRef context, JSValueRef newValue)
{
    value = scriptValueToNumberFast(context, newValue);
}

JSValueRef TestThing::_get_readOnly(JSContextRef context)
{
    // Always 7. The table gives this property no setter.
    return JSValueMakeNumber(context, 7);
}

JSValueRef TestThing::_get_nothing(JSContextRef)
{
    // A getter that returns null, for tests of how the binding layer passes a null result to
    // scripts.
    return nullptr;
}

// Overrides the virtual TestThing method and is also listed in TestDerived's own table. Its
// "derived" result against "thing" shows which one a script reached.
JSValueRef TestDerived::_func_describe(JSContextRef context, size_t, const JSValueRef[])
{
    return stringToScriptValue(context, "derived");
}

JSValueRef TestDerived::_func_extra(JSContextRef context, size_t, const JSValueRef[])
{
    return JSValueMakeBoolean(context, true);
}

// The proxy refers to this emitter without owning it, and it exists before any closure can capture
// it.
TestEmitter::TestEmitter() : proxy_(QZNonRetainingProxy<TestEmitter>::proxyWithTarget(this))
{
    ++liveCount;
}

TestEmitter::~TestEmitter()
{
    // Closures queued by fireLater can hold the proxy after this emitter is gone, so the proxy is
    // detached from it here.
    proxy_->clearTarget();
    --liveCount;
}

JSValueRef TestEmitter::_func_fireLater(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // A type that cannot be read as a string becomes the empty string.
    const std::string type = scriptValueToString(context, argv[0]).value_or("");
    const bool plain = argc >= 2 && JSValueToBoolean(context, argv[1]);
    // The closure copies the proxy's shared pointer, the type and the flag, not this. It runs
    // later from the run loop, after this call has returned null.
    platform::RunLoop::main().invoke([proxy = proxy_, type, plain] {
        proxy->forward([&](TestEmitter& emitter) { emitter.report(type, plain); });
    });
    return nullptr;
}

void TestEmitter::report(const std::string& type, bool plain)
{
    JSContextRef context = scriptContext();
    // Without a script context there is nothing to fire into, so the report is dropped.
    if (!context)
        return;
    // An allocation before the firing, as a service's data would be.
    JSValueRef detail = stringToScriptValue(context, "reported " + type);
    if (plain) {
        triggerEvent(type, 1, &detail);
        return;
    }
    // The property list ends with a {nullptr, nullptr} entry.
    const QZEventProperty properties[] = {{"detail", detail}, {nullptr, nullptr}};
    triggerEvent(type, properties);
}

JSValueRef TestEmitter::_func_fire(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc >= 1)
        triggerEvent(scriptValueToString(context, argv[0]).value_or(""));
    return nullptr;
}

JSValueRef TestEmitter::_func_fireWith(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    QZEventProperty properties[] = {
        {"detail", JSValueMakeNumber(context, 42)},
        {"label", stringToScriptValue(context, "x")},
        {nullptr, nullptr},
    };
    triggerEvent(scriptValueToString(context, argv[0]).value_or(""), properties);
    return nullptr;
}

JSValueRef TestEmitter::_func_fireArgs(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Every argument after the type goes through unchanged. For example, fireArgs("x", 1, 2) fires
    // "x" with the two numbers.
    if (argc >= 1)
        triggerEvent(scriptValueToString(context, argv[0]).value_or(""), argc - 1, argv + 1);
    return nullptr;
}

JSValueRef TestEmitter::_get_onload(JSContextRef context)
{
    // The onload property reads and writes the callback registered for the "load" type.
    return getCallbackWithType("load", context);
}

void TestEmitter::_set_onload(JSContextRef context, JSValueRef value)
{
    setCallbackWithType("load", context, value);
}

namespace {

constexpr QZBindingMember kEmitterMembers[] = {
    QZFunction<&TestEmitter::_func_fire>("fire"),
    QZFunction<&TestEmitter::_func_fireWith>("fireWith"),
    QZFunction<&TestEmitter::_func_fireArgs>("fireArgs"),
    QZFunction<&TestEmitter::_func_fireLater>("fireLater"),
    QZProperty<&TestEmitter::_get_onload, &TestEmitter::_set_onload>("onload"),
};

constexpr QZBindingMember kThingMembers[] = {
    QZFunction<&TestThing::_func_noop>("noop"),
    QZFunction<&TestThing::_func_add>("add"),
    QZFunction<&TestThing::_func_describe>("describe"),
    QZFunction<&TestThing::_func_throwsNative>("throwsNative"),
    QZProperty<&TestThing::_get_value, &TestThing::_set_value>("value"),
    QZReadOnlyProperty<&TestThing::_get_readOnly>("readOnly"),
    QZReadOnlyProperty<&TestThing::_get_nothing>("nothing"),
    QZConstant("LIMIT", 16),
    QZConstant("ZERO", 0),
    QZConstant("NAME", "thing"),
};

constexpr QZBindingMember kDerivedMembers[] = {
    QZFunction<&TestDerived::_func_describe>("describe"),
    QZFunction<&TestDerived::_func_extra>("extra"),
};

} // namespace

// TestDerived names TestThing's classInfo as its parent, so its table only adds describe and
// extra. TestOther has an empty member list.
const QZBindingClassInfo TestThing::classInfo = {"TestThing", &QZBindingBase::classInfo, kThingMembers,
                                                 &QZMakeBinding<TestThing>};
const QZBindingClassInfo TestDerived::classInfo = {"TestDerived", &TestThing::classInfo, kDerivedMembers,
                                                   &QZMakeBinding<TestDerived>};
const QZBindingClassInfo TestOther::classInfo = {"TestOther", &QZBindingBase::classInfo, {}, &QZMakeBinding<TestOther>};

const QZBindingClassInfo TestEmitter::classInfo = {"TestEmitter", &QZBindingEventedBase::classInfo, kEmitterMembers,
                                                   &QZMakeBinding<TestEmitter>};

void registerTestBindings()
{
    QZBindingRegistry::registerClass(TestEmitter::classInfo);
    QZBindingRegistry::registerClass(TestThing::classInfo);
    QZBindingRegistry::registerClass(TestDerived::classInfo);
    QZBindingRegistry::registerClass(TestOther::classInfo);
}
