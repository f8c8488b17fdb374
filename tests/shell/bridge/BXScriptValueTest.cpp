/*
 * Checks the conversions between script values and native ones in both directions.
 * scriptValueFromTypedValue and scriptValueToTypedValue convert a single BXTypedValue according to
 * a type code. BXJavaScriptBridge::scriptValueForObject and objectForScriptValue convert whole
 * objects: they box numbers and strings, build arrays and plain objects, and wrap or unwrap native
 * objects and script proxies. describe reads a value back the way a script sees it, so
 * expectations compare script-visible results.
 */
#include "shell/bridge/BridgeTestClasses.h"

#include "host/ScriptTestContext.h"
#include "shell/bridge/BXArray.h"
#include "shell/bridge/BXDate.h"
#include "shell/bridge/BXDictionary.h"
#include "shell/bridge/BXError.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXJavaScriptObject.h"
#include "shell/bridge/BXNull.h"
#include "shell/bridge/BXNumber.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/bridge/BXScriptValue.h"
#include "shell/bridge/BXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class BXScriptValueTest : public ::testing::Test {
protected:
    // Drains deferred releases while the context is still alive, since script members are
    // destroyed after TearDown.
    void TearDown() override { BXReleaseQueue::drain(); }

    // "type:text" of a script value, as scripts would see it.
    std::string describe(JSValueRef value)
    {
        // The value is exposed as a global so script code can inspect it; each call overwrites the
        // same global.
        script.setGlobal("probe", value);
        JSValueRef text = script.evaluate("(typeof probe) + ':' + String(probe)");
        return QZJSString::toUTF8(QZJSString::adopt(JSValueToStringCopy(script.get(), text, nullptr)));
    }

    ScriptTestContext script;
};

TEST_F(BXScriptValueTest, NativeValuesBecomeScriptValuesByTypeCode)
{
    struct Row {
        const char* code;
        BXTypedValue value;
        const char* expected;
    };
    // Since bool also carries "c", the char values 1 and 0 become booleans while -1 and 5 stay
    // numbers. UINT64_MAX passes through a double and prints as 18446744073709552000, while 2^53
    // is still exact. A null char pointer becomes the empty string, a null object becomes null,
    // and "#" and struct codes give undefined.
    const Row rows[] = {
        {"c", BXTypedValue('c', int8_t(-1)), "number:-1"},
        {"c", BXTypedValue('c', int8_t(1)), "boolean:true"},
        {"c", BXTypedValue('c', int8_t(0)), "boolean:false"},
        {"c", BXTypedValue('c', int8_t(5)), "number:5"},
        {"C", BXTypedValue('C', uint8_t(255)), "number:255"},
        {"s", BXTypedValue('s', int16_t(-2)), "number:-2"},
        {"S", BXTypedValue('S', uint16_t(65535)), "number:65535"},
        {"i", BXTypedValue('i', int32_t(-7)), "number:-7"},
        {"I", BXTypedValue('I', uint32_t(4294967295u)), "number:4294967295"},
        {"q", BXTypedValue('q', int64_t(1) << 53), "number:9007199254740992"},
        {"Q", BXTypedValue('Q', std::numeric_limits<uint64_t>::max()), "number:18446744073709552000"},
        {"f", BXTypedValue('f', 1.5f), "number:1.5"},
        {"d", BXTypedValue('d', 0.25), "number:0.25"},
        {"B", BXTypedValue('B', true), "boolean:true"},
        {"*", BXTypedValue::text(std::nullopt), "string:"},
        {"r*", BXTypedValue::text("h\xC3\xA9llo"), "string:h\xC3\xA9llo"},
        {"@", BXTypedValue::object(nullptr), "object:null"},
        {"@", BXTypedValue::object(BXString::make("text")), "string:text"},
        {"#", BXTypedValue(), "undefined:undefined"},
        {"{Point=dd}", BXTypedValue(), "undefined:undefined"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(describe(scriptValueFromTypedValue(script.get(), row.value, row.code)), row.expected) << row.code;
}

TEST_F(BXScriptValueTest, ScriptValuesBecomeNativeValuesByTypeCode)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* code;
        const char* source;
        BXTypedValue::Storage expected;
    };
    // Integer codes truncate toward zero and wrap to the type's width. 300 as "c" is 300 - 256 =
    // 44, 70000 as "s" is 70000 - 65536 = 4464, and -1 as "C" is 255. "q" clamps instead: Infinity
    // gives the maximum, -1e300 the minimum, NaN 0. 2^53 + 2 stays exact because it is an even
    // number that a double can hold. "B" follows script truthiness, and "*" takes the value's
    // string form, so 12 gives "12" and null gives "null".
    const Row rows[] = {
        {"i", "NaN", int32_t(0)},
        {"i", "3.9", int32_t(3)},
        {"i", "-3.9", int32_t(-3)},
        {"i", "undefined", int32_t(0)},
        {"i", "'12'", int32_t(12)},
        {"c", "300", int8_t(44)},
        {"c", "true", int8_t(1)},
        {"C", "-1", uint8_t(255)},
        {"s", "70000", int16_t(4464)},
        {"S", "-1", uint16_t(65535)},
        {"I", "2147483648", uint32_t(2147483647)},
        {"I", "-1", uint32_t(4294967295u)},
        {"L", "1e20", uint32_t(2147483647)},
        {"q", "Infinity", std::numeric_limits<int64_t>::max()},
        {"q", "-1e300", std::numeric_limits<int64_t>::min()},
        {"q", "NaN", int64_t(0)},
        {"q", "2**53 + 2", int64_t((int64_t(1) << 53) + 2)},
        {"Q", "-1", std::numeric_limits<uint64_t>::max()},
        {"f", "1e40", std::numeric_limits<float>::infinity()},
        {"f", "0.5", 0.5f},
        {"d", "0.1", 0.1},
        {"B", "''", false},
        {"B", "'x'", true},
        {"B", "({})", true},
        {"*", "'h\xC3\xA9llo'", BXTypedValue::Text("h\xC3\xA9llo")},
        {"*", "12", BXTypedValue::Text("12")},
        {"r*", "null", BXTypedValue::Text("null")},
    };
    (void)nan;
    for (const Row& row : rows) {
        JSValueRef exception = nullptr;
        // Every row must convert without leaving anything in the exception slot.
        auto converted = scriptValueToTypedValue(script.get(), script.evaluate(row.source), row.code, &exception);
        ASSERT_TRUE(converted) << row.code << " " << row.source;
        EXPECT_EQ(exception, nullptr);
        EXPECT_TRUE(converted->storage() == row.expected) << row.code << " " << row.source;
    }
    JSValueRef exception = nullptr;
    // "#" and "^v" have no script conversion: the result is empty, but no exception is set.
    EXPECT_FALSE(scriptValueToTypedValue(script.get(), script.evaluate("1"), "#", &exception));
    EXPECT_FALSE(scriptValueToTypedValue(script.get(), script.evaluate("1"), "^v", &exception));
    EXPECT_EQ(exception, nullptr);
}

TEST_F(BXScriptValueTest, AThrowingConversionLeavesItsExceptionInTheSlot)
{
    for (const char* code : {"i", "q", "d", "*", "c"}) {
        JSValueRef exception = nullptr;
        // valueOf and toString both throw, so whichever coercion a code uses fails, and the thrown
        // string lands in the slot.
        JSValueRef value = script.evaluate("({ valueOf() { throw 'no number'; }, toString() { throw 'no text'; } })");
        EXPECT_FALSE(scriptValueToTypedValue(script.get(), value, code, &exception)) << code;
        ASSERT_NE(exception, nullptr) << code;
        EXPECT_TRUE(JSValueIsString(script.get(), exception)) << code;
    }
}

TEST_F(BXScriptValueTest, NativeObjectsBecomeScriptValues)
{
    JSContextRef context = script.get();
    auto convert = [&](std::shared_ptr<BXObject> object) {
        return describe(BXJavaScriptBridge::scriptValueForObject(object, context));
    };
    EXPECT_EQ(convert(nullptr), "object:null");
    EXPECT_EQ(convert(BXNull::null()), "object:null");
    EXPECT_EQ(convert(std::make_shared<BXNumber>(5, 'c')), "number:5");
    // A "c" number of 1 becomes true. 256 read as a char wraps to 0 and so becomes false, and "B"
    // turns any nonzero value into true.
    EXPECT_EQ(convert(std::make_shared<BXNumber>(1, 'c')), "boolean:true");
    EXPECT_EQ(convert(std::make_shared<BXNumber>(256, 'c')), "boolean:false");
    EXPECT_EQ(convert(std::make_shared<BXNumber>(2, 'B')), "boolean:true");
    EXPECT_EQ(convert(BXNumber::withDouble(2.5)), "number:2.5");
    // BXDate holds seconds, so 1.5 matches new Date(1500) in milliseconds; substr(7) drops the
    // "object:" prefix.
    EXPECT_EQ(convert(std::make_shared<BXDate>(1.5)), "object:" + describe(script.evaluate("new Date(1500)")).substr(7));
    // The script Error carries only the reason, so its string form shows "went wrong" and not the
    // name "X".
    EXPECT_EQ(convert(std::make_shared<BXError>(BXException("X", "went wrong"))), "object:Error: went wrong");
    EXPECT_EQ(convert(std::make_shared<BXArray>()), "object:");

    auto nested = std::make_shared<BXArray>(std::vector<std::shared_ptr<BXObject>>{
        BXNumber::withDouble(1), BXString::make("two"),
        std::make_shared<BXArray>(std::vector<std::shared_ptr<BXObject>>{BXNumber::withBool(true), nullptr}),
        std::make_shared<BXDictionary>(std::vector<BXDictionary::Entry>{{"b", BXNumber::withDouble(2)},
                                                                        {"a", BXString::make("x")}}),
    });
    // Nested arrays stay real arrays, a null element becomes null, and dictionary keys keep
    // insertion order, b before a.
    script.setGlobal("nested", BXJavaScriptBridge::scriptValueForObject(nested, context));
    EXPECT_EQ(describe(script.evaluate("JSON.stringify(nested)")), "string:[1,\"two\",[true,null],{\"b\":2,\"a\":\"x\"}]");
    EXPECT_TRUE(script.evaluateBoolean("Array.isArray(nested) && Array.isArray(nested[2])"));
}

// The user information of a score notification: the score crosses as its
// instance wrapper, the same one while that wrapper lives.
TEST_F(BXScriptValueTest, ANativeObjectInADictionaryBecomesItsOneWrapper)
{
    auto score = std::make_shared<TestScore>();
    score->setValue(42);
    auto info = std::make_shared<BXDictionary>(std::vector<BXDictionary::Entry>{{"score", score}});
    script.setGlobal("info", BXJavaScriptBridge::scriptValueForObject(info, script.get()));
    // The dictionary becomes a plain object, not a wrapper, and its score entry becomes a wrapper
    // exposing value 42.
    EXPECT_TRUE(script.evaluateBoolean("Object.getPrototypeOf(info) === Object.prototype && info.score.value === 42"));
    script.setGlobal("again", BXJavaScriptBridge::scriptValueForObject(score, script.get()));
    // Converting the same live native object again yields the identical wrapper.
    EXPECT_TRUE(script.evaluateBoolean("again === info.score"));
}

TEST_F(BXScriptValueTest, ScriptValuesBecomeNativeObjects)
{
    JSContextRef context = script.get();
    auto object = [&](const char* source) { return BXJavaScriptBridge::objectForScriptValue(script.evaluate(source), context); };
    // undefined, null and a null value reference all give no object.
    EXPECT_EQ(object("undefined"), nullptr);
    EXPECT_EQ(object("null"), nullptr);
    EXPECT_EQ(BXJavaScriptBridge::objectForScriptValue(nullptr, context), nullptr);

    auto flag = std::dynamic_pointer_cast<BXNumber>(object("true"));
    ASSERT_TRUE(flag);
    // true becomes a BXNumber with the bool code "c", and a fractional number becomes "d".
    EXPECT_EQ(flag->typeCode(), 'c');
    EXPECT_EQ(flag->boolValue(), 1);
    auto number = std::dynamic_pointer_cast<BXNumber>(object("2.5"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->typeCode(), 'd');
    EXPECT_EQ(number->doubleValue(), 2.5);
    auto text = std::dynamic_pointer_cast<BXString>(object("'a\\u0000b'"));
    ASSERT_TRUE(text);
    // The embedded NUL survives, so the text has 3 bytes.
    EXPECT_EQ(text->text(), std::string("a\0b", 3));

    // A wrapper gives back its very native object.
    auto score = std::make_shared<TestScore>();
    script.setGlobal("score", BXJavaScriptBridge::scriptValueForObject(score, context));
    // Unwrapping gives back the same shared_ptr, not a copy.
    EXPECT_EQ(object("score"), score);

    // Functions, arrays, dates and plain objects cross as proxies, and come
    // back as the same script object.
    for (const char* source : {"(function f() {})", "[1, 2]", "new Date(0)", "({a: 1})"}) {
        JSValueRef value = script.evaluate(source);
        auto proxy = std::dynamic_pointer_cast<BXJavaScriptObject>(BXJavaScriptBridge::objectForScriptValue(value, context));
        ASSERT_TRUE(proxy) << source;
        EXPECT_EQ(proxy->object(), value) << source;
        // Converting a proxy back returns the wrapped script object rather than wrapping the proxy
        // again.
        EXPECT_EQ(BXJavaScriptBridge::scriptValueForObject(proxy, context), value) << source;
    }
}

} // namespace
