/*
 * Tests that the colour cache turns script colour values into RGBA and keeps only string values.
 * Entries are keyed by the value itself, not by its text, and newer strings push older ones out.
 * Each test calls release with the script context before the context goes away.
 */
#include "canvas/QZColorValueCache.h"

#include "host/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QZColorValueCache, KeepsStringsUntilNewerOnesTakeTheirPlace)
{
    ScriptTestContext script;
    QZColorValueCache cache;
    JSValueRef red = script.evaluate("'#ff0000'");
    // A lookup on its own never parses, so a value that has not been through colorOf is not found.
    EXPECT_FALSE(cache.find(red));
    EXPECT_EQ(cache.colorOf(script.get(), red), (RGBAColor{255, 0, 0, 255}));
    ASSERT_TRUE(cache.find(red));
    EXPECT_EQ(*cache.find(red), (RGBAColor{255, 0, 0, 255}));

    // Another string with the same text is another value: parsed, then kept.
    JSValueRef otherRed = script.evaluate("'#ff' + '0000'");
    EXPECT_FALSE(cache.find(otherRed));
    EXPECT_EQ(cache.colorOf(script.get(), otherRed), (RGBAColor{255, 0, 0, 255}));

    // Sixteen newer strings push the oldest two out.
    for (int i = 0; i < 15; ++i)
        cache.colorOf(script.get(), script.evaluate("'rgb(" + std::to_string(i) + ",0,0)'"));
    // Seventeen strings have now been through colorOf. Red, the first, is no longer found, while
    // otherRed, the second, still is.
    EXPECT_FALSE(cache.find(red));
    EXPECT_TRUE(cache.find(otherRed));
    cache.release(script.get());
}

TEST(QZColorValueCache, OnlyStringsAreKept)
{
    ScriptTestContext script;
    QZColorValueCache cache;
    JSValueRef object = script.evaluate("({ toString: function () { return '#00ff00'; } })");
    // The object's toString still yields a colour for this call, but the result is not kept under
    // the object.
    EXPECT_EQ(cache.colorOf(script.get(), object), (RGBAColor{0, 255, 0, 255}));
    EXPECT_FALSE(cache.find(object));
    JSValueRef number = script.evaluate("7");
    cache.colorOf(script.get(), number);
    EXPECT_FALSE(cache.find(number));
    // A null value looks up as absent instead of failing.
    EXPECT_FALSE(cache.find(nullptr));
    cache.release(script.get());
}

} // namespace
