#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class FontFace;

// Lays out one line of text. Each character a reader sees (a grapheme
// cluster: a letter with its marks, an emoji sequence) is shaped with one
// face: the main face when it has the cluster's characters, else the first
// face the fallback chooser gives that has them, else the face that has its
// first character (the main face when none has: its missing-glyph box, one
// a character). Runs of one direction, script and face are shaped with
// that direction and script, so right-to-left text reads in its own order
// and Arabic letters join, and are placed in the order the bidirectional
// algorithm gives. Positions are in the faces' pixels, from the line's
// left end.
class TextShaper {
public:
    struct Run {
        FontFace* face = nullptr; // not held
        std::vector<uint32_t> glyphs;
        std::vector<float> xPositions;
    };
    struct Line {
        // From left to right.
        std::vector<Run> runs;
        float width = 0; // the sum of the advances
        size_t glyphCount = 0;
    };
    using FallbackChooser = std::function<FontFace*(char32_t)>;

    static Line shape(const std::u32string& text, FontFace& mainFace, const FallbackChooser& chooseFallback);
    static Line shape(const std::u16string& text, FontFace& mainFace, const FallbackChooser& chooseFallback);
    // UTF-16 to code points; unpaired surrogates become U+FFFD.
    static std::u32string codePoints(const std::u16string& text);
};

} // namespace platform
