#pragma once

#include "host/QZBindingBase.h"
#include "host/QZBindingEventedBase.h"
#include "host/QZNonRetainingProxy.h"

#include <memory>
#include <string>

// Binding classes that exist only for tests of the class loader and the
// trampolines: registered by registerTestBindings() as "TestThing",
// "TestDerived" and "TestOther".
class TestThing : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void prepareGarbageCollection() override;

    JSValueRef _func_noop(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_add(JSContextRef context, size_t argc, const JSValueRef argv[]);
    virtual JSValueRef _func_describe(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_throwsNative(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_value(JSContextRef context);
    void _set_value(JSContextRef context, JSValueRef value);
    JSValueRef _get_readOnly(JSContextRef context);
    JSValueRef _get_nothing(JSContextRef context);

    static int prepareCount;
    static int liveCount;
    TestThing() { ++liveCount; }
    ~TestThing() override { --liveCount; }

    double value = 0;
};

class TestDerived : public TestThing {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    JSValueRef _func_describe(JSContextRef context, size_t argc, const JSValueRef argv[]) override;
    JSValueRef _func_extra(JSContextRef context, size_t argc, const JSValueRef argv[]);
};

class TestOther : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};

// An evented binding that scripts can make fire: "TestEmitter".
class TestEmitter : public QZBindingEventedBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    TestEmitter();
    ~TestEmitter() override;

    // fire(type): one event object; fireWith(type): with the extra properties
    // detail = 42 and label = "x"; fireArgs(type, ...): plain arguments.
    JSValueRef _func_fire(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_fireWith(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_fireArgs(JSContextRef context, size_t argc, const JSValueRef argv[]);
    // fireLater(type[, plain]): fires from the main run loop, reaching the
    // emitter through a QZNonRetainingProxy as platform reports do: with an
    // event object whose `detail` is a string made for the report, or with
    // that string as the one plain argument.
    JSValueRef _func_fireLater(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_onload(JSContextRef context);
    void _set_onload(JSContextRef context, JSValueRef value);

    static int liveCount;

private:
    void report(const std::string& type, bool plain);

    std::shared_ptr<QZNonRetainingProxy<TestEmitter>> proxy_;
};

void registerTestBindings();
