#pragma once

#include "platform/text/FontLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FreeTypeLibrary;

// One font file's face at one size in pixels per em, unhinted, so that its
// numbers scale linearly with the size. Coordinates are pixels with y up
// from the baseline. Main thread only.
class FontFace {
public:
    struct Box {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
    };

    // Largest size a face is opened at; beyond it the rasteriser's fixed
    // point numbers would overflow.
    static constexpr float kMaxPixelsPerEm = 16384;

    // None when the file cannot be opened or the size is not a positive
    // number up to kMaxPixelsPerEm.
    static std::unique_ptr<FontFace> open(const FontFileRef& file, float pixelsPerEm);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFileRef& file() const { return file_; }
    float pixelsPerEm() const { return pixelsPerEm_; }
    std::string postScriptName() const;
    // Above and below the baseline (both positive for usual fonts), and the
    // extra line gap.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float leading() const { return leading_; }

    // The glyph of a character; 0 when the face has none.
    uint32_t glyphForCharacter(char32_t character) const;
    // The exact bounds of the glyph's outline; empty for blank glyphs.
    Box glyphBounds(uint32_t glyph) const;

    // width x height 8-bit coverage, top row first, of the glyph drawn with
    // its origin at (originX, originY) measured from the bitmap's lower-left
    // corner. A strokeWidth above 0 draws the outline stroked with that
    // width (miter joins, butt caps) instead of filled.
    std::vector<uint8_t> rasterize(uint32_t glyph, float originX, float originY, int width, int height,
                                   float strokeWidth) const;

    void* harfBuzzFont() const { return hbFont_; } // for TextShaper

private:
    FontFace() = default;

    FontFileRef file_;
    float pixelsPerEm_ = 0;
    float ascent_ = 0;
    float descent_ = 0;
    float leading_ = 0;
    std::shared_ptr<FreeTypeLibrary> freeType_; // held: the face needs it to the end
    void* ftFace_ = nullptr; // owned
    void* hbFont_ = nullptr; // owned
};

} // namespace platform
