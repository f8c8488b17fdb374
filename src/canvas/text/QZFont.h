#pragma once

#include "canvas/text/QZFontGlyphInfo.h"
#include "canvas/text/QZFontLayoutCache.h"
#include "canvas/text/QZGlyphAtlasPacker.h"
#include "canvas/text/QZTextMetrics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {
class FontFace;
class GLContext;
} // namespace platform

class QZCanvasContext2D;
class QZFontDescriptor;
class QZFontLayout;
class QZTexture;

// One font at one size, content scale and outline width, drawing text from
// 8-bit alpha glyph atlases. Glyphs are rasterised the first time a line
// meets them; lines are laid out once and kept (128 per font). Characters
// the font lacks are drawn with a fallback font, whose glyphs get entries
// of their own. Main thread only; uploads need a context of the shared GL
// group, which the layout code makes current when none is.
class QZFont {
public:
    static constexpr size_t kLayoutCacheLimit = 128;
    // Fonts whose line height in pixels exceeds this give every glyph a
    // texture of its own.
    static constexpr float kSingleGlyphTextureHeight = 512;
    // No glyph cell is larger than this many pixels a side (nor than the GL
    // texture limit); bigger glyphs are skipped with a log line.
    static constexpr int kMaxGlyphCell = 4096;

    // None when the descriptor names no font the system has or its size in
    // pixels is out of range.
    static std::shared_ptr<QZFont> create(const std::shared_ptr<const QZFontDescriptor>& descriptor, bool fill,
                                          float lineWidth, float contentScale);
    ~QZFont();
    QZFont(const QZFont&) = delete;
    QZFont& operator=(const QZFont&) = delete;

    // Registers a font file with the system for this process and logs the
    // outcome. True when the font was registered.
    static bool loadFontAtPath(const std::string& path);

    // The line's layout, rendering glyphs it meets for the first time under
    // a context of groupContext's share group.
    std::shared_ptr<const QZFontLayout> getLayoutForString(const std::u16string& text,
                                                           const std::shared_ptr<platform::GLContext>& groupContext);
    // The vertical offset from a y to the baseline for a text baseline
    // (alphabetic, middle, top, hanging, bottom, ideographic).
    float getYOffsetForBaseline(int32_t textBaseline) const;
    // Draws with the context's alignment, baseline, colour and transform;
    // the caller has selected the alpha-texture program.
    void drawString(const std::u16string& text, QZCanvasContext2D& context, float x, float y);
    QZTextMetrics measureString(const std::u16string& text, QZCanvasContext2D& context);

    const std::vector<std::shared_ptr<QZTexture>>& textures() const { return textures_; }
    bool useSingleGlyphTextures() const { return packer_.singleGlyphTextures(); }
    float pointSize() const { return pointSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float leading() const { return leading_; }
    float contentScale() const { return contentScale_; }
    float glyphPadding() const { return glyphPadding_; }
    bool fill() const { return fill_; }
    float lineWidth() const { return lineWidth_; }
    size_t cachedLayoutCount() const { return layoutCache_.size(); }
    size_t glyphEntryCount() const { return glyphInfoMap_.size(); }
    // Faces in use: the main one first, then the fallbacks in order of need.
    size_t faceCount() const { return faces_.size(); }

private:
    QZFont(bool fill, float lineWidth, float contentScale);

    // Glyph entries are per face and glyph number: fallback fonts number
    // their glyphs independently of the main font.
    static uint64_t glyphKey(uint16_t faceIndex, uint32_t glyph)
    {
        return (static_cast<uint64_t>(faceIndex) << 32) | glyph;
    }
    uint16_t faceIndexOf(const platform::FontFace* face) const;
    platform::FontFace* fallbackFace(char32_t character);
    // Renders the glyph into an atlas and returns its texture index; 0 when
    // it could not be rendered.
    uint16_t createGlyph(uint32_t glyph, uint16_t faceIndex, QZFontGlyphInfo& info);
    std::shared_ptr<QZTexture> newTexture(int width, int height);

    std::vector<std::shared_ptr<QZTexture>> textures_;
    QZGlyphAtlasPacker packer_;
    float pointSize_ = 0;
    float ascent_ = 0;
    float descent_ = 0;
    float leading_ = 0;
    float contentScale_ = 1;
    float glyphPadding_ = 2;
    bool fill_ = true;
    float lineWidth_ = 0;
    std::vector<std::unique_ptr<platform::FontFace>> faces_;
    std::unordered_map<char32_t, platform::FontFace*> fallbackForCharacter_; // null: none has it
    QZFontLayoutCache layoutCache_{kLayoutCacheLimit};
    // Node-based, so entries stay put while layouts point at them.
    std::unordered_map<uint64_t, QZFontGlyphInfo> glyphInfoMap_;
    std::unordered_set<uint64_t> skippedGlyphs_;
};
