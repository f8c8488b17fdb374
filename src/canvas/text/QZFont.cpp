/*
 * Draws canvas text through glyph atlases. create opens the primary face at the descriptor's size
 * times the content scale. getLayoutForString shapes a line, adds fallback faces per character,
 * and renders each glyph not seen before into an alpha texture at a cell chosen by
 * QZGlyphAtlasPacker. A layout is cached per string only when every glyph got rendered, which
 * needs a share-group GL context. drawString walks the layout and pushes one textured quad per
 * glyph, binding a new texture only when the index changes; measureString returns the layout's
 * metrics shifted by the baseline offset.
 */
#include "canvas/text/QZFont.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/QZNumberText.h"
#include "canvas/text/QZFontDescriptor.h"
#include "canvas/text/QZFontLayout.h"
#include "canvas/text/QZShareGroupContextScope.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"

#include "platform/text/FontFace.h"
#include "platform/text/FontLibrary.h"
#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/text/TextShaper.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Codes of textAlign and textBaseline as the canvas state holds them; any code not listed here
// causes no shift.
constexpr int32_t kAlignEnd = 1;
constexpr int32_t kAlignCenter = 3;
constexpr int32_t kAlignRight = 4;

constexpr int32_t kBaselineMiddle = 1;
constexpr int32_t kBaselineTop = 2;
constexpr int32_t kBaselineHanging = 3;
constexpr int32_t kBaselineBottom = 4;

// Three decimals, with trailing zeros and a bare point dropped: if QZFormatFixed gives "12.500"
// the result is "12.5", and "16.000" becomes "16".
std::string formatNumber(double value)
{
    std::string text = QZFormatFixed(value, 3);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// Glyph cells get 2 units of padding on each side, plus the line width when stroking so the
// outline fits: a stroke of width 3 pads by 5.
QZFont::QZFont(bool fill, float lineWidth, float contentScale)
    : packer_(false)
    , contentScale_(contentScale)
    , glyphPadding_(fill ? 2.0f : lineWidth + 2)
    , fill_(fill)
    , lineWidth_(lineWidth)
{
}

QZFont::~QZFont() = default;

std::shared_ptr<QZFont> QZFont::create(const std::shared_ptr<const QZFontDescriptor>& descriptor, bool fill,
                                       float lineWidth, float contentScale)
{
    // A null descriptor, an unknown font name or a face that cannot open at this size all give
    // null.
    if (!descriptor)
        return nullptr;
    std::optional<platform::FontFileRef> file = platform::FontLibrary::shared().locate(descriptor->name());
    if (!file)
        return nullptr;
    // Faces are opened in device pixels: 16 points at scale 2 opens at 32 pixels per em.
    float pixelsPerEm = descriptor->size() * contentScale;
    std::unique_ptr<platform::FontFace> face = platform::FontFace::open(*file, pixelsPerEm);
    if (!face) {
        platform::Log::line("Error: font " + platform::Url::redactedOnOneLine(descriptor->name()) +
                            " cannot be drawn at " + formatNumber(descriptor->size()) + " points (scale " +
                            formatNumber(contentScale) + ").");
        return nullptr;
    }
    // A negative, NaN or infinite stroke width becomes 0, so the constructor then sets the padding
    // to 2.
    if (!fill && !(lineWidth >= 0 && std::isfinite(lineWidth)))
        lineWidth = 0;
    std::shared_ptr<QZFont> font(new QZFont(fill, lineWidth, contentScale));
    font->pointSize_ = descriptor->size();
    // Face metrics come in device pixels and are stored in canvas units by dividing out the scale.
    font->ascent_ = face->ascent() / contentScale;
    font->descent_ = face->descent() / contentScale;
    font->leading_ = face->leading() / contentScale;
    // The line's pixel height decides the packer's mode: ascent 12 plus descent 4 at scale 2 gives
    // 32 pixels, which is compared with kSingleGlyphTextureHeight.
    font->packer_ = QZGlyphAtlasPacker((font->ascent_ + font->descent_) * contentScale > kSingleGlyphTextureHeight);
    // The primary face is always index 0; faceIndexOf falls back to it.
    font->faces_.push_back(std::move(face));
    return font;
}

bool QZFont::loadFontAtPath(const std::string& path)
{
    platform::FontLibrary::Registration registration = platform::FontLibrary::shared().registerFontFile(path);
    // An unreadable file and readable data the library rejects are reported separately.
    if (registration.unreadable) {
        platform::FileReader::logFault(path, registration.read);
        platform::Log::line("Failed to load font. Data at path is null");
        return false;
    }
    if (!registration.ok) {
        platform::Log::line("Failed to load font: " + registration.error);
        return false;
    }
    // The name is the font file's own, which the script chose.
    platform::Log::line("Loaded Font: " + platform::Url::redactedOnOneLine(registration.postScriptName));
    return true;
}

uint16_t QZFont::faceIndexOf(const platform::FontFace* face) const
{
    // This is a linear search over the open faces; a face not found maps to 0, the primary face.
    for (size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].get() == face)
            return static_cast<uint16_t>(i);
    }
    return 0;
}

platform::FontFace* QZFont::fallbackFace(char32_t character)
{
    auto known = fallbackForCharacter_.find(character);
    // Cached answers include null, so a character with no fallback is asked of the library only
    // once.
    if (known != fallbackForCharacter_.end())
        return known->second;
    platform::FontFace* chosen = nullptr;
    // The primary face's file is excluded so that the library offers a different file.
    std::vector<platform::FontFileRef> excluded{faces_.front()->file()};
    std::optional<platform::FontFileRef> file = platform::FontLibrary::shared().fallbackFor(character, excluded);
    if (file) {
        // A face already open for that file is reused rather than opened a second time.
        for (const auto& face : faces_) {
            if (face->file() == *file)
                chosen = face.get();
        }
        // Face indices are uint16_t, so once that many faces are open no more are opened, and the
        // character gets no fallback.
        if (!chosen && faces_.size() < std::numeric_limits<uint16_t>::max()) {
            std::unique_ptr<platform::FontFace> face = platform::FontFace::open(*file, pointSize_ * contentScale_);
            if (face) {
                chosen = face.get();
                faces_.push_back(std::move(face));
            }
        }
    }
    fallbackForCharacter_[character] = chosen;
    return chosen;
}

std::shared_ptr<QZTexture> QZFont::newTexture(int width, int height)
{
    std::shared_ptr<QZTexture> texture = QZTexture::createWithWidth(width, height, GL_ALPHA);
    if (!packer_.singleGlyphTextures() && texture) {
        // Filtering reads a texel beyond each cell: unused atlas space must
        // be empty, not whatever the driver left there.
        std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        texture->updateWithPixels(zeros, 0, 0, width, height);
    }
    return texture;
}

uint16_t QZFont::createGlyph(uint32_t glyph, uint16_t faceIndex, QZFontGlyphInfo& info)
{
    platform::FontFace& face = *faces_[faceIndex];
    platform::FontFace::Box box = face.glyphBounds(glyph);
    // The device-pixel box is turned into canvas units and widened by the padding: a box at x 5
    // and width 20, at scale 2 with padding 2, gives x = floor(2.5) − 2 = 0 and w = 10 + 4 = 14.
    info.x = std::floor(box.x / contentScale_) - glyphPadding_;
    info.y = std::floor(box.y / contentScale_) - glyphPadding_;
    info.w = box.width / contentScale_ + 2 * glyphPadding_;
    info.h = box.height / contentScale_ + 2 * glyphPadding_;

    // The cell limit is the smaller of kMaxGlyphCell and GL's maximum texture size, when GL
    // reports one.
    int maxCell = kMaxGlyphCell;
    int maxTexture = QZTexture::maxTextureSize();
    if (maxTexture > 0)
        maxCell = std::min(maxCell, maxTexture);
    std::optional<QZGlyphAtlasPacker::Cell> cell =
        QZGlyphAtlasPacker::cellForBox(info.w, info.h, contentScale_, maxCell);
    // A glyph too big for any cell, or a font whose texture count has reached the uint16_t limit,
    // is logged and recorded in skippedGlyphs_, so later layouts do not try it again.
    if (!cell || textures_.size() >= std::numeric_limits<uint16_t>::max()) {
        platform::Log::line("Error: glyph " + std::to_string(glyph) + " at " + formatNumber(pointSize_) +
                            " points needs a cell larger than " + std::to_string(maxCell) +
                            " pixels; it is not drawn.");
        skippedGlyphs_.insert(glyphKey(faceIndex, glyph));
        // 0 is the texture index that means "no glyph".
        return 0;
    }

    QZGlyphAtlasPacker::Placement placement = packer_.place(*cell);
    if (placement.newTexture)
        textures_.push_back(newTexture(placement.textureWidth, placement.textureHeight));
    // The placement is written into the newest texture in textures_.
    const std::shared_ptr<QZTexture>& texture = textures_.back();
    const float width = static_cast<float>(placement.textureWidth);
    const float height = static_cast<float>(placement.textureHeight);
    // Indices count from 1 (the size after any push), so 0 can mean "no glyph"; drawString
    // subtracts 1.
    info.textureIndex = static_cast<uint16_t>(textures_.size());
    // The texture rectangle starts one texel into the cell, so the glyph is
    // drawn one pixel in from the cell's corner.
    info.tx = static_cast<float>(placement.x + 1) / width;
    info.ty = static_cast<float>(placement.y + 1) / height;
    // The cell's canvas size is turned into texture space: w 14 at scale 2 in a 256-texel atlas
    // gives tw = 14 / 256 × 2 ≈ 0.109.
    info.tw = info.w / width * contentScale_;
    info.th = contentScale_ * (info.h / height);

    // The origin shift puts the box's corner one pixel into the cell, matching tx and ty; a stroke
    // width of 0 means fill.
    std::vector<uint8_t> pixels = face.rasterize(glyph, -info.x * contentScale_ + 1, -info.y * contentScale_ + 1,
                                                 cell->width, cell->height, fill_ ? 0 : lineWidth_ * contentScale_);
    // The rasteriser gives the top row first; quads sample the cell from
    // its bottom row up, so the bottom row goes first.
    QZPixelHelpers::flipPixelsY(pixels.data(), static_cast<size_t>(cell->width), cell->height);
    // A texture that could not be made stays null in textures_; its glyphs keep their index but
    // nothing is uploaded.
    if (texture)
        texture->updateWithPixels(pixels, placement.x, placement.y, cell->width, cell->height);
    return info.textureIndex;
}

std::shared_ptr<const QZFontLayout> QZFont::getLayoutForString(const std::u16string& text,
                                                               const std::shared_ptr<platform::GLContext>& groupContext)
{
    // A cached layout skips shaping and GL work entirely.
    if (std::shared_ptr<const QZFontLayout> cached = layoutCache_.find(text))
        return cached;

    // Glyphs are rendered only while this scope is active; otherwise they stay unrendered and the
    // layout is not cached.
    QZShareGroupContextScope glScope(groupContext);
    platform::TextShaper::Line line = platform::TextShaper::shape(
        text, *faces_.front(), [this](char32_t character) { return fallbackFace(character); });

    std::vector<QZFontGlyphLayout> records;
    records.reserve(line.glyphCount);
    QZTextMetrics metrics;
    metrics.width = line.width / contentScale_;
    bool complete = true;
    for (const platform::TextShaper::Run& run : line.runs) {
        uint16_t faceIndex = faceIndexOf(run.face);
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            uint64_t key = glyphKey(faceIndex, run.glyphs[i]);
            // A new key's entry starts with textureIndex 0, which marks it as not yet rendered.
            QZFontGlyphInfo& info = glyphInfoMap_[key];
            if (info.textureIndex == 0 && !skippedGlyphs_.contains(key)) {
                if (glScope.active())
                    createGlyph(run.glyphs[i], faceIndex, info);
                else
                    complete = false;
            }
            // Records point at the map entry, and drawString reads the glyph's box and texture
            // rectangle through that pointer.
            records.push_back({info.textureIndex, run.glyphs[i], run.xPositions[i] / contentScale_, &info});
            // Padding is taken back out: a glyph with y −2, h 14 and padding 2 gives ascent 10 and
            // descent 0.
            metrics.ascent = std::max(metrics.ascent, info.y + info.h - glyphPadding_);
            metrics.descent = std::max(metrics.descent, -info.y - glyphPadding_);
        }
    }
    // With more than one texture, records are ordered by texture index so drawString binds each
    // atlas once; with a single texture the shaped order stays.
    if (textures_.size() >= 2) {
        std::sort(records.begin(), records.end(), [](const QZFontGlyphLayout& a, const QZFontGlyphLayout& b) {
            return a.textureIndex < b.textureIndex;
        });
    }
    auto layout = std::make_shared<const QZFontLayout>(std::move(records), metrics);
    // Without GL the glyphs were not rendered: lay the line out again next time.
    if (complete)
        layoutCache_.insert(text, layout);
    return layout;
}

float QZFont::getYOffsetForBaseline(int32_t textBaseline) const
{
    switch (textBaseline) {
    case kBaselineMiddle:
        // Middle shifts by half of ascent minus descent: ascent 12 and descent 4 give 4.
        return (ascent_ - descent_) * 0.5f;
    case kBaselineTop:
    case kBaselineHanging:
        return ascent_;
    case kBaselineBottom:
        return -descent_;
    default:
        return 0;
    }
}

void QZFont::drawString(const std::u16string& text, QZCanvasContext2D& context, float x, float y)
{
    // An empty string returns before touching the layout cache or GL.
    if (text.empty())
        return;
    std::shared_ptr<const QZFontLayout> layout = getLayoutForString(text, context.glContext());
    const QZCanvasState& state = *context.state();
    const float width = layout->metrics().width;
    // End and right move the text left by its whole width, center by half of it; any other code
    // draws from x.
    if (state.textAlign == kAlignEnd || state.textAlign == kAlignRight)
        x -= width;
    else if (state.textAlign == kAlignCenter)
        x -= width * 0.5f;
    // Only the origin is rounded to whole canvas units; each glyph's shaped x position is added to
    // it unrounded.
    const float originX = std::round(x);
    const float originY = std::round(y + getYOffsetForBaseline(state.textBaseline));
    // A fill font takes the fill colour and a stroke font the stroke colour.
    const RGBAColor color = context.vertexColor(fill_ ? state.fillColor : state.strokeColor);

    uint16_t boundIndex = 0;
    for (const QZFontGlyphLayout& record : layout->glyphLayout()) {
        // Skipped glyphs (index 0) and any index beyond the textures held are not drawn.
        if (record.textureIndex == 0 || record.textureIndex > textures_.size())
            continue;
        // A texture is bound only when the index changes, so sorted records bind each atlas once.
        if (record.textureIndex != boundIndex) {
            context.setTexture(textures_[record.textureIndex - 1]);
            boundIndex = record.textureIndex;
        }
        const QZFontGlyphInfo& info = *record.info;
        // The quad covers the padded box with y flipped, since info.y grows upward. The texture
        // rectangle starts at ty + th with height −th, so the cell, stored bottom row first, is
        // read back upright.
        context.pushTexturedRect(originX + record.xpos + info.x, originY - (info.y + info.h), info.w, info.h, info.tx,
                                 info.ty + info.th, info.tw, -info.th, color, state.transform);
    }
}

QZTextMetrics QZFont::measureString(const std::u16string& text, QZCanvasContext2D& context)
{
    // Empty text gives all-zero metrics without shaping.
    if (text.empty())
        return {};
    std::shared_ptr<const QZFontLayout> layout = getLayoutForString(text, context.glContext());
    const float offset = getYOffsetForBaseline(context.state()->textBaseline);
    const QZTextMetrics& metrics = layout->metrics();
    // The baseline shift is added to both ascent and descent: a top baseline with ascent 12 adds
    // 12 to each.
    return {metrics.width, metrics.ascent + offset, metrics.descent + offset};
}
