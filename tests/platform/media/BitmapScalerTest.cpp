/*
 * Checks BitmapScaler's area averaging, working on one-row strips. Each target pixel must be the
 * coverage-weighted mean of the source pixels under it. Straight input is premultiplied before
 * averaging, so transparent pixels don't darken colour. Target sizes below one become one, and an
 * empty source still gives a buffer of the requested size.
 */
#include "platform/media/BitmapScaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Bitmap;
using platform::BitmapScaler;

// Builds a one-row bitmap whose width is the number of pixels given, four channel values each.
Bitmap strip(const std::vector<std::vector<int>>& pixels, bool premultiplied)
{
    Bitmap b;
    b.width = static_cast<int>(pixels.size());
    b.height = 1;
    b.premultiplied = premultiplied;
    for (const auto& p : pixels)
        b.rgba.insert(b.rgba.end(), p.begin(), p.end());
    return b;
}

std::vector<int> pixel(const Bitmap& b, int x, int y)
{
    // The byte offset is (y * width + x) * 4, computed in size_t.
    const uint8_t* p = &b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(BitmapScalerTest, ShrinkingAveragesEveryCoveredPixel)
{
    // Four pixels into two: each target pixel is the mean of its pair, not
    // one of them.
    const Bitmap source = strip({{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}, true);
    const Bitmap half = BitmapScaler::scale(source, 2, 1);
    ASSERT_EQ(half.width, 2);
    // (255 + 0) / 2 = 127.5, which rounds to 128.
    EXPECT_EQ(pixel(half, 0, 0), (std::vector<int>{128, 0, 128, 255}));
    EXPECT_EQ(pixel(half, 1, 0), (std::vector<int>{0, 255, 0, 255}));
    // Three into two: the middle pixel is split between both.
    const Bitmap thirds = BitmapScaler::scale(strip({{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}, true), 2, 1);
    // The left target covers pixel 0 and half of pixel 1: (0 * 1 + 255 * 0.5) / 1.5 = 85; the
    // right one is symmetric.
    EXPECT_EQ(pixel(thirds, 0, 0), (std::vector<int>{85, 85, 85, 255}));
    EXPECT_EQ(pixel(thirds, 1, 0), (std::vector<int>{85, 85, 85, 255}));
}

TEST(BitmapScalerTest, TransparentPixelsDoNotDarkenTheirNeighbours)
{
    // Straight red beside a fully transparent black pixel.
    const Bitmap result = BitmapScaler::scale(strip({{255, 0, 0, 255}, {0, 0, 0, 0}}, false), 1, 1);
    EXPECT_TRUE(result.premultiplied);
    // Premultiplied, the pair is (255, 0, 0, 255) and (0, 0, 0, 0), whose mean rounds to (128, 0,
    // 0, 128); averaging straight colour would also give 128 red, but the result must come back
    // premultiplied.
    EXPECT_EQ(pixel(result, 0, 0), (std::vector<int>{128, 0, 0, 128}));
}

TEST(BitmapScalerTest, SizesBelowOneAndEmptySources)
{
    // Width 0 and height -5 both become 1, and the mean of two equal pixels is that pixel.
    const Bitmap one = BitmapScaler::scale(strip({{10, 20, 30, 255}, {10, 20, 30, 255}}, true), 0, -5);
    EXPECT_EQ(one.width, 1);
    EXPECT_EQ(one.height, 1);
    EXPECT_EQ(pixel(one, 0, 0), (std::vector<int>{10, 20, 30, 255}));
    const Bitmap empty = BitmapScaler::scale(Bitmap{}, 3, 2);
    // An empty source still yields 3 x 2 x 4 bytes.
    EXPECT_EQ(empty.rgba.size(), 3u * 2u * 4u);
}

} // namespace
