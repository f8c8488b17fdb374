#include "platform/ui/OverlayCanvas.h"

#include "platform/media/Bitmap.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontLibrary.h"
#include "platform/text/SingleLineText.h"
#include "platform/text/TextShaper.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// Pixel bounds of a rectangle in points, clipped to the frame; empty when
// nothing of it shows (also for NaN and huge values).
struct PixelSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

int clampToInt(float value, int limit)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    return value >= static_cast<float>(limit) ? limit : static_cast<int>(value);
}

PixelSpan spanOf(float x, float y, float width, float height, float scale, int frameWidth, int frameHeight)
{
    PixelSpan span;
    span.x0 = clampToInt(std::round(x * scale), frameWidth);
    span.y0 = clampToInt(std::round(y * scale), frameHeight);
    span.x1 = clampToInt(std::round((x + width) * scale), frameWidth);
    span.y1 = clampToInt(std::round((y + height) * scale), frameHeight);
    return span;
}

void premultiply(Color color, float out[4])
{
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    out[0] = std::clamp(color.r, 0.0f, 1.0f) * a;
    out[1] = std::clamp(color.g, 0.0f, 1.0f) * a;
    out[2] = std::clamp(color.b, 0.0f, 1.0f) * a;
    out[3] = a;
}

// Faces by pixel size, opened once per process; null when the system has
// no sans-serif font.
FontFace* overlayFace(float pixelsPerEm)
{
    static std::map<int, std::unique_ptr<FontFace>> faces;
    // Checked before the conversion: a size beyond int (or no number) has
    // no int to round to.
    if (!(pixelsPerEm >= 0.5f && pixelsPerEm < 512.5f))
        return nullptr;
    const int key = static_cast<int>(std::round(pixelsPerEm));
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second.get();
    std::unique_ptr<FontFace> face;
    for (const char* name : {"DejaVu Sans Bold", "DejaVuSans-Bold", "Liberation Sans", "DejaVuSans"}) {
        if (auto file = FontLibrary::shared().locate(name)) {
            face = FontFace::open(*file, static_cast<float>(key));
            if (face)
                break;
        }
    }
    FontFace* result = face.get();
    faces.emplace(key, std::move(face));
    return result;
}

// The overlay's fallback faces by file and size, opened once per process
// (null where the file would not open).
FontFace* overlayFaceOf(const FontFileRef& file, float pixelsPerEm)
{
    static std::map<std::tuple<std::string, int, float>, std::unique_ptr<FontFace>> faces;
    const auto key = std::make_tuple(file.path, file.index, pixelsPerEm);
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.emplace(key, FontFace::open(file, pixelsPerEm)).first;
    return it->second.get();
}

// The installed font for a character the overlay's face lacks, found once a
// process for each character: a fallback already in use when one has it
// (the face that has one ideograph or emoji most often has the next, and
// asking the system sorts every installed font), else the system's first
// choice; none for a code point not assigned, which no font has.
std::optional<FontFileRef> overlayFallbackFile(char32_t character, const FontFace& mainFace)
{
    static std::map<char32_t, std::optional<FontFileRef>> chosen;
    static std::vector<FontFileRef> inUse;
    if (auto known = chosen.find(character); known != chosen.end())
        return known->second;
    std::optional<FontFileRef> file;
    for (const FontFileRef& candidate : inUse) {
        const FontFace* face = overlayFaceOf(candidate, mainFace.pixelsPerEm());
        if (face && face->glyphForCharacter(character) != 0) {
            file = candidate;
            break;
        }
    }
    const bool assigned = hb_unicode_general_category(hb_unicode_funcs_get_default(), character)
        != HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED;
    if (!file && assigned) {
        file = FontLibrary::shared().fallbackFor(character, {mainFace.file()});
        if (file)
            inUse.push_back(*file);
    }
    chosen.emplace(character, file);
    return file;
}

// A face at the overlay face's size for a character it lacks; null when no
// installed font has the character.
FontFace* overlayFallbackFace(char32_t character, const FontFace& mainFace)
{
    const std::optional<FontFileRef> file = overlayFallbackFile(character, mainFace);
    return file ? overlayFaceOf(*file, mainFace.pixelsPerEm()) : nullptr;
}

TextShaper::Line shapeOverlayLine(const SingleLineText& line, FontFace& face)
{
    return TextShaper::shape(line.characters(), face,
                             [&face](char32_t character) { return overlayFallbackFace(character, face); });
}

// Without any font, each character a reader sees is a box this much of the
// size wide, spaces blank.
constexpr float kBoxAdvance = 0.6f;

} // namespace

OverlayCanvas::OverlayCanvas(std::vector<uint8_t>& pixels, int width, int height, float scale)
    : pixels_(pixels), width_(width), height_(height), scale_(std::isfinite(scale) && scale > 0 ? scale : 1)
{
    if (pixels_.size() < static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4)
        width_ = height_ = 0;
}

void OverlayCanvas::blendPixel(int x, int y, const float source[4], float coverage)
{
    uint8_t* pixel = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    const float alpha = source[3] * coverage;
    for (int c = 0; c < 4; ++c) {
        const float value = source[c] * coverage * 255.0f + pixel[c] * (1.0f - alpha);
        pixel[c] = static_cast<uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
    }
}

void OverlayCanvas::fillRect(Rect rect, Color color)
{
    float source[4];
    premultiply(color, source);
    const PixelSpan span = spanOf(originX_ + rect.x, originY_ + rect.y, rect.width, rect.height, scale_, width_, height_);
    for (int y = span.y0; y < span.y1; ++y)
        fillRow(y, span.x0, span.x1, source);
}

void OverlayCanvas::fillRow(int y, int x0, int x1, const float source[4])
{
    if (x1 <= x0)
        return;
    if (source[3] < 1) {
        for (int x = x0; x < x1; ++x)
            blendPixel(x, y, source, 1);
        return;
    }
    // An opaque colour over whole pixels replaces them: the bytes blending
    // would give, worked out once for the row. Overlays are painted over
    // every captured frame, and most of a panel is such pixels.
    blendPixel(x0, y, source, 1);
    uint8_t* first = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x0)) * 4;
    for (uint8_t* pixel = first + 4; pixel < first + static_cast<size_t>(x1 - x0) * 4; pixel += 4)
        std::copy(first, first + 4, pixel);
}

void OverlayCanvas::strokeRect(Rect rect, float lineWidth, Color color)
{
    if (!(lineWidth > 0))
        return;
    const float half = lineWidth / 2;
    fillRect({rect.x - half, rect.y - half, rect.width + lineWidth, lineWidth}, color);
    fillRect({rect.x - half, rect.y + rect.height - half, rect.width + lineWidth, lineWidth}, color);
    fillRect({rect.x - half, rect.y + half, lineWidth, rect.height - lineWidth}, color);
    fillRect({rect.x + rect.width - half, rect.y + half, lineWidth, rect.height - lineWidth}, color);
}

void OverlayCanvas::fillRoundedRect(Rect rect, float radius, Color color)
{
    fillRounded(rect, radius, 0, color, false);
}

void OverlayCanvas::strokeRoundedRect(Rect rect, float radius, float lineWidth, Color color)
{
    if (lineWidth > 0)
        fillRounded(rect, radius, lineWidth, color, true);
}

void OverlayCanvas::fillRounded(Rect rect, float radius, float inset, Color color, bool ring)
{
    float source[4];
    premultiply(color, source);
    const float r = std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, std::min(rect.width, rect.height) / 2);
    const PixelSpan span = spanOf(originX_ + rect.x, originY_ + rect.y, rect.width, rect.height, scale_, width_, height_);
    // Signed distance (points) from the rounded outline, negative inside.
    auto distance = [&](float px, float py) {
        const float cx = rect.width / 2;
        const float cy = rect.height / 2;
        const float qx = std::fabs(px - cx) - (cx - r);
        const float qy = std::fabs(py - cy) - (cy - r);
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - r;
    };
    const float halfPixel = 0.5f / scale_;
    auto distanceAt = [&](int x, int y) {
        return distance((x + 0.5f) / scale_ - originX_ - rect.x, (y + 0.5f) / scale_ - originY_ - rect.y);
    };
    auto paint = [&](int x, int y) {
        const float d = distanceAt(x, y);
        float coverage = std::clamp((halfPixel - d) * scale_, 0.0f, 1.0f);
        if (ring)
            coverage = std::min(coverage, std::clamp((d + inset + halfPixel) * scale_, 0.0f, 1.0f));
        if (coverage > 0)
            blendPixel(x, y, source, coverage);
    };
    // Past this distance inside, a fill covers a pixel whole and a ring
    // leaves it alone. A rounded rectangle is convex, so along a row the
    // pixels past it form one run: only the pixels before it at either end
    // need their coverage worked out, not the whole area.
    const float inner = ring ? -inset - halfPixel : -halfPixel;
    for (int y = span.y0; y < span.y1; ++y) {
        int first = span.x0;
        for (; first < span.x1 && distanceAt(first, y) > inner; ++first)
            paint(first, y);
        int last = span.x1 - 1;
        for (; last > first && distanceAt(last, y) > inner; --last)
            paint(last, y);
        if (first <= last && !ring)
            fillRow(y, first, last + 1, source);
    }
}

void OverlayCanvas::drawImage(Rect rect, const Bitmap& image)
{
    if (image.width <= 0 || image.height <= 0
        || image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return;
    const PixelSpan span = spanOf(originX_ + rect.x, originY_ + rect.y, rect.width, rect.height, scale_, width_, height_);
    const float left = (originX_ + rect.x) * scale_;
    const float top = (originY_ + rect.y) * scale_;
    const float pixelWidth = rect.width * scale_;
    const float pixelHeight = rect.height * scale_;
    for (int y = span.y0; y < span.y1; ++y) {
        const int sy = std::clamp(static_cast<int>((y + 0.5f - top) / pixelHeight * image.height), 0, image.height - 1);
        for (int x = span.x0; x < span.x1; ++x) {
            const int sx = std::clamp(static_cast<int>((x + 0.5f - left) / pixelWidth * image.width), 0, image.width - 1);
            const uint8_t* p = image.rgba.data() + (static_cast<size_t>(sy) * image.width + sx) * 4;
            const float a = p[3] / 255.0f;
            const float k = image.premultiplied ? 1.0f / 255.0f : a / 255.0f;
            const float source[4] = {p[0] * k, p[1] * k, p[2] * k, a};
            blendPixel(x, y, source, 1);
        }
    }
}

float OverlayCanvas::measureText(const std::string& text, float size)
{
    return measureLine(SingleLineText(text), size);
}

float OverlayCanvas::measureLine(const SingleLineText& line, float size)
{
    FontFace* face = overlayFace(size * scale_);
    if (!face)
        return static_cast<float>(line.clusterStarts().size()) * size * kBoxAdvance;
    return shapeOverlayLine(line, *face).width / scale_;
}

OverlayCanvas::FittedText OverlayCanvas::fitText(const std::string& text, float size, float minSize, float width)
{
    if (!(size > 0) || !std::isfinite(size) || !(width > 0))
        return {"", std::isfinite(size) && size > 0 ? size : 0};
    const float smallest = minSize > 0 && minSize < size ? minSize : size;
    const SingleLineText line(text);
    for (float candidate = size;;) {
        if (measureLine(line, candidate) <= width)
            return {text, candidate};
        if (candidate <= smallest)
            break;
        // A size so large that a point does not change it goes straight to
        // the smallest.
        const float smaller = std::max(candidate - 1, smallest);
        candidate = smaller < candidate ? smaller : smallest;
    }
    // A cut falls between two characters a reader sees (grapheme clusters),
    // never inside a UTF-8 sequence, between a letter and its marks or
    // inside an emoji sequence. Cut k keeps the first k clusters.
    auto cutAt = [&](size_t clusters) { return std::string(line.bytesBeforeCluster(clusters)) + "..."; };
    // The longest cut that fits; a text grows wider as it grows longer.
    size_t low = 0;
    size_t high = line.clusterStarts().empty() ? 0 : line.clusterStarts().size() - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (measureText(cutAt(middle), smallest) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0)
        return {cutAt(low), smallest};
    return {"", smallest};
}

void OverlayCanvas::drawCentredText(Rect area, const std::string& text, float size, Color color)
{
    const float width = measureText(text, size);
    drawText(area.x + (area.width - width) / 2, area.y + (area.height - size * 1.2f) / 2, text, size, color);
}

void OverlayCanvas::drawBoxes(float x, float y, const SingleLineText& text, float size, Color color)
{
    const std::vector<size_t>& starts = text.clusterStarts();
    for (size_t k = 0; k < starts.size(); ++k) {
        if (text.characters()[starts[k]] == U' ')
            continue;
        const float left = x + static_cast<float>(k) * size * kBoxAdvance + size * 0.1f;
        fillRect({left, y + size * 0.2f, size * 0.4f, size * 0.6f}, color);
    }
}

void OverlayCanvas::drawText(float x, float y, const std::string& utf8, float size, Color color)
{
    float source[4];
    premultiply(color, source);
    const SingleLineText text(utf8);
    FontFace* face = overlayFace(size * scale_);
    if (!face) {
        drawBoxes(x, y, text, size, color);
        return;
    }
    const TextShaper::Line line = shapeOverlayLine(text, *face);
    const float penX = (originX_ + x) * scale_;
    const float baseline = (originY_ + y) * scale_ + face->ascent();
    for (const TextShaper::Run& run : line.runs) {
        for (size_t i = 0; i < run.glyphs.size() && i < run.xPositions.size(); ++i) {
            const FontFace::Box box = run.face->glyphBounds(run.glyphs[i]);
            if (box.width <= 0 || box.height <= 0)
                continue;
            const int left = static_cast<int>(std::floor(penX + run.xPositions[i] + box.x));
            const int top = static_cast<int>(std::floor(baseline - (box.y + box.height)));
            const int w = static_cast<int>(std::ceil(box.width)) + 2;
            const int h = static_cast<int>(std::ceil(box.height)) + 2;
            const float originX = penX + run.xPositions[i] - left;
            const float originY = (top + h) - baseline;
            const std::vector<uint8_t> coverage = run.face->rasterize(run.glyphs[i], originX, originY, w, h, 0);
            for (int gy = 0; gy < h; ++gy) {
                for (int gx = 0; gx < w; ++gx) {
                    const int px = left + gx;
                    const int py = top + gy;
                    const size_t index = static_cast<size_t>(gy) * w + gx;
                    if (px < 0 || py < 0 || px >= width_ || py >= height_ || index >= coverage.size() || !coverage[index])
                        continue;
                    blendPixel(px, py, source, coverage[index] / 255.0f);
                }
            }
        }
    }
}

} // namespace platform
