/*
 * Tests the conversions between JavaScriptCore values and native values: number coercion that
 * drops exceptions, UTF-8 strings in both directions, unprotecting with a missing argument, and
 * whole platform::Value trees turned into script objects and back. Most groups are table-driven:
 * each row gives a case name, a script or native input and an expected result, and an
 * INSTANTIATE_TEST_SUITE_P line turns every row into its own named test. Each test builds its own
 * ScriptTestContext, so no globals carry over between cases. Many tests end by evaluating a
 * trivial expression to show that a dropped exception left the context usable. The limit tests
 * capture the log and count its lines to check that a truncation is reported once.
 */
#include "host/QZScriptValue.h"

#include "host/ScriptTestContext.h"
#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using platform::Value;

// Lets table rows nest dictionaries inline from brace lists of key and value pairs, without
// spelling out Value::Dictionary at every level.
Value dictionary(std::initializer_list<std::pair<const std::string, Value>> entries)
{
    return Value::dictionary(Value::Dictionary(entries));
}

// --- scriptValueToNumberFast ---------------------------------------------

struct NumberCase {
    const char* name;
    const char* script;
    double expected; // NaN means NaN
};

// Rows run from primitives, through strings and objects whose conversion runs script, to
// conversions that throw. Every throwing case expects NaN rather than an escaping exception.
// Undefined and null both expect 0 here, and a one-element array converts through its string form,
// so [4] gives 4.
const NumberCase kNumberCases[] = {
    {"Undefined", "undefined", 0},
    {"Null", "null", 0},
    {"True", "true", 1},
    {"False", "false", 0},
    {"Fraction", "2.5", 2.5},
    {"NegativeInfinity", "-Infinity", -INFINITY},
    {"NaNItself", "NaN", NAN},
    {"NumericString", "'12'", 12},
    {"EmptyString", "''", 0},
    {"WordString", "'abc'", NAN},
    {"PlainObject", "({})", NAN},
    {"ObjectWithValueOf", "({ valueOf() { return 7; } })", 7},
    {"ObjectWhoseValueOfThrows", "({ valueOf() { throw new Error('no'); } })", NAN},
    {"ObjectWhoseToPrimitiveThrows", "({ [Symbol.toPrimitive]() { throw 1; } })", NAN},
    {"Symbol", "Symbol('s')", NAN},
    {"SingleElementArray", "[4]", 4},
};

class NumberFastTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFastTest, Converts)
{
    ScriptTestContext script;
    const double result = scriptValueToNumberFast(script.get(), script.evaluate(GetParam().script));
    // NaN never compares equal to itself, so EXPECT_EQ cannot check the NaN rows; those rows are
    // matched with isnan instead.
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(result)) << result;
    else
        EXPECT_EQ(result, GetParam().expected);
    // A dropped exception leaves the context usable.
    EXPECT_TRUE(script.evaluateBoolean("1 + 1 === 2"));
}

// Uses each row's name as the test suffix, so a failure is reported as
// Table/NumberFastTest.Converts/Fraction rather than by row index.
INSTANTIATE_TEST_SUITE_P(Table, NumberFastTest, ::testing::ValuesIn(kNumberCases),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(NumberFast, PrimitivesDoNotReachScript)
{
    ScriptTestContext script;
    // Both prototypes' valueOf now count calls and return 5. If a primitive were boxed and sent
    // through script, true would give 5 instead of 1 and calls would not stay 0.
    script.evaluate("var calls = 0;"
                    "Boolean.prototype.valueOf = function() { ++calls; return 5; };"
                    "Number.prototype.valueOf = function() { ++calls; return 5; };");
    EXPECT_EQ(scriptValueToNumberFast(script.get(), script.evaluate("true")), 1);
    EXPECT_EQ(scriptValueToNumberFast(script.get(), script.evaluate("3")), 3);
    EXPECT_TRUE(script.evaluateBoolean("calls === 0"));
}

TEST(NumberFast, MissingValueIsZero)
{
    ScriptTestContext script;
    // A null JSValueRef converts like undefined, to 0, without touching the engine.
    EXPECT_EQ(scriptValueToNumberFast(script.get(), nullptr), 0);
}

// --- scriptValueToString and stringToScriptValue -------------------------

struct ToStringCase {
    const char* name;
    const char* script;
    std::optional<std::string> expected;
};

// Expected strings are UTF-8. The lone surrogate comes out as U+FFFD (EF BF BD); "b" is a separate
// literal so it is not read as part of the hex escape. The "s suffix keeps the embedded NUL, so
// the expected string has length 3 instead of stopping at 'a'.
const ToStringCase kToStringCases[] = {
    {"String", "'abc'", "abc"},
    {"Number", "12", "12"},
    {"Null", "null", "null"},
    {"Undefined", "undefined", "undefined"},
    {"Array", "[1, 2]", "1,2"},
    {"NonAscii", "'\\u00e9\\u20ac'", "\xC3\xA9\xE2\x82\xAC"},
    {"SurrogatePair", "'\\uD83D\\uDE00'", "\xF0\x9F\x98\x80"},
    {"LoneSurrogate", "'a\\uD800b'", "a\xEF\xBF\xBD" "b"},
    {"EmbeddedNul", "'a\\u0000b'", "a\0b"s},
    {"ThrowingToString", "({ toString() { throw new Error('no'); } })", std::nullopt},
    {"Symbol", "Symbol('s')", std::nullopt},
};

class ToStringTest : public ::testing::TestWithParam<ToStringCase> {};

TEST_P(ToStringTest, Converts)
{
    ScriptTestContext script;
    // Optionals compare directly, so the throwing and Symbol rows pass only when the result is
    // nullopt.
    EXPECT_EQ(scriptValueToString(script.get(), script.evaluate(GetParam().script)), GetParam().expected);
    EXPECT_TRUE(script.evaluateBoolean("1 + 1 === 2"));
}

INSTANTIATE_TEST_SUITE_P(Table, ToStringTest, ::testing::ValuesIn(kToStringCases),
    [](const ::testing::TestParamInfo<ToStringCase>& info) { return std::string(info.param.name); });

struct FromStringCase {
    const char* name;
    std::string text;
    const char* check; // script on the global `v`
};

const FromStringCase kFromStringCases[] = {
    {"Ascii", "abc", "v === 'abc'"},
    {"Empty", "", "v === ''"},
    {"EmbeddedNul", "a\0b"s, "v.length === 3 && v.charCodeAt(1) === 0 && v[2] === 'b'"},
    {"NonAscii", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "v === '\\u00e9\\u20ac\\uD83D\\uDE00'"},
    {"InvalidByte", "a\xFF" "b", "v === 'a\\uFFFDb'"},
    {"TruncatedSequence", "a\xE2\x82", "v === 'a\\uFFFD'"},
};

class FromStringTest : public ::testing::TestWithParam<FromStringCase> {};

TEST_P(FromStringTest, MakesScriptString)
{
    ScriptTestContext script;
    JSValueRef value = stringToScriptValue(script.get(), GetParam().text);
    ASSERT_TRUE(JSValueIsString(script.get(), value));
    // The string is published as a global so its contents can be checked by script, which can see
    // each UTF-16 unit.
    script.setGlobal("v", value);
    EXPECT_TRUE(script.evaluateBoolean(GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(Table, FromStringTest, ::testing::ValuesIn(kFromStringCases),
    [](const ::testing::TestParamInfo<FromStringCase>& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    const char* script;
    const char* check; // on the global `v`, the round-tripped string
};

// A lone surrogate has no UTF-8 form, so it comes back as U+FFFD. The string still holds three
// units, and only the middle one changes.
const RoundTripCase kRoundTripCases[] = {
    {"LoneSurrogateKeepsThreeCharacters", "'a\\uD800b'",
        "v.length === 3 && v.charCodeAt(0) === 97 && v.charCodeAt(1) === 0xFFFD && v.charCodeAt(2) === 98"},
    {"EmbeddedNulKeepsThreeCharacters", "'a\\u0000b'", "v === 'a\\u0000b' && v.length === 3"},
    {"SurrogatePairSurvives", "'\\uD83D\\uDE00'", "v === '\\uD83D\\uDE00'"},
};

class StringRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(StringRoundTripTest, ThroughNative)
{
    ScriptTestContext script;
    std::optional<std::string> native = scriptValueToString(script.get(), script.evaluate(GetParam().script));
    ASSERT_TRUE(native);
    script.setGlobal("v", stringToScriptValue(script.get(), *native));
    EXPECT_TRUE(script.evaluateBoolean(GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(Table, StringRoundTripTest, ::testing::ValuesIn(kRoundTripCases),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// --- unprotectScriptValue --------------------------------------------------

TEST(UnprotectScriptValue, DoesNothingWithoutContextOrValue)
{
    ScriptTestContext script;
    JSValueRef value = script.evaluate("({})");
    // One protect is taken. The two calls with a missing argument must do nothing, and only the
    // third call balances it. The final evaluate shows that nothing was unprotected twice.
    JSValueProtect(script.get(), value);
    unprotectScriptValue(nullptr, value);
    unprotectScriptValue(script.get(), nullptr);
    unprotectScriptValue(script.get(), value);
    EXPECT_TRUE(script.evaluateBoolean("true"));
}

// --- nativeObjectToScriptValue ---------------------------------------------

struct NativeToScriptCase {
    const char* name;
    Value value;
    const char* check; // script on the global `v`
};

// Shared by the table and the round-trip test. It mixes strings, numbers, booleans, null, arrays
// and nested dictionaries, but holds no dates: a script Date converts back as an empty dictionary
// (see DateIsDictionary).
Value mixedNative()
{
    return Value::array({
        Value::string("a"),
        Value::number(1),
        dictionary({{"k", Value::array({Value::boolean(true), Value::null()})}, {"n", dictionary({{"s", Value::string("x")}})}}),
    });
}

// Native dates are in seconds and script Dates in milliseconds, so Value::date(1.5) must give
// getTime() 1500. Dictionaries must become plain objects, with prototype Object.prototype and
// writable, enumerable, configurable properties.
const NativeToScriptCase kNativeToScriptCases[] = {
    {"BooleanTrue", Value::boolean(true), "v === true"},
    {"BooleanFalse", Value::boolean(false), "v === false"},
    {"Integer", Value::number(3), "v === 3"},
    {"Fraction", Value::number(-2.5), "v === -2.5"},
    {"NaN", Value::number(NAN), "typeof v === 'number' && Number.isNaN(v)"},
    {"String", Value::string("h\xC3\xA9"), "v === 'h\\u00e9'"},
    {"StringWithNul", Value::string("a\0b"s), "v.length === 3 && v.charCodeAt(1) === 0"},
    {"NullObject", Value::null(), "v === null"},
    {"Date", Value::date(1.5), "v instanceof Date && v.getTime() === 1500"},
    {"DateNaN", Value::date(NAN), "v instanceof Date && Number.isNaN(v.getTime())"},
    {"EmptyArray", Value::array(), "Array.isArray(v) && v.length === 0"},
    {"EmptyDictionary", Value::dictionary(), "Object.getPrototypeOf(v) === Object.prototype && Object.keys(v).length === 0"},
    {"MixedStructure", mixedNative(), "JSON.stringify(v) === '[\"a\",1,{\"k\":[true,null],\"n\":{\"s\":\"x\"}}]'"},
    {"KeysAreUTF8", dictionary({{"\xC3\xA9", Value::number(1)}, {"a b", Value::number(2)}}),
        "v['\\u00e9'] === 1 && v['a b'] === 2"},
    {"KeyWithNul", dictionary({{"a\0b"s, Value::number(1)}}), "Object.keys(v)[0] === 'a\\u0000b'"},
    {"PropertiesAreDefault", dictionary({{"x", Value::number(1)}}),
        "(function() { var d = Object.getOwnPropertyDescriptor(v, 'x');"
        " return d.writable && d.enumerable && d.configurable; })()"},
};

class NativeToScriptTest : public ::testing::TestWithParam<NativeToScriptCase> {};

TEST_P(NativeToScriptTest, Converts)
{
    ScriptTestContext script;
    JSValueRef value = nativeObjectToScriptValue(script.get(), GetParam().value);
    ASSERT_NE(value, nullptr);
    script.setGlobal("v", value);
    EXPECT_TRUE(script.evaluateBoolean(GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(Table, NativeToScriptTest, ::testing::ValuesIn(kNativeToScriptCases),
    [](const ::testing::TestParamInfo<NativeToScriptCase>& info) { return std::string(info.param.name); });

TEST(NativeToScript, NestingPastTheLimitBecomesNull)
{
    ScriptTestContext script;
    LogCapture log;
    Value nested = Value::string("bottom");
    // Builds 200 levels of single-element arrays around a string, far past the depth limit.
    for (int i = 0; i < 200; ++i)
        nested = Value::array({nested});
    script.setGlobal("v", nativeObjectToScriptValue(script.get(), nested));
    // The limit is passed as a global so the script compares against the real constant rather than
    // a copied literal.
    script.setGlobal("limit", JSValueMakeNumber(script.get(), kQZMaxConversionDepth));
    // Unwraps arrays in script, counting the levels. Exactly kQZMaxConversionDepth levels must
    // survive, and the level where the walk stopped must be null, not the bottom string.
    EXPECT_TRUE(script.evaluateBoolean("var d = 0; while (Array.isArray(v)) { v = v[0]; ++d; } d === limit && v === null"));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(NativeToScript, LargeStructureSurvivesCollectionWhileBuilt)
{
    // Enough allocation to make the collector run during the build: an
    // element kept only in native memory until the end would be lost.
    ScriptTestContext script;
    Value::Array items;
    for (int i = 0; i < 100000; ++i)
        items.push_back(dictionary({{"s", Value::string("item" + std::to_string(i))}, {"d", Value::date(i)}}));
    script.setGlobal("v", nativeObjectToScriptValue(script.get(), Value::array(std::move(items))));
    EXPECT_TRUE(script.evaluateBoolean("v.length === 100000 && v.every(function(e, i) {"
                                       " return e.s === 'item' + i && e.d.getTime() === i * 1000; })"));
}

// --- scriptValueToNativeObject ---------------------------------------------

struct ScriptToNativeCase {
    const char* name;
    const char* script;
    std::optional<Value> expected;
};

const ScriptToNativeCase kScriptToNativeCases[] = {
    {"Undefined", "undefined", std::nullopt},
    {"Null", "null", std::nullopt},
    {"Symbol", "Symbol('s')", std::nullopt},
    {"BigInt", "1n", std::nullopt},
    {"True", "true", Value::boolean(true)},
    {"False", "false", Value::boolean(false)},
    {"Number", "2.5", Value::number(2.5)},
    {"String", "'a\\u00e9'", Value::string("a\xC3\xA9")},
    {"StringWithNul", "'a\\u0000b'", Value::string("a\0b"s)},
    {"ArrayWithUndefined", "[1, undefined, 'a']", Value::array({Value::number(1), Value::null(), Value::string("a")})},
    {"ArrayWithHole", "[, 2]", Value::array({Value::null(), Value::number(2)})},
    {"DictionaryWithNull", "({a: null})", dictionary({{"a", Value::null()}})},
    {"Nested", "({a: 1, b: [true, {c: 'x'}]})",
        dictionary({{"a", Value::number(1)},
            {"b", Value::array({Value::boolean(true), dictionary({{"c", Value::string("x")}})})}})},
    {"FunctionIsDictionary", "(function() { function f() {} f.x = 1; return f; })()", dictionary({{"x", Value::number(1)}})},
    {"DateIsDictionary", "new Date(0)", Value::dictionary()},
    {"NonEnumerableLeftOut", "Object.defineProperty({a: 1}, 'hidden', {value: 2, enumerable: false})",
        dictionary({{"a", Value::number(1)}})},
    {"LoneSurrogateKey", "({'\\uD800': 1})", dictionary({{"\xEF\xBF\xBD", Value::number(1)}})},
    {"ThrowingGetterBecomesNull", "({get a() { throw new Error('no'); }, b: 2})",
        dictionary({{"a", Value::null()}, {"b", Value::number(2)}})},
    {"ArrayLikeInheritingArray",
        "(function() { var o = Object.create(Array.prototype); o.length = 2.7; o[0] = 5; return o; })()",
        Value::array({Value::number(5), Value::null()})},
    {"NegativeLength", "(function() { var o = Object.create(Array.prototype); o.length = -3; return o; })()",
        Value::array()},
    {"NaNLength", "(function() { var o = Object.create(Array.prototype); o.length = 'x'; return o; })()", Value::array()},
    {"ThrowingLength",
        "(function() { var o = Object.create(Array.prototype);"
        " Object.defineProperty(o, 'length', {get() { throw 1; }}); return o; })()",
        Value::array()},
    {"ReplacedArrayConstructor", "Array = function() {}; [1, 2]",
        dictionary({{"0", Value::number(1)}, {"1", Value::number(2)}})},
    {"ThrowingHasInstance", "Object.defineProperty(Array, Symbol.hasInstance, {value() { throw 1; }}); [1]",
        dictionary({{"0", Value::number(1)}})},
    {"ThrowingOwnKeys", "new Proxy({}, {ownKeys() { throw 1; }})", Value::dictionary()},
    {"SharedChildConvertsTwice", "var s = {x: 1}; [s, s]",
        Value::array({dictionary({{"x", Value::number(1)}}), dictionary({{"x", Value::number(1)}})})},
    {"SelfReference", "var a = {name: 'a'}; a.self = a; a", dictionary({{"name", Value::string("a")}, {"self", Value::null()}})},
    {"ArrayContainingItself", "var a = [1]; a.push(a); a", Value::array({Value::number(1), Value::null()})},
    {"ParentLinks", "var root = {children: []}; root.children.push({parent: root, children: []}); root",
        dictionary({{"children", Value::array({dictionary({{"parent", Value::null()}, {"children", Value::array()}})})}})},
};

class ScriptToNativeTest : public ::testing::TestWithParam<ScriptToNativeCase> {};

TEST_P(ScriptToNativeTest, Converts)
{
    ScriptTestContext script;
    // Comparing optionals relies on Value equality, so the whole tree must match, including the
    // order of array elements.
    EXPECT_EQ(scriptValueToNativeObject(script.get(), script.evaluate(GetParam().script)), GetParam().expected);
    EXPECT_TRUE(script.evaluateBoolean("1 + 1 === 2"));
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptToNativeTest, ::testing::ValuesIn(kScriptToNativeCases),
    [](const ::testing::TestParamInfo<ScriptToNativeCase>& info) { return std::string(info.param.name); });

TEST(ScriptToNative, NestingPastTheLimitBecomesNull)
{
    ScriptTestContext script;
    LogCapture log;
    std::optional<Value> result = scriptValueToNativeObject(script.get(),
        script.evaluate("var a = 'bottom'; for (var i = 0; i < 200; ++i) a = [a]; a"));
    ASSERT_TRUE(result);
    const Value* level = &*result;
    int arrays = 0;
    // Walks down in C++, requiring every level to hold exactly one element, and counts how many
    // array levels were kept.
    while (level->isArray()) {
        ASSERT_EQ(level->asArray().size(), 1u);
        level = &level->asArray()[0];
        ++arrays;
    }
    EXPECT_EQ(arrays, kQZMaxConversionDepth);
    EXPECT_TRUE(level->isNull());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(ScriptToNative, HugeArrayLengthIsCapped)
{
    ScriptTestContext script;
    LogCapture log;
    // Setting length to 4e9 makes a sparse array with only index 0 filled. The result is cut to
    // kQZMaxConvertedArrayLength, index 1 is a hole and so becomes null, and the cut is logged
    // once.
    std::optional<Value> result = scriptValueToNativeObject(script.get(), script.evaluate("var a = []; a.length = 4e9; a[0] = 7; a"));
    ASSERT_TRUE(result && result->isArray());
    ASSERT_EQ(result->asArray().size(), kQZMaxConvertedArrayLength);
    EXPECT_EQ(result->asArray()[0], Value::number(7));
    EXPECT_TRUE(result->asArray()[1].isNull());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(ScriptToNative, GridOfNeighboursStaysBounded)
{
    // Each cell links to its neighbours both ways: within the depth limit
    // the number of paths is astronomical; the value budget ends the walk.
    ScriptTestContext script;
    LogCapture log;
    // Every cell links both ways, so only direct back-links to an ancestor are cut as cycles.
    // Paths through other cells keep branching until the value budget ends the walk.
    std::optional<Value> result = scriptValueToNativeObject(script.get(), script.evaluate(R"(
        var size = 8, cells = [];
        for (var i = 0; i < size * size; ++i) cells.push({});
        for (var y = 0; y < size; ++y) for (var x = 0; x < size; ++x) {
            var c = cells[y * size + x];
            if (x > 0) c.left = cells[y * size + x - 1];
            if (x + 1 < size) c.right = cells[y * size + x + 1];
            if (y > 0) c.up = cells[(y - 1) * size + x];
            if (y + 1 < size) c.down = cells[(y + 1) * size + x];
        }
        cells[0])"));
    // cells[0] is the top-left corner, where x and y are 0, so only right and down are set. It has
    // two entries even though the walk below them was cut short.
    ASSERT_TRUE(result && result->isDictionary());
    EXPECT_EQ(result->asDictionary().size(), 2u);
    bool reportedTooLarge = false;
    // Other lines may also be logged; the test only requires that one of them reports the size
    // limit.
    for (const std::string& line : log.lines())
        reportedTooLarge = reportedTooLarge || line.find("too large") != std::string::npos;
    EXPECT_TRUE(reportedTooLarge);
}

TEST(ScriptToNative, MissingContextOrValueGivesNone)
{
    ScriptTestContext script;
    // A missing context or a missing value gives nullopt, like undefined does, rather than a null
    // Value.
    EXPECT_EQ(scriptValueToNativeObject(nullptr, script.evaluate("1")), std::nullopt);
    EXPECT_EQ(scriptValueToNativeObject(script.get(), nullptr), std::nullopt);
}

TEST(ScriptToNative, RoundTripOfNativeStructure)
{
    ScriptTestContext script;
    const Value native = mixedNative();
    // Native to script and back must give an equal tree. This holds for mixedNative because every
    // kind it uses converts both ways unchanged.
    EXPECT_EQ(scriptValueToNativeObject(script.get(), nativeObjectToScriptValue(script.get(), native)), native);
}

} // namespace
