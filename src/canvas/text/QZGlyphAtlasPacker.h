#pragma once

#include <optional>

// Where glyph cells go in a font's textures: rows filled left to right in
// 1024 x 1024 atlases, rows top to bottom, a new atlas when a cell fits
// neither on the current row nor below it. Big fonts give every glyph a
// texture of its own, as do cells larger than an atlas.
class QZGlyphAtlasPacker {
public:
    static constexpr int kAtlasSize = 1024;

    struct Cell {
        int width = 0;
        int height = 0;
    };
    struct Placement {
        bool newTexture = false;
        int textureWidth = kAtlasSize;
        int textureHeight = kAtlasSize;
        int x = 0;
        int y = 0;
    };

    // The cell in pixels of a padded glyph box in points: rounded to a
    // multiple of 8 with at least one pixel to spare. None when either side
    // is not finite or exceeds maxCell pixels.
    static std::optional<Cell> cellForBox(float width, float height, float contentScale, int maxCell);

    explicit QZGlyphAtlasPacker(bool singleGlyphTextures) : singleGlyphTextures_(singleGlyphTextures) {}

    // Reserves room for the cell and advances the cursor.
    Placement place(Cell cell);

    bool singleGlyphTextures() const { return singleGlyphTextures_; }
    float lineX() const { return lineX_; }
    float lineY() const { return lineY_; }
    float lineH() const { return lineH_; }

private:
    bool singleGlyphTextures_ = false;
    bool atlasOpen_ = false; // the newest texture is an atlas with room
    float lineX_ = 0;
    float lineY_ = 0;
    float lineH_ = 0;
};
