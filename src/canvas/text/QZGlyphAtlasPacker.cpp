/*
 * Turns glyph boxes into pixel cells and places them with a row cursor that persists across calls,
 * so place must be called in the order the textures are created.
 */
#include "canvas/text/QZGlyphAtlasPacker.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<int> cellSide(float points, float contentScale, int maxCell)
{
    // Adds one eighth and rounds down to a multiple of 8: 20 points at scale 2 is 40 pixels, and
    // floor(5 + 1) * 8 = 48. An exact 16 gives 24, so at least one spare pixel is always left.
    double pixels = std::floor(static_cast<double>(points) * contentScale * 0.125 + 1) * 8;
    if (!std::isfinite(pixels) || pixels < 8 || pixels > maxCell)
        return std::nullopt;
    return static_cast<int>(pixels);
}

} // namespace

std::optional<QZGlyphAtlasPacker::Cell> QZGlyphAtlasPacker::cellForBox(float width, float height, float contentScale,
                                                                        int maxCell)
{
    std::optional<int> w = cellSide(width, contentScale, maxCell);
    std::optional<int> h = cellSide(height, contentScale, maxCell);
    if (!w || !h)
        return std::nullopt;
    return Cell{*w, *h};
}

QZGlyphAtlasPacker::Placement QZGlyphAtlasPacker::place(Cell cell)
{
    Placement placement;
    if (singleGlyphTextures_ || cell.width > kAtlasSize || cell.height > kAtlasSize) {
        // A texture of exactly the cell; the next atlas glyph opens a new atlas.
        placement.newTexture = true;
        placement.textureWidth = cell.width;
        placement.textureHeight = cell.height;
        atlasOpen_ = false;
        lineX_ = lineY_ = lineH_ = 0;
        return placement;
    }
    bool needsAtlas = !atlasOpen_;
    // A cell too wide for the current row starts a new row below the tallest cell of this one.
    if (atlasOpen_ && cell.width + lineX_ > kAtlasSize) {
        lineX_ = 0;
        lineY_ += lineH_;
        lineH_ = 0;
    }
    if (cell.height + lineY_ > kAtlasSize)
        needsAtlas = true;
    // If the cell does not fit below either, or no atlas is open, it goes at 0,0 of a fresh atlas.
    if (needsAtlas) {
        lineX_ = lineY_ = lineH_ = 0;
        atlasOpen_ = true;
        placement.newTexture = true;
    }
    placement.x = static_cast<int>(lineX_);
    placement.y = static_cast<int>(lineY_);
    lineX_ += static_cast<float>(cell.width);
    lineH_ = std::max(lineH_, static_cast<float>(cell.height));
    return placement;
}
