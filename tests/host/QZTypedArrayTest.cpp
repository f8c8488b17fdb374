/*
 * Tests the typed array helpers over the JavaScriptCore C API. They read the kind of a value, make
 * a zero-filled typed array or buffer of a kind and count, make a Uint8ClampedArray filled by a
 * callback, and point at a view's bytes. Each test builds values from script in its own
 * ScriptTestContext and passes them to a helper. It then asks script about the result, so the
 * native view and the script view of the same storage are checked against each other. Case tables
 * drive the parameterised tests, and each case's name becomes its test name.
 */
#include "host/QZTypedArray.h"

#include "host/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// --- JSObjectGetTypedArrayKind -------------------------------------------

struct KindCase {
    const char* name;
    // Script source evaluated to give the value whose kind is read.
    const char* script;
    JSTypedArrayKind expected;
};

// A DataView reports the ArrayBuffer kind and a subclass reports its base kind. BigInt arrays,
// Float16Array where present, objects that only inherit DataView.prototype, and values that are
// not objects all report None. ThrowingHasInstance makes DataView's instanceof hook throw and
// still expects None.
const KindCase kKindCases[] = {
    {"Int8Array", "new Int8Array(2)", kJSTypedArrayKindInt8Array},
    {"Int16Array", "new Int16Array(2)", kJSTypedArrayKindInt16Array},
    {"Int32Array", "new Int32Array(2)", kJSTypedArrayKindInt32Array},
    {"Uint8Array", "new Uint8Array(2)", kJSTypedArrayKindUint8Array},
    {"Uint8ClampedArray", "new Uint8ClampedArray(2)", kJSTypedArrayKindUint8ClampedArray},
    {"Uint16Array", "new Uint16Array(2)", kJSTypedArrayKindUint16Array},
    {"Uint32Array", "new Uint32Array(2)", kJSTypedArrayKindUint32Array},
    {"Float32Array", "new Float32Array(2)", kJSTypedArrayKindFloat32Array},
    {"Float64Array", "new Float64Array(2)", kJSTypedArrayKindFloat64Array},
    {"ArrayBuffer", "new ArrayBuffer(4)", kJSTypedArrayKindArrayBuffer},
    {"DataView", "new DataView(new ArrayBuffer(4))", kJSTypedArrayKindArrayBuffer},
    {"Subclass", "class Bytes extends Uint8Array {}; new Bytes(2)", kJSTypedArrayKindUint8Array},
    {"ViewOfPart", "new Float32Array(new ArrayBuffer(16), 4, 2)", kJSTypedArrayKindFloat32Array},
    {"BigInt64Array", "new BigInt64Array(2)", kJSTypedArrayKindNone},
    {"BigUint64Array", "new BigUint64Array(2)", kJSTypedArrayKindNone},
    {"Float16ArrayIfPresent", "typeof Float16Array === 'function' ? new Float16Array(2) : {}", kJSTypedArrayKindNone},
    {"ObjectInheritingDataView", "Object.create(DataView.prototype)", kJSTypedArrayKindNone},
    {"ThrowingHasInstance", "Object.defineProperty(DataView, Symbol.hasInstance, {value() { throw 1; }}); ({})",
        kJSTypedArrayKindNone},
    {"PlainArray", "[1, 2]", kJSTypedArrayKindNone},
    {"PlainObject", "({})", kJSTypedArrayKindNone},
    {"Number", "5", kJSTypedArrayKindNone},
    {"String", "'bytes'", kJSTypedArrayKindNone},
    {"Null", "null", kJSTypedArrayKindNone},
    {"Undefined", "undefined", kJSTypedArrayKindNone},
};

class TypedArrayKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TypedArrayKindTest, Reports)
{
    ScriptTestContext script;
    EXPECT_EQ(JSObjectGetTypedArrayKind(script.get(), script.evaluate(GetParam().script)), GetParam().expected);
    // A trivial script afterwards shows the context still evaluates normally, which matters most
    // after the hasInstance hook threw.
    EXPECT_TRUE(script.evaluateBoolean("1 + 1 === 2"));
}

INSTANTIATE_TEST_SUITE_P(Table, TypedArrayKindTest, ::testing::ValuesIn(kKindCases),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(TypedArrayKind, NoValueIsNone)
{
    ScriptTestContext script;
    // A null value reports None rather than being dereferenced.
    EXPECT_EQ(JSObjectGetTypedArrayKind(script.get(), nullptr), kJSTypedArrayKindNone);
}

// --- JSObjectMakeTypedArrayOfKind ----------------------------------------

struct MakeCase {
    const char* name;
    // Raw number rather than the enum, so kinds outside the defined range can be cast in.
    uint32_t kind;
    size_t count;
    const char* constructor; // nullptr: none expected
    size_t byteLength;
};

// Kinds 1 to 10 map to the listed constructors; 0, 11 and above give null. The byte length is
// count times element size: Int32 with 4 elements gives 16. SIZE_MAX / 8 + 2 times 8 is 2^N + 8
// for an N-bit size_t, which wraps to just 8. So the size check must catch the overflow, not only
// compare the product with kQZMaxTypedArrayBytes.
const MakeCase kMakeCases[] = {
    {"KindZero", 0, 4, nullptr, 0},
    {"KindEleven", 11, 4, nullptr, 0},
    {"HugeKind", 0xFFFFFFFF, 4, nullptr, 0},
    {"Int8", 1, 3, "Int8Array", 3},
    {"Int16", 2, 3, "Int16Array", 6},
    {"Int32CountFour", 3, 4, "Int32Array", 16},
    {"Uint8", 4, 3, "Uint8Array", 3},
    {"Uint8Clamped", 5, 3, "Uint8ClampedArray", 3},
    {"Uint16", 6, 3, "Uint16Array", 6},
    {"Uint32", 7, 3, "Uint32Array", 12},
    {"Float32", 8, 3, "Float32Array", 12},
    {"Float64", 9, 3, "Float64Array", 24},
    {"ArrayBufferCountFour", 10, 4, "ArrayBuffer", 4},
    {"EmptyUint8", 4, 0, "Uint8Array", 0},
    {"EmptyArrayBuffer", 10, 0, "ArrayBuffer", 0},
    {"Uint32AllBitsCount", 7, 0xFFFFFFFF, nullptr, 0},
    {"Uint8AllBitsCount", 4, 0xFFFFFFFF, nullptr, 0},
    {"NegativeAsInt32", 1, 0x80000000, nullptr, 0},
    {"OneByteTooMany", 4, kQZMaxTypedArrayBytes + 1, nullptr, 0},
    {"OneFloat64TooMany", 9, kQZMaxTypedArrayBytes / 8 + 1, nullptr, 0},
    {"ByteSizeWrapsAround", 9, SIZE_MAX / 8 + 2, nullptr, 0},
    {"LargestCount", 10, SIZE_MAX, nullptr, 0},
};

class MakeTypedArrayTest : public ::testing::TestWithParam<MakeCase> {};

TEST_P(MakeTypedArrayTest, Makes)
{
    const MakeCase& c = GetParam();
    ScriptTestContext script;
    // The raw kind is cast so out-of-range values reach the helper unchanged.
    JSObjectRef made = JSObjectMakeTypedArrayOfKind(script.get(), static_cast<JSTypedArrayKind>(c.kind), c.count);
    // Cases without a constructor must give null and nothing more.
    if (!c.constructor) {
        EXPECT_EQ(made, nullptr);
        return;
    }
    ASSERT_NE(made, nullptr);
    // The kind read back from the made object must equal the kind asked for.
    EXPECT_EQ(JSObjectGetTypedArrayKind(script.get(), made), static_cast<JSTypedArrayKind>(c.kind));

    // The 12345 sentinel shows whether the helper actually wrote the length.
    size_t byteLength = 12345;
    auto* bytes = static_cast<const uint8_t*>(JSObjectGetTypedArrayBytes(script.get(), made, &byteLength));
    EXPECT_EQ(byteLength, c.byteLength);
    // bytes may be null for an empty array, so the loop checks it before reading.
    for (size_t i = 0; bytes && i < byteLength; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    // The standard prototype, and script sees the same zero bytes.
    script.setGlobal("v", made);
    // The script checks three things: the prototype is the standard one, every byte is zero, and
    // byteLength matches. Typed arrays are read through v.buffer; an ArrayBuffer has no buffer
    // property, so v itself is read.
    const std::string check = "Object.getPrototypeOf(v) === " + std::string(c.constructor) + ".prototype"
        + " && new Uint8Array(v.buffer || v).every(function(b) { return b === 0; })"
        + " && (v.byteLength === " + std::to_string(c.byteLength) + ")";
    EXPECT_TRUE(script.evaluateBoolean(check));
}

INSTANTIATE_TEST_SUITE_P(Table, MakeTypedArrayTest, ::testing::ValuesIn(kMakeCases),
    [](const ::testing::TestParamInfo<MakeCase>& info) { return std::string(info.param.name); });

TEST(MakeTypedArray, ElementSizes)
{
    // None and the out-of-range kind 11 both give 0, and an ArrayBuffer counts as 1-byte elements.
    EXPECT_EQ(JSTypedArrayKindElementSize(kJSTypedArrayKindNone), 0u);
    EXPECT_EQ(JSTypedArrayKindElementSize(kJSTypedArrayKindInt16Array), 2u);
    EXPECT_EQ(JSTypedArrayKindElementSize(kJSTypedArrayKindFloat32Array), 4u);
    EXPECT_EQ(JSTypedArrayKindElementSize(kJSTypedArrayKindFloat64Array), 8u);
    EXPECT_EQ(JSTypedArrayKindElementSize(kJSTypedArrayKindArrayBuffer), 1u);
    EXPECT_EQ(JSTypedArrayKindElementSize(static_cast<JSTypedArrayKind>(11)), 0u);
}

TEST(MakeTypedArray, FilledByTheCallerOverHeapBytes)
{
    ScriptTestContext script;
    size_t asked = 0;
    // The callback gets the array's storage and its count; byte i is set to 10 * i + 1, giving 1,
    // 11, 21, 31, 41.
    JSObjectRef made = JSObjectMakeUint8ClampedArrayFilledBy(script.get(), 5, [&asked](uint8_t* bytes, size_t count) {
        asked = count;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(10 * i + 1);
    });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(asked, 5u);
    script.setGlobal("v", made);
    EXPECT_TRUE(script.evaluateBoolean("v instanceof Uint8ClampedArray && Array.from(v).join() === '1,11,21,31,41'"));
    // Still the script's own array: writes clamp, and the buffer holds them.
    EXPECT_TRUE(script.evaluateBoolean("v[0] = 300; v[1] = -4; new Uint8Array(v.buffer).slice(0, 2).join() === '255,0'"));

    // A count of 0 still makes an array object, of length 0.
    JSObjectRef empty = JSObjectMakeUint8ClampedArrayFilledBy(script.get(), 0, [](uint8_t*, size_t) {});
    ASSERT_NE(empty, nullptr);
    script.setGlobal("e", empty);
    EXPECT_TRUE(script.evaluateBoolean("e.length === 0"));

    bool filled = false;
    const auto fill = [&filled](uint8_t*, size_t) { filled = true; };
    // Both an oversized count and a null context give null before the callback is called, which
    // filled confirms below.
    EXPECT_EQ(JSObjectMakeUint8ClampedArrayFilledBy(script.get(), kQZMaxTypedArrayBytes + 1, fill), nullptr);
    EXPECT_EQ(JSObjectMakeUint8ClampedArrayFilledBy(nullptr, 4, fill), nullptr);
    EXPECT_FALSE(filled);
}

// --- JSObjectGetTypedArrayBytes ------------------------------------------

// A 16-byte buffer holding 0, 1, ..., 15, viewed in several ways.
constexpr const char* kBufferSetup = "var buf = new ArrayBuffer(16);"
                                     "new Uint8Array(buf).forEach(function(_, i, a) { a[i] = i; });";

struct BytesCase {
    const char* name;
    const char* view;
    size_t offset;
    size_t byteLength;
};

// Expected offset and byte length of each view into the 16-byte buffer. A Uint16Array from byte 6
// to the end covers 10 bytes. BigInt64Array gives its bytes here even though its kind reads as
// None.
const BytesCase kBytesCases[] = {
    {"WholeBuffer", "buf", 0, 16},
    {"Uint8ArrayOfBytes4To11", "new Uint8Array(buf, 4, 8)", 4, 8},
    {"DataViewFromTwo", "new DataView(buf, 2, 6)", 2, 6},
    {"Float32ArrayFromEight", "new Float32Array(buf, 8, 2)", 8, 8},
    {"Uint16ArrayToEnd", "new Uint16Array(buf, 6)", 6, 10},
    {"BigInt64ArrayFromEight", "new BigInt64Array(buf, 8)", 8, 8},
    {"EmptyViewAtEnd", "new Uint8Array(buf, 16)", 16, 0},
};

class TypedArrayBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(TypedArrayBytesTest, GivesTheViewsStorage)
{
    const BytesCase& c = GetParam();
    ScriptTestContext script;
    script.evaluate(kBufferSetup);
    JSValueRef view = script.evaluate(c.view);
    JSValueRef buffer = script.evaluate("buf");

    size_t bufferLength = 0;
    // The whole buffer's base pointer, which each view's pointer is compared with.
    auto* base = static_cast<uint8_t*>(JSObjectGetTypedArrayBytes(script.get(), buffer, &bufferLength));
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(bufferLength, 16u);

    size_t length = 12345;
    auto* bytes = static_cast<uint8_t*>(JSObjectGetTypedArrayBytes(script.get(), view, &length));
    // The view's pointer is base plus offset, so it points into the buffer itself.
    EXPECT_EQ(bytes, base + c.offset);
    EXPECT_EQ(length, c.byteLength);
    if (c.byteLength == 0)
        return;
    // The buffer holds i at byte i, so the first byte equals the offset and the last equals offset
    // + length - 1. For DataViewFromTwo that is 2 and 7.
    EXPECT_EQ(bytes[0], c.offset);
    EXPECT_EQ(bytes[c.byteLength - 1], c.offset + c.byteLength - 1);

    // Storage, not a copy: a write shows in script.
    bytes[0] = 200;
    script.setGlobal("offset", JSValueMakeNumber(script.get(), double(c.offset)));
    EXPECT_TRUE(script.evaluateBoolean("new Uint8Array(buf)[offset] === 200"));
}

INSTANTIATE_TEST_SUITE_P(Table, TypedArrayBytesTest, ::testing::ValuesIn(kBytesCases),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

struct NoBytesCase {
    const char* name;
    const char* script;
};

// An object with a byteLength property is not treated as a buffer. Views over a detached buffer,
// and the detached buffer itself, give no bytes.
const NoBytesCase kNoBytesCases[] = {
    {"PlainArray", "[1, 2, 3]"},
    {"PlainObject", "({byteLength: 4})"},
    {"ObjectInheritingDataView", "Object.create(DataView.prototype)"},
    {"Number", "5"},
    {"String", "'abcd'"},
    {"Null", "null"},
    {"Undefined", "undefined"},
    {"ViewOfDetachedBuffer", "var b = new ArrayBuffer(8); var u = new Uint8Array(b); b.transfer(); u"},
    {"DataViewOfDetachedBuffer", "var b = new ArrayBuffer(8); var d = new DataView(b, 2); b.transfer(); d"},
    {"DetachedBuffer", "var b = new ArrayBuffer(8); b.transfer(); b"},
};

class NoTypedArrayBytesTest : public ::testing::TestWithParam<NoBytesCase> {};

TEST_P(NoTypedArrayBytesTest, GivesNoneAndZero)
{
    ScriptTestContext script;
    // Only cases that detach with transfer are skipped when the engine lacks it; the rest always
    // run.
    if (!script.evaluateBoolean("typeof ArrayBuffer.prototype.transfer === 'function'")
        && std::string(GetParam().script).find("transfer") != std::string::npos)
        GTEST_SKIP() << "this engine cannot detach a buffer from script";
    JSValueRef value = script.evaluate(GetParam().script);
    // The sentinel must be reset to 0, so callers never read a stale length.
    size_t length = 12345;
    EXPECT_EQ(JSObjectGetTypedArrayBytes(script.get(), value, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, NoTypedArrayBytesTest, ::testing::ValuesIn(kNoBytesCases),
    [](const ::testing::TestParamInfo<NoBytesCase>& info) { return std::string(info.param.name); });

TEST(TypedArrayBytes, NoValueGivesNoneAndZero)
{
    ScriptTestContext script;
    size_t length = 12345;
    EXPECT_EQ(JSObjectGetTypedArrayBytes(script.get(), nullptr, &length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(TypedArrayBytes, LengthOutParameterIsOptional)
{
    ScriptTestContext script;
    // With a null length pointer the call still returns the bytes for a view and null for a plain
    // object.
    EXPECT_NE(JSObjectGetTypedArrayBytes(script.get(), script.evaluate("new Uint8Array(4)"), nullptr), nullptr);
    EXPECT_EQ(JSObjectGetTypedArrayBytes(script.get(), script.evaluate("({})"), nullptr), nullptr);
}

} // namespace
