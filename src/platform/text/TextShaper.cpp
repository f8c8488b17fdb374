/*
 * Lays out one line in two passes. itemize gives each character a bidi level, a script and a face,
 * then merges neighbours that agree on all three into items. shape walks the items in bidi visual
 * order and shapes each one with HarfBuzz. It shifts each item's glyph positions by the width laid
 * so far, so runs come out left to right. Faces are chosen per grapheme cluster, so a cluster's
 * characters always share one face and never split across items. UTF-16 input is first turned into
 * code points.
 */
#include "platform/text/TextShaper.h"

#include "platform/text/BidiLevels.h"
#include "platform/text/FontFace.h"
#include "platform/text/GraphemeClusters.h"

#include <hb.h>

#include <memory>

namespace platform {

namespace {

// Deleter so the unique_ptr destroys the HarfBuzz buffer on every way out of shapeItem.
struct BufferDone {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Characters of one level, script and face, next to each other in the text.
struct ShapingItem {
    size_t start = 0;
    size_t length = 0;
    uint8_t level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    FontFace* face = nullptr;
};

// A shaped item: its glyphs from left to right, with offsets from its own
// left end, and its width.
struct ShapedItem {
    TextShaper::Run run;
    float advance = 0;
};

bool isRealScript(hb_script_t script)
{
    // Common, inherited and unknown scripts take their script from their neighbours instead.
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// Each character's script; spaces, digits, punctuation and marks belong to
// the script before them (to the first one after them at the start).
std::vector<hb_script_t> resolvedScripts(const std::u32string& text)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts;
    scripts.reserve(text.size());
    hb_script_t current = HB_SCRIPT_COMMON;
    // Counts the characters seen before the first real script. When one appears they are
    // back-filled: for "1. Abc" the three leading characters become Latin at 'A'.
    size_t unresolved = 0;
    for (char32_t c : text) {
        const hb_script_t script = hb_unicode_script(unicode, c);
        if (isRealScript(script)) {
            // Back-filling happens only at the first real script. After that current stays real,
            // and neutral characters just copy it. Text with no real script stays all Common.
            if (!isRealScript(current)) {
                for (size_t k = scripts.size() - unresolved; k < scripts.size(); ++k)
                    scripts[k] = script;
            }
            current = script;
            unresolved = 0;
        } else if (!isRealScript(current)) {
            ++unresolved;
        }
        scripts.push_back(current);
    }
    return scripts;
}

// Characters the shaper hides where a face has no glyph for them: joiners,
// variation selectors, tags and other invisible formatting.
bool needsGlyph(char32_t c)
{
    // Variation selectors are tested by range because their general category is a nonspacing mark,
    // not format.
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return false;
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c) != HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

bool hasGlyphsFor(const FontFace& face, const std::u32string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        // A glyph of 0 is taken as the face having no glyph for the character.
        if (needsGlyph(text[i]) && face.glyphForCharacter(text[i]) == 0)
            return false;
    }
    return true;
}

FontFace* faceForCluster(const std::u32string& text, size_t begin, size_t end, FontFace& mainFace,
                         const TextShaper::FallbackChooser& chooseFallback)
{
    // Without a chooser the main face is kept even where it lacks characters.
    if (hasGlyphsFor(mainFace, text, begin, end) || !chooseFallback)
        return &mainFace;
    // Where no face has all of it, the face of its first character, so that
    // at least the letter shows (the main face's box where none has it).
    FontFace* firstCharacterFace = &mainFace;
    for (size_t i = begin; i < end; ++i) {
        // Only characters the main face lacks, and that need a glyph, are put to the chooser.
        if (!needsGlyph(text[i]) || mainFace.glyphForCharacter(text[i]) != 0)
            continue;
        FontFace* fallback = chooseFallback(text[i]);
        if (!fallback)
            continue;
        if (hasGlyphsFor(*fallback, text, begin, end))
            return fallback;
        // A fallback that covers only part of the cluster is remembered only when it has the first
        // character. When the main face has that first character, the main face stays.
        if (i == begin && fallback->glyphForCharacter(text[i]) != 0)
            firstCharacterFace = fallback;
    }
    return firstCharacterFace;
}

std::vector<FontFace*> facesOf(const std::u32string& text, FontFace& mainFace,
                               const TextShaper::FallbackChooser& chooseFallback)
{
    // Starts every character on the main face; each cluster then overwrites its own range.
    std::vector<FontFace*> faces(text.size(), &mainFace);
    const std::vector<size_t> starts = GraphemeClusters::starts(text);
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        FontFace* face = faceForCluster(text, starts[k], end, mainFace, chooseFallback);
        for (size_t i = starts[k]; i < end; ++i)
            faces[i] = face;
    }
    return faces;
}

std::vector<ShapingItem> itemize(const std::u32string& text, FontFace& mainFace,
                                 const TextShaper::FallbackChooser& chooseFallback)
{
    // The loop indexes levels, scripts and faces by character, so each must hold one entry per
    // character of text.
    const std::vector<uint8_t> levels = BidiLevels::resolve(text);
    const std::vector<hb_script_t> scripts = resolvedScripts(text);
    const std::vector<FontFace*> faces = facesOf(text, mainFace, chooseFallback);
    std::vector<ShapingItem> items;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!items.empty()) {
            ShapingItem& last = items.back();
            // An item grows only while level, script and face all match. Latin "ab" followed by an
            // emoji from a fallback face starts a new item at the emoji.
            if (last.level == levels[i] && last.script == scripts[i] && last.face == faces[i]) {
                ++last.length;
                continue;
            }
        }
        items.push_back({i, 1, levels[i], scripts[i], faces[i]});
    }
    return items;
}

// Shapes the item with the rest of the line as context (so that letters
// join across a change of face).
ShapedItem shapeItem(const std::u32string& text, const ShapingItem& item)
{
    std::unique_ptr<hb_buffer_t, BufferDone> buffer(hb_buffer_create());
    // The whole line is given as context and item.start and item.length pick the part to shape, so
    // HarfBuzz sees the neighbours when letters join.
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(item.start), static_cast<int>(item.length));
    hb_buffer_set_direction(buffer.get(), BidiLevels::isRightToLeft(item.level) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (isRealScript(item.script))
        hb_buffer_set_script(buffer.get(), item.script);
    // Fills in what was not set, such as the script of an item with only neutral characters, and
    // the language.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(static_cast<hb_font_t*>(item.face->harfBuzzFont()), buffer.get(), nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    ShapedItem shaped;
    shaped.run.face = item.face;
    shaped.run.glyphs.reserve(count);
    shaped.run.xPositions.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        shaped.run.glyphs.push_back(infos[i].codepoint);
        // Positions are read in 1/64 pixel: an x_advance of 640 adds 10 pixels. HarfBuzz returns
        // right-to-left glyphs already in visual order, so accumulating from the left is correct.
        shaped.run.xPositions.push_back(shaped.advance + positions[i].x_offset / 64.0f);
        shaped.advance += positions[i].x_advance / 64.0f;
    }
    return shaped;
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
        // A high surrogate followed by a low one is a pair: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. The low unit is then skipped with ++i.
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
    return shape(codePoints(text), mainFace, chooseFallback);
}

TextShaper::Line TextShaper::shape(const std::u32string& text, FontFace& mainFace,
                                   const FallbackChooser& chooseFallback)
{
    const std::vector<ShapingItem> items = itemize(text, mainFace, chooseFallback);
    std::vector<uint8_t> itemLevels;
    itemLevels.reserve(items.size());
    for (const ShapingItem& item : items)
        itemLevels.push_back(item.level);
    Line line;
    // Items come in visual order, so line.width at each step is the left edge of the item; its
    // glyph x positions are shifted by it.
    for (size_t index : BidiLevels::visualOrder(itemLevels)) {
        ShapedItem shaped = shapeItem(text, items[index]);
        for (float& x : shaped.run.xPositions)
            x += line.width;
        line.width += shaped.advance;
        line.glyphCount += shaped.run.glyphs.size();
        // Runs with no glyphs are left out. Their advance and count, both zero, were already
        // added.
        if (!shaped.run.glyphs.empty())
            line.runs.push_back(std::move(shaped.run));
    }
    return line;
}

} // namespace platform
