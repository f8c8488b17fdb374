#pragma once

#include <cstdint>

// One glyph's cell in a font's atlases. Geometry in points from the glyph
// origin (y up), texture rectangle in texture coordinates.
struct QZFontGlyphInfo {
    float x = 0; // lower-left corner of the cell
    float y = 0;
    float w = 0;
    float h = 0;
    uint16_t textureIndex = 0; // 0: not rendered (or skipped); else 1-based atlas
    float tx = 0;
    float ty = 0;
    float tw = 0;
    float th = 0;
};
