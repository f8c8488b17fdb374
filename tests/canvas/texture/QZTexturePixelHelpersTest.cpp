/*
 * Checks the texture pixel helpers: the shared premultiply and unpremultiply lookup tables,
 * copying and in-place alpha conversion of RGBA and luminance-alpha buffers, vertical row
 * flipping, bytes per pixel for GL type and format pairs, and building a bitmap from RGBA bytes.
 * Both tables are indexed as alpha * 256 + colour. The conversion and flip tests use buffers sized
 * exactly to the data, and the conversion tests pre-fill the destination with 0xEE, so a stray or
 * missing write shows up.
 */
#include "canvas/texture/QZBytesPerPixel.h"
#include "canvas/texture/QZSharedTextureCache.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <ostream>
#include <vector>

namespace {

TEST(QZTexturePixelHelpersTest, PremultiplyTableRoundsUp)
{
    const uint8_t* table = QZSharedTextureCache::premultiplyTable();
    // 128 times 128 is 16384, which is 64.25 after dividing by 255. Adding 254 first gives 16638 /
    // 255, which truncates to 65, the rounded-up value.
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned color = 0; color < 256; ++color)
            ASSERT_EQ(table[alpha * 256 + color], (alpha * color + 254) / 255) << alpha << " " << color;
    }
    EXPECT_EQ(table[128 * 256 + 255], 128);
    EXPECT_EQ(table[128 * 256 + 128], 65);
    EXPECT_EQ(table[128 * 256 + 0], 0);
    EXPECT_EQ(table[255 * 256 + 77], 77);
    EXPECT_EQ(table[0 * 256 + 200], 0);
}

TEST(QZTexturePixelHelpersTest, UnPremultiplyTableKeepsColourAtAlphaZero)
{
    const uint8_t* table = QZSharedTextureCache::unPremultiplyTable();
    // Alpha 0 has no scale to undo, so its row maps every colour to itself.
    for (unsigned color = 0; color < 256; ++color)
        ASSERT_EQ(table[color], color);
    for (unsigned alpha = 1; alpha < 256; ++alpha) {
        // Only colours up to alpha are valid premultiplied input. The division truncates, so 65 at
        // alpha 128 gives 16575 / 128, which is 129.5, stored as 129.
        for (unsigned color = 0; color <= alpha; ++color)
            ASSERT_EQ(table[alpha * 256 + color], color * 255 / alpha) << alpha << " " << color;
    }
    EXPECT_EQ(table[128 * 256 + 128], 255);
    EXPECT_EQ(table[128 * 256 + 65], 129);
    // Colour above alpha (not premultiplied input): the low 8 bits.
    EXPECT_EQ(table[1 * 256 + 2], (2 * 255) & 0xFF);
}

TEST(QZTexturePixelHelpersTest, TablesAreTheSameForEveryCache)
{
    auto cache = QZSharedTextureCache::instance();
    const uint8_t* table = QZSharedTextureCache::premultiplyTable();
    // Dropping this reference to the cache leaves the table pointer unchanged, so the table does
    // not belong to this cache object.
    cache.reset();
    EXPECT_EQ(QZSharedTextureCache::premultiplyTable(), table);
}

// format picks the pixel layout, premultiply picks the direction, and expected holds 0xEE wherever
// a byte must stay untouched.
struct ConversionCase {
    const char* name;
    GLenum format;
    bool premultiply;
    std::vector<uint8_t> input;
    std::vector<uint8_t> expected;
};

void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZTextureConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(QZTextureConversionTest, ConvertsWholePixelsOnly)
{
    const ConversionCase& c = GetParam();
    // Exactly sized: any write or read past the end shows under ASan.
    auto source = std::make_unique<uint8_t[]>(c.input.size());
    std::copy(c.input.begin(), c.input.end(), source.get());
    auto destination = std::make_unique<uint8_t[]>(c.input.size());
    // Any byte the conversion never writes keeps this 0xEE.
    std::fill_n(destination.get(), c.input.size(), 0xEE);
    if (c.premultiply)
        QZPixelHelpers::premultiplyPixels(source.get(), destination.get(), c.input.size(), c.format);
    else
        QZPixelHelpers::unPremultiplyPixels(source.get(), destination.get(), c.input.size(), c.format);
    EXPECT_EQ(std::vector<uint8_t>(destination.get(), destination.get() + c.input.size()), c.expected);

    // In place gives the same.
    if (c.premultiply)
        QZPixelHelpers::premultiplyPixels(source.get(), source.get(), c.input.size(), c.format);
    else
        QZPixelHelpers::unPremultiplyPixels(source.get(), source.get(), c.input.size(), c.format);
    // An expected 0xEE means untouched, so when converting in place that byte must still hold its
    // input.
    for (size_t i = 0; i < c.input.size(); ++i) {
        if (c.expected[i] != 0xEE)
            EXPECT_EQ(source[i], c.expected[i]) << "byte " << i;
        else
            EXPECT_EQ(source[i], c.input[i]) << "byte " << i;
    }
}

// RGBA is converted in groups of four bytes and luminance-alpha in pairs, so 6 RGBA bytes are one
// pixel plus two left alone, and 5 luminance-alpha bytes are two pixels plus one. Premultiplying
// colour 255 at alpha 0 gives 0. RGB, and a buffer shorter than one pixel, are left untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, QZTextureConversionTest,
    ::testing::Values(
        ConversionCase{"PremultiplyHalfAlpha", GL_RGBA, true, {255, 128, 0, 128}, {128, 65, 0, 128}},
        ConversionCase{"UnPremultiplyHalfAlpha", GL_RGBA, false, {128, 65, 0, 128}, {255, 129, 0, 128}},
        ConversionCase{"UnPremultiplyAlphaZeroKeepsColour", GL_RGBA, false, {10, 20, 30, 0}, {10, 20, 30, 0}},
        ConversionCase{"PremultiplyOpaqueUnchanged", GL_RGBA, true, {1, 2, 3, 255, 9, 8, 7, 255}, {1, 2, 3, 255, 9, 8, 7, 255}},
        ConversionCase{"PartialPixelLeftAlone", GL_RGBA, true, {255, 255, 255, 0, 50, 60}, {0, 0, 0, 0, 0xEE, 0xEE}},
        ConversionCase{"LuminanceAlpha", GL_LUMINANCE_ALPHA, true, {255, 128, 128, 128, 7}, {128, 128, 65, 128, 0xEE}},
        ConversionCase{"LuminanceAlphaBack", GL_LUMINANCE_ALPHA, false, {128, 128, 65, 128}, {255, 128, 129, 128}},
        ConversionCase{"OtherFormatsUntouched", GL_RGB, true, {255, 128, 0}, {0xEE, 0xEE, 0xEE}},
        ConversionCase{"NothingToDo", GL_RGBA, true, {1, 2, 3}, {0xEE, 0xEE, 0xEE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QZTexturePixelHelpersTest, NullMemoryDoesNothing)
{
    // Null buffers with non-zero sizes; the test passes as long as the calls return without
    // touching memory.
    QZPixelHelpers::premultiplyPixels(nullptr, nullptr, 16, GL_RGBA);
    QZPixelHelpers::flipPixelsY(nullptr, 4, 4);
    SUCCEED();
}

// Rows of 1, 2, 3 and odd byte counts: the flip touches nothing outside.
class QZTextureFlipTest : public ::testing::TestWithParam<std::pair<size_t, int>> {};

TEST_P(QZTextureFlipTest, ReversesRowsAndTouchesNothingElse)
{
    const auto [bytesPerRow, rows] = GetParam();
    const size_t size = bytesPerRow * static_cast<size_t>(rows);
    auto bytes = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    // Numbered bytes make every position distinct (they wrap past 255 in the largest case), so a
    // byte copied to the wrong place shows.
    std::iota(bytes.get(), bytes.get() + size, uint8_t{1});
    std::vector<uint8_t> before(bytes.get(), bytes.get() + size);
    QZPixelHelpers::flipPixelsY(bytes.get(), bytesPerRow, rows);
    for (int row = 0; row < rows; ++row) {
        // Fewer than two rows leave the buffer as it was; otherwise row r takes the bytes of row
        // rows - 1 - r.
        const int from = rows < 2 ? row : rows - 1 - row;
        for (size_t i = 0; i < bytesPerRow; ++i)
            ASSERT_EQ(bytes[row * bytesPerRow + i], before[from * bytesPerRow + i]) << "row " << row << " byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RowShapes, QZTextureFlipTest,
                         ::testing::Values(std::pair<size_t, int>{1, 3}, std::pair<size_t, int>{2, 3},
                                           std::pair<size_t, int>{3, 3}, std::pair<size_t, int>{3, 2},
                                           std::pair<size_t, int>{5, 7}, std::pair<size_t, int>{13, 4},
                                           std::pair<size_t, int>{4, 1}, std::pair<size_t, int>{4, 0},
                                           std::pair<size_t, int>{4 * 33, 9}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "BytesBy" + std::to_string(info.param.second) + "Rows";
                         });

TEST(QZTexturePixelHelpersTest, FlippingThreeRowsSwapsTheOuterRowsOnly)
{
    std::vector<uint8_t> rows = {1, 1, 2, 2, 3, 3};
    // With an odd number of rows, the middle row stays where it is.
    QZPixelHelpers::flipPixelsY(rows.data(), 2, 3);
    EXPECT_EQ(rows, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
}

struct BytesPerPixelCase {
    GLenum type;
    GLenum format;
    uint32_t expected;
};

TEST(QZTexturePixelHelpersTest, BytesPerPixel)
{
    // Packed 16-bit types give 2 whatever the format, even 0. Otherwise the result is components
    // times the size of the type, with half floats at 2 bytes. Pairs the helper does not know,
    // such as unsigned byte with depth, GL_SHORT or GL_UNSIGNED_INT, give 0.
    const BytesPerPixelCase cases[] = {
        {GL_UNSIGNED_BYTE, GL_RGB, 3},
        {GL_UNSIGNED_BYTE, GL_RGBA, 4},
        {GL_UNSIGNED_BYTE, GL_ALPHA, 1},
        {GL_UNSIGNED_BYTE, GL_LUMINANCE, 1},
        {GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA, 2},
        {GL_FLOAT, GL_RGBA, 16},
        {GL_FLOAT, GL_ALPHA, 4},
        {GL_HALF_FLOAT_OES, GL_LUMINANCE_ALPHA, 4},
        {GL_HALF_FLOAT_OES, GL_RGB, 6},
        {GL_UNSIGNED_SHORT_5_6_5, GL_RGB, 2},
        {GL_UNSIGNED_SHORT_5_6_5, GL_DEPTH_COMPONENT, 2},
        {GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA, 2},
        {GL_UNSIGNED_SHORT_5_5_5_1, 0, 2},
        {GL_UNSIGNED_BYTE, GL_DEPTH_COMPONENT, 0},
        {GL_SHORT, GL_RGBA, 0},
        {GL_UNSIGNED_INT, GL_RGBA, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesPerPixel(c.type, c.format), c.expected) << std::hex << c.type << " " << c.format;
}

TEST(QZTexturePixelHelpersTest, ImageWithPixelsCopiesAndPadsShortInput)
{
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    // A 2 by 2 image needs 16 bytes but only 8 are given; the missing half is filled with zeros,
    // and the bitmap is marked premultiplied.
    platform::Bitmap image = QZPixelHelpers::imageWithPixels(rgba, 2, 2, 2.0f);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.scale, 2.0f);
    EXPECT_TRUE(image.premultiplied);
    EXPECT_EQ(image.rgba, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
