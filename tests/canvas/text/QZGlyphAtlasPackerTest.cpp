/*
 * Tests the glyph atlas packer. cellForBox turns a glyph box and a scale into a cell whose sides
 * are multiples of eight, refusing cells over a given limit or built from non-finite input, and
 * place puts cells into textures. In atlas mode the packer fills 1024-pixel-wide textures row by
 * row. Each new row starts below the tallest cell of the previous one, a new texture starts when
 * no row is left, and a cell wider than an atlas gets a texture of its own. With true passed to
 * the constructor, each cell gets a texture of exactly its size.
 */
#include "canvas/text/QZGlyphAtlasPacker.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct CellCase {
    const char* name;
    float width;
    float height;
    float scale;
    int cellWidth;
    int cellHeight;
};

class GlyphCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(GlyphCellTest, RoundsToEightsWithAPixelToSpare)
{
    const CellCase& c = GetParam();
    // The cases fit one pixel of margin and then a round-up to eight. At scale 2, 11 is 22, plus
    // one is 23, so 24; 16 at scale 2 is 32, plus one is 33, so 40. At scale 1, 15 plus one is 16
    // exactly, and 4 plus one rounds up to 8.
    auto cell = QZGlyphAtlasPacker::cellForBox(c.width, c.height, c.scale, 4096);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->width, c.cellWidth);
    EXPECT_EQ(cell->height, c.cellHeight);
}

INSTANTIATE_TEST_SUITE_P(Boxes, GlyphCellTest,
                         ::testing::Values(CellCase{"ElevenBySixteenAtTwo", 11, 16, 2, 24, 40},
                                           CellCase{"SixteenPixels", 16, 16, 1, 24, 24},
                                           CellCase{"FifteenPixels", 15, 15, 1, 16, 16},
                                           CellCase{"Tiny", 4, 4, 1, 8, 8}),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(QZGlyphAtlasPackerTest, CellsBeyondTheLimitOrNotFiniteAreRefused)
{
    // 5000, and 3000 at scale 2 (6000), exceed the 4096 limit, as does 1e30 at scale 32. NaN and
    // infinity are refused outright. 4087 plus one is 4088, already a multiple of eight and within
    // the limit.
    EXPECT_FALSE(QZGlyphAtlasPacker::cellForBox(5000, 10, 1, 4096).has_value());
    EXPECT_FALSE(QZGlyphAtlasPacker::cellForBox(10, 3000, 2, 4096).has_value());
    EXPECT_FALSE(QZGlyphAtlasPacker::cellForBox(1e30f, 10, 32, 4096).has_value());
    EXPECT_FALSE(QZGlyphAtlasPacker::cellForBox(std::numeric_limits<float>::quiet_NaN(), 10, 1, 4096).has_value());
    EXPECT_FALSE(QZGlyphAtlasPacker::cellForBox(10, 10, std::numeric_limits<float>::infinity(), 4096).has_value());
    EXPECT_TRUE(QZGlyphAtlasPacker::cellForBox(4087, 10, 1, 4096).has_value());
}

TEST(QZGlyphAtlasPackerTest, FortyTwoCellsFillARowAndTheNextStartsBelow)
{
    QZGlyphAtlasPacker packer(false);
    auto cell = *QZGlyphAtlasPacker::cellForBox(11, 16, 2, 4096);
    // No texture exists before the first placement, so it opens the first atlas.
    auto first = packer.place(cell);
    EXPECT_TRUE(first.newTexture);
    EXPECT_EQ(first.textureWidth, 1024);
    for (int i = 1; i < 42; ++i) {
        auto placement = packer.place(cell);
        EXPECT_FALSE(placement.newTexture);
        // Cells sit side by side, 24 pixels apart; 1024 / 24 is 42.67, so 42 fit in a row.
        EXPECT_EQ(placement.x, i * 24);
        EXPECT_EQ(placement.y, 0);
    }
    auto next = packer.place(cell);
    EXPECT_FALSE(next.newTexture);
    EXPECT_EQ(next.x, 0);
    // The 43rd cell wraps to a new row 40 pixels down, the height of the cells above, in the same
    // texture.
    EXPECT_EQ(next.y, 40);
    // The corner one pixel inside the cell, as a fraction of the 1024 side: x 0 gives 1/1024 and y
    // 40 gives 41/1024.
    EXPECT_FLOAT_EQ((next.x + 1) / 1024.0f, 1 / 1024.0f);
    EXPECT_FLOAT_EQ((next.y + 1) / 1024.0f, 41 / 1024.0f);
}

TEST(QZGlyphAtlasPackerTest, ANewAtlasStartsWhenNoRowIsLeft)
{
    QZGlyphAtlasPacker packer(false);
    QZGlyphAtlasPacker::Cell cell{24, 40};
    int atlases = 0;
    // 42 cells a row, 25 rows of 40 pixels in 1024.
    for (int i = 0; i < 42 * 25; ++i)
        atlases += packer.place(cell).newTexture ? 1 : 0;
    // All 1050 cells fit in one atlas; 1024 / 40 is 25.6, so a 26th row would not fit.
    EXPECT_EQ(atlases, 1);
    auto next = packer.place(cell);
    // The 1051st cell opens a second atlas at its origin.
    EXPECT_TRUE(next.newTexture);
    EXPECT_EQ(next.x, 0);
    EXPECT_EQ(next.y, 0);
}

TEST(QZGlyphAtlasPackerTest, MixedHeightsUseTheTallestCellOfTheRow)
{
    QZGlyphAtlasPacker packer(false);
    // 512 + 256 + 256 fill the 1024-wide row exactly, so the next cell wraps. The new row starts
    // at 64, the tallest cell of the row, not at 8, the height of its last cell.
    packer.place({512, 16});
    packer.place({256, 64});
    packer.place({256, 8});
    auto wrapped = packer.place({8, 8});
    EXPECT_EQ(wrapped.x, 0);
    EXPECT_EQ(wrapped.y, 64);
}

TEST(QZGlyphAtlasPackerTest, SingleGlyphTexturesAreExactlyTheCell)
{
    QZGlyphAtlasPacker packer(true);
    // Sizes as odd as 560 by 720 and 48 by 720 are kept exactly, with no rounding to an atlas
    // size.
    for (auto cell : {QZGlyphAtlasPacker::Cell{560, 720}, QZGlyphAtlasPacker::Cell{48, 720}}) {
        auto placement = packer.place(cell);
        EXPECT_TRUE(placement.newTexture);
        EXPECT_EQ(placement.textureWidth, cell.width);
        EXPECT_EQ(placement.textureHeight, cell.height);
        EXPECT_EQ(placement.x, 0);
        EXPECT_EQ(placement.y, 0);
    }
}

TEST(QZGlyphAtlasPackerTest, ACellLargerThanAnAtlasGetsItsOwnTextureAndTheAtlasIsNotReused)
{
    QZGlyphAtlasPacker packer(false);
    EXPECT_TRUE(packer.place({24, 24}).newTexture);
    // 2048 is wider than a 1024 atlas, so this cell gets a texture of its own size instead of a
    // row.
    auto big = packer.place({2048, 40});
    EXPECT_TRUE(big.newTexture);
    EXPECT_EQ(big.textureWidth, 2048);
    EXPECT_EQ(big.textureHeight, 40);
    // The newest texture is the big one: the next small cell opens an atlas.
    auto after = packer.place({24, 24});
    EXPECT_TRUE(after.newTexture);
    EXPECT_EQ(after.textureWidth, 1024);
    EXPECT_EQ(after.x, 0);
}

} // namespace
