#pragma once

#include <cstdint>

struct QZFontGlyphInfo;

// One glyph of a laid-out line.
struct QZFontGlyphLayout {
    uint16_t textureIndex = 0;
    uint32_t glyph = 0;
    float xpos = 0; // along the line, in points
    const QZFontGlyphInfo* info = nullptr; // not held: lives as long as the font
};
