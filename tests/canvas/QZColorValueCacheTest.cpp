#include "canvas/QZColorValueCache.h"

#include "host/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool sameColor(RGBAColor a, RGBAColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(QZColorValueCache, KeepsStringsUntilNewerOnesTakeTheirPlace)
{
    ScriptTestContext script;
    QZColorValueCache cache;
    JSValueRef red = script.evaluate("'#ff0000'");
    EXPECT_FALSE(cache.find(red));
    EXPECT_TRUE(sameColor(cache.colorOf(script.get(), red), {255, 0, 0, 255}));
    ASSERT_TRUE(cache.find(red));
    EXPECT_TRUE(sameColor(*cache.find(red), {255, 0, 0, 255}));

    // Another string with the same text is another value: parsed, then kept.
    JSValueRef otherRed = script.evaluate("'#ff' + '0000'");
    EXPECT_FALSE(cache.find(otherRed));
    EXPECT_TRUE(sameColor(cache.colorOf(script.get(), otherRed), {255, 0, 0, 255}));

    // Sixteen newer strings push the oldest two out.
    for (int i = 0; i < 15; ++i)
        cache.colorOf(script.get(), script.evaluate("'rgb(" + std::to_string(i) + ",0,0)'"));
    EXPECT_FALSE(cache.find(red));
    EXPECT_TRUE(cache.find(otherRed));
    cache.release(script.get());
}

TEST(QZColorValueCache, OnlyStringsAreKept)
{
    ScriptTestContext script;
    QZColorValueCache cache;
    JSValueRef object = script.evaluate("({ toString: function () { return '#00ff00'; } })");
    EXPECT_TRUE(sameColor(cache.colorOf(script.get(), object), {0, 255, 0, 255}));
    EXPECT_FALSE(cache.find(object));
    JSValueRef number = script.evaluate("7");
    cache.colorOf(script.get(), number);
    EXPECT_FALSE(cache.find(number));
    EXPECT_FALSE(cache.find(nullptr));
    cache.release(script.get());
}

} // namespace
