/*
 * Exercises QZFontCacheKey and QZFontDescriptor without drawing anything. Parameterized suites
 * check three things: the content scale folds into power-of-two buckets from 1 to 32, keys that
 * differ in name, size, fill against outline or scale compare unequal, and a name lookup gives a
 * descriptor only for fonts the system library can find. Plain tests pin the exact hash arithmetic
 * of both types, including unsigned wraparound and NaN or huge inputs. A key is built from a
 * descriptor, a line width where -1 marks a fill, and a content scale.
 */
#include "canvas/text/QZFontCacheKey.h"

#include "canvas/text/QZFontDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One bucket case: the raw scale given to the key and the bucket it must normalize to; the name
// becomes the generated test's suffix.
struct ScaleCase {
    const char* name;
    float scale;
    int32_t bucket;
};

class FontScaleBucketTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FontScaleBucketTest, RoundsUpToAPowerOfTwoUpTo32)
{
    const ScaleCase& c = GetParam();
    // The static helper and a constructed key must agree, so the constructor is expected to keep
    // the normalized bucket. For example, 3.0 rounds up to 4 and 17 rounds up to 32; anything
    // above 32, infinity included, stops at 32; zero, negative and NaN scales fall to 1.
    EXPECT_EQ(QZFontCacheKey::normalizeContentScale(c.scale), c.bucket);
    QZFontCacheKey key(QZFontDescriptor::make("Helvetica", 10), -1, c.scale);
    EXPECT_EQ(key.normalizedContentScale(), c.bucket);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FontScaleBucketTest,
    ::testing::Values(ScaleCase{"Half", 0.5f, 1}, ScaleCase{"One", 1.0f, 1}, ScaleCase{"OneAndAHalf", 1.5f, 2},
                      ScaleCase{"Two", 2.0f, 2}, ScaleCase{"Three", 3.0f, 4}, ScaleCase{"Sixteen", 16.0f, 16},
                      ScaleCase{"Seventeen", 17.0f, 32}, ScaleCase{"Hundred", 100.0f, 32},
                      ScaleCase{"Zero", 0.0f, 1}, ScaleCase{"Negative", -3.0f, 1},
                      ScaleCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 1},
                      ScaleCase{"Infinity", std::numeric_limits<float>::infinity(), 32}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// 1.5 and 2.0 both normalize to 2, so the keys must match.
TEST(QZFontCacheKeyTest, ScalesInOneBucketMakeEqualKeysWithEqualHashes)
{
    auto font = QZFontDescriptor::make("Helvetica", 12);
    QZFontCacheKey a(font, -1, 1.5f);
    // The second key gets a separate descriptor object, so equality and hashing must go by the
    // descriptor's value, not its pointer.
    QZFontCacheKey b(QZFontDescriptor::make("Helvetica", 12), -1, 2.0f);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
}

struct KeyCase {
    const char* name;
    const char* otherName;
    float otherSize;
    float otherLineWidth;
    float otherScale;
};

class FontCacheKeyDifferenceTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FontCacheKeyDifferenceTest, KeysDifferInEveryPart)
{
    const KeyCase& c = GetParam();
    // The base is a fill key (width -1) for Helvetica 12 at scale 1; each case changes exactly one
    // part of it.
    QZFontCacheKey base(QZFontDescriptor::make("Helvetica", 12), -1, 1);
    QZFontCacheKey other(QZFontDescriptor::make(c.otherName, c.otherSize), c.otherLineWidth, c.otherScale);
    EXPECT_FALSE(base == other);
}

INSTANTIATE_TEST_SUITE_P(Parts, FontCacheKeyDifferenceTest,
                         ::testing::Values(KeyCase{"Name", "Arial", 12, -1, 1}, KeyCase{"Size", "Helvetica", 13, -1, 1},
                                           KeyCase{"FillAgainstOutline", "Helvetica", 12, 1, 1},
                                           KeyCase{"Scale", "Helvetica", 12, -1, 2}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(QZFontCacheKeyTest, TwoOutlineWidthsAreTwoKeys)
{
    auto font = QZFontDescriptor::make("Helvetica", 12);
    // Different outline widths give different keys, while the same width gives equal keys.
    EXPECT_FALSE(QZFontCacheKey(font, 1, 1) == QZFontCacheKey(font, 2, 1));
    EXPECT_TRUE(QZFontCacheKey(font, 2, 1) == QZFontCacheKey(font, 2, 1));
}

TEST(QZFontCacheKeyTest, HashFollowsTheFormulaWithWrapAround)
{
    auto font = QZFontDescriptor::make("Helvetica", 12);
    QZFontCacheKey fill(font, -1, 4);
    // A fill key at scale 4 must hash to the font's hash plus 4 * 673 minus 487, computed in
    // uint32_t so a sum below zero wraps instead of being undefined.
    EXPECT_EQ(fill.hash(), font->hash() + 4u * 673u - 487u);
    QZFontCacheKey outline(font, 2.5f, 1);
    // An outline of width 2.5 at scale 1 adds 1217 where a fill subtracts 487, so the width term
    // replaces the fill term.
    EXPECT_EQ(outline.hash(), font->hash() + 673u + 1217u);
    // Absurd widths saturate instead of overflowing the conversion.
    QZFontCacheKey huge(font, 1e30f, 1);
    // The huge-width key is only hashed, never compared, so the test only asks that the conversion
    // does not trap. A NaN width adds nothing, which leaves the font hash plus the scale term.
    QZFontCacheKey notANumber(font, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(notANumber.hash(), font->hash() + 673u);
    (void)huge.hash();
}

TEST(QZFontDescriptorTest, EqualWhenNameAndSizeAreEqual)
{
    auto a = QZFontDescriptor::make("Helvetica", 10);
    auto b = QZFontDescriptor::make("Helvetica", 10);
    // Two descriptors made separately but with the same name and size are equal and hash alike.
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(*a == *QZFontDescriptor::make("Helvetica", 11));
    // The name comparison is case-sensitive, so "helvetica" is a different descriptor.
    EXPECT_FALSE(*a == *QZFontDescriptor::make("helvetica", 10));
    // QZSameFont treats two nulls as the same font and one null as a different one.
    EXPECT_TRUE(QZSameFont(a, b));
    EXPECT_FALSE(QZSameFont(a, nullptr));
    EXPECT_TRUE(QZSameFont(nullptr, nullptr));
}

TEST(QZFontDescriptorTest, HashAddsSizeTimes383)
{
    // The size-0 hash isolates the name part, so the size-10 hash must be exactly 3830 more,
    // wrapped to 32 bits.
    uint32_t at0 = QZFontDescriptor::hashOf("Helvetica", 0);
    // The name's hash went through a float, so only the size part is exact
    // when the name part is already a float-representable integer.
    EXPECT_EQ(QZFontDescriptor::hashOf("Helvetica", 10), static_cast<uint32_t>(at0 + 3830u));
    // Out of range sums wrap or vanish, never undefined.
    (void)QZFontDescriptor::hashOf("Helvetica", 1e30f);
    // A NaN size makes the whole hash zero, the name part included.
    EXPECT_EQ(QZFontDescriptor::hashOf("Helvetica", std::numeric_limits<float>::quiet_NaN()), 0u);
}

struct LookupCase {
    const char* name;
    const char* fontName;
    bool exists;
};

class FontDescriptorLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FontDescriptorLookupTest, OnlyFontsTheSystemHasGiveDescriptors)
{
    const LookupCase& c = GetParam();
    // The lookup must accept a family name, a PostScript name, a different letter case and the
    // generic "sans-serif". An unknown or empty name gives null, and a found descriptor keeps the
    // name exactly as it was asked for.
    auto descriptor = QZFontDescriptor::descriptorWithName(c.fontName, 12);
    EXPECT_EQ(descriptor != nullptr, c.exists);
    if (descriptor) {
        EXPECT_EQ(descriptor->name(), c.fontName);
        EXPECT_EQ(descriptor->size(), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FontDescriptorLookupTest,
    ::testing::Values(LookupCase{"Helvetica", "Helvetica", true}, LookupCase{"Arial", "Arial", true},
                      LookupCase{"Family", "Liberation Sans", true}, LookupCase{"PostScriptName", "DejaVuSans", true},
                      LookupCase{"CaseDiffers", "liberation sans", true},
                      LookupCase{"SansSerif", "sans-serif", true}, LookupCase{"Unknown", "NoSuchFontAnywhere", false},
                      LookupCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

} // namespace
