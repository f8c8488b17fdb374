/*
 * Converts pixel memory around texture uploads and read-backs. It premultiplies and
 * unpremultiplies through the texture cache's 256 x 256 tables, and narrows an RGBA read-back to a
 * texture's own format or widens it back. It also flips rows and wraps RGBA bytes into a
 * platform::Bitmap.
 */
#include "canvas/texture/QZPixelHelpers.h"

#include "canvas/texture/QZBytesPerPixel.h"
#include "canvas/texture/QZSharedTextureCache.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace {

// Each colour c of a pixel with alpha a becomes table[a x 256 + c], and alpha is kept. Null
// pointers do nothing, and trailing bytes short of a whole pixel are not touched.
void applyTable(const uint8_t* table, const uint8_t* source, uint8_t* destination, size_t byteLength, GLenum format)
{
    if (!source || !destination)
        return;
    if (format == GL_RGBA) {
        for (size_t i = 0; i + 4 <= byteLength; i += 4) {
            // Both tables keep opaque colours as they are: runs of opaque
            // pixels (most of an image) are copied whole.
            size_t runEnd = i;
            while (runEnd + 4 <= byteLength && source[runEnd + 3] == 255)
                runEnd += 4;
            if (runEnd > i) {
                // memmove is used because source and destination may be the same memory.
                std::memmove(destination + i, source + i, runEnd - i);
                // i is set to the last copied pixel, so the loop's += 4 lands on the first pixel
                // after the run: for a run of pixels 0 and 1, runEnd is 8, i becomes 4, then 8.
                i = runEnd - 4;
                continue;
            }
            const uint8_t r = source[i], g = source[i + 1], b = source[i + 2], a = source[i + 3];
            const uint8_t* row = table + a * 256;
            destination[i] = row[r];
            destination[i + 1] = row[g];
            destination[i + 2] = row[b];
            destination[i + 3] = a;
        }
    } else if (format == GL_LUMINANCE_ALPHA) {
        for (size_t i = 0; i + 2 <= byteLength; i += 2) {
            const uint8_t l = source[i], a = source[i + 1];
            destination[i] = table[a * 256 + l];
            destination[i + 1] = a;
        }
    }
}

} // namespace

namespace QZPixelHelpers {

// out must already hold the pixel count times the format's components. An unknown format returns
// at the first pixel, leaving out as it was. Luminance is taken from the red byte.
void narrowFromRGBA(const std::vector<uint8_t>& rgba, GLenum format, std::vector<uint8_t>& out)
{
    const size_t count = rgba.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* from = &rgba[i * 4];
        switch (format) {
        case GL_RGB:
            std::copy(from, from + 3, &out[i * 3]);
            break;
        case GL_LUMINANCE_ALPHA:
            out[i * 2] = from[0];
            out[i * 2 + 1] = from[3];
            break;
        case GL_LUMINANCE:
            out[i] = from[0];
            break;
        case GL_ALPHA:
            out[i] = from[3];
            break;
        default:
            return;
        }
    }
}

// An unknown format, or too few bytes, gives all zeros. Missing components follow GL sampling:
// alpha 255 for RGB and luminance, and colour 0 for alpha-only.
std::vector<uint8_t> widenToRGBA(const std::vector<uint8_t>& pixels, GLenum format, size_t count)
{
    std::vector<uint8_t> rgba(count * 4, 0);
    const uint32_t components = componentsPerPixel(format);
    if (components == 0 || pixels.size() < count * components)
        return rgba;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* from = &pixels[i * components];
        uint8_t* to = &rgba[i * 4];
        switch (format) {
        case GL_RGBA:
            std::copy(from, from + 4, to);
            break;
        case GL_RGB:
            std::copy(from, from + 3, to);
            to[3] = 255;
            break;
        case GL_LUMINANCE_ALPHA:
            to[0] = to[1] = to[2] = from[0];
            to[3] = from[1];
            break;
        case GL_LUMINANCE:
            to[0] = to[1] = to[2] = from[0];
            to[3] = 255;
            break;
        case GL_ALPHA:
            to[3] = from[0];
            break;
        }
    }
    return rgba;
}

void premultiplyPixels(const uint8_t* source, uint8_t* destination, size_t byteLength, GLenum format)
{
    applyTable(QZSharedTextureCache::premultiplyTable(), source, destination, byteLength, format);
}

void unPremultiplyPixels(const uint8_t* source, uint8_t* destination, size_t byteLength, GLenum format)
{
    applyTable(QZSharedTextureCache::unPremultiplyTable(), source, destination, byteLength, format);
}

// Row i swaps with row rows - 1 - i. With 5 rows it swaps 0 with 4 and 1 with 3, and row 2 stays.
void flipPixelsY(uint8_t* bytes, size_t bytesPerRow, int rows)
{
    if (!bytes || rows < 2 || bytesPerRow == 0)
        return;
    for (int i = 0; i < rows / 2; ++i) {
        uint8_t* top = bytes + static_cast<size_t>(i) * bytesPerRow;
        uint8_t* bottom = bytes + static_cast<size_t>(rows - 1 - i) * bytesPerRow;
        std::swap_ranges(top, top + bytesPerRow, bottom);
    }
}

// Negative sizes become 0. Short input leaves the remaining bytes zero, and extra bytes are
// dropped. The bitmap is marked premultiplied whatever the bytes hold.
platform::Bitmap imageWithPixels(std::span<const uint8_t> rgba, int width, int height, float scale)
{
    platform::Bitmap image;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    image.scale = scale;
    image.premultiplied = true;
    const size_t needed = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    image.rgba.assign(needed, 0);
    std::copy_n(rgba.begin(), std::min(needed, rgba.size()), image.rgba.begin());
    return image;
}

} // namespace QZPixelHelpers
