#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class FontFace;

// Lays out one line of text: the characters the main face has are shaped
// with it, runs of the others with the face the fallback chooser gives
// (the main face when it gives none). Positions are in the faces' pixels.
class TextShaper {
public:
    struct Run {
        FontFace* face = nullptr; // not held
        std::vector<uint32_t> glyphs;
        std::vector<float> xPositions;
    };
    struct Line {
        std::vector<Run> runs;
        float width = 0; // the sum of the advances
        size_t glyphCount = 0;
    };
    using FallbackChooser = std::function<FontFace*(char32_t)>;

    static Line shape(const std::u16string& text, FontFace& mainFace, const FallbackChooser& chooseFallback);
    // UTF-16 to code points; unpaired surrogates become U+FFFD.
    static std::u32string codePoints(const std::u16string& text);
};

} // namespace platform
