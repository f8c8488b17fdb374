#include "platform/text/TextShaper.h"

#include "platform/text/FontFace.h"

#include <hb.h>

namespace platform {

namespace {

struct BufferDone {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Shapes text[start, start + length) with the face, the rest of the line
// given as context, and appends the glyphs from the pen position on.
void shapeRun(const std::u32string& text, size_t start, size_t length, FontFace& face, float& pen,
              TextShaper::Line& line)
{
    std::unique_ptr<hb_buffer_t, BufferDone> buffer(hb_buffer_create());
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(length));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(static_cast<hb_font_t*>(face.harfBuzzFont()), buffer.get(), nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    TextShaper::Run run;
    run.face = &face;
    run.glyphs.reserve(count);
    run.xPositions.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        run.glyphs.push_back(infos[i].codepoint);
        run.xPositions.push_back(pen + positions[i].x_offset / 64.0f);
        pen += positions[i].x_advance / 64.0f;
    }
    line.glyphCount += count;
    if (count > 0)
        line.runs.push_back(std::move(run));
}

} // namespace

std::u32string TextShaper::codePoints(const std::u16string& text)
{
    std::u32string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            result.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                             (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (high || low) {
            result.push_back(0xFFFD);
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

TextShaper::Line TextShaper::shape(const std::u16string& text, FontFace& mainFace,
                                   const FallbackChooser& chooseFallback)
{
    Line line;
    std::u32string characters = codePoints(text);
    float pen = 0;
    size_t runStart = 0;
    FontFace* runFace = nullptr;
    for (size_t i = 0; i < characters.size(); ++i) {
        FontFace* face = &mainFace;
        if (mainFace.glyphForCharacter(characters[i]) == 0 && chooseFallback) {
            if (FontFace* fallback = chooseFallback(characters[i]))
                face = fallback;
        }
        if (runFace && face != runFace) {
            shapeRun(characters, runStart, i - runStart, *runFace, pen, line);
            runStart = i;
        }
        runFace = face;
    }
    if (runFace)
        shapeRun(characters, runStart, characters.size() - runStart, *runFace, pen, line);
    line.width = pen;
    return line;
}

} // namespace platform
