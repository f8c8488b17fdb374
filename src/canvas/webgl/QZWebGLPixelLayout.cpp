/*
 * Sizes WebGL 1 pixel rectangles and builds the scratch data an upload hands to GL. bytesPerPixel
 * gates every format and type pair. rowStride pads one row to the alignment, and requiredByteCount
 * adds the rows up, checking each step for 64-bit overflow; any refusal gives no value.
 * preparedCopy uses requiredByteCount to decide whether the source is long enough, copies only
 * that prefix, then flips the rows and premultiplies alpha in the copy.
 */
#include "canvas/webgl/QZWebGLPixelLayout.h"

#include "canvas/texture/QZBytesPerPixel.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"

#include <GLES2/gl2ext.h>

#include <cstring>

namespace {

bool isWebGLFormat(GLenum format)
{
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_RGB:
    case GL_RGBA:
        return true;
    default:
        return false;
    }
}

// Zero is refused along with every other value, which keeps the division in rowStride from
// dividing by zero.
bool isAlignment(int64_t alignment)
{
    return alignment == 1 || alignment == 2 || alignment == 4 || alignment == 8;
}

} // namespace

uint32_t QZWebGLPixelLayout::bytesPerPixel(GLenum format, GLenum type)
{
    if (!isWebGLFormat(format))
        return 0;
    // The packed types hold one pixel of exactly one format each; GL refuses
    // them with any other, so no byte count is given for such a pair.
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
        return format == GL_RGB ? 2 : 0;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return format == GL_RGBA ? 2 : 0;
    case GL_UNSIGNED_BYTE:
    case GL_FLOAT:
    case GL_HALF_FLOAT_OES:
        return ::bytesPerPixel(type, format);
    default:
        return 0;
    }
}

std::optional<uint64_t> QZWebGLPixelLayout::rowStride(GLenum format, GLenum type, int64_t width, int64_t alignment)
{
    const uint32_t pixelBytes = bytesPerPixel(format, type);
    if (pixelBytes == 0 || width < 0 || !isAlignment(alignment))
        return std::nullopt;
    uint64_t rowBytes = 0;
    // Example: RGB with UNSIGNED_SHORT_5_6_5 is 2 bytes a pixel, so width 3 gives 6 row bytes; at
    // alignment 4 that becomes (6 + 3) / 4 * 4 = 8.
    if (__builtin_mul_overflow(static_cast<uint64_t>(width), pixelBytes, &rowBytes))
        return std::nullopt;
    const uint64_t step = static_cast<uint64_t>(alignment);
    uint64_t padded = 0;
    if (__builtin_add_overflow(rowBytes, step - 1, &padded))
        return std::nullopt;
    return padded / step * step;
}

std::optional<uint64_t> QZWebGLPixelLayout::requiredByteCount(GLenum format, GLenum type, int64_t width,
                                                              int64_t height, int64_t alignment)
{
    const std::optional<uint64_t> stride = rowStride(format, type, width, alignment);
    if (!stride || height < 0)
        return std::nullopt;
    // Returned before height - 1 is formed, because for height 0 that value would wrap to a huge
    // unsigned count.
    if (width == 0 || height == 0)
        return 0;
    // Cannot overflow, because rowStride already checked this product.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel(format, type);
    uint64_t leadingRows = 0;
    uint64_t total = 0;
    // Example: the 8-byte stride above with height 2 needs 1 x 8 + 6 = 14 bytes, not 16.
    if (__builtin_mul_overflow(static_cast<uint64_t>(height - 1), *stride, &leadingRows) ||
        __builtin_add_overflow(leadingRows, rowBytes, &total))
        return std::nullopt;
    return total;
}

std::optional<std::vector<uint8_t>> QZWebGLPixelLayout::preparedCopy(std::span<const uint8_t> source, GLenum format,
                                                                     GLenum type, int64_t width, int64_t height,
                                                                     int64_t alignment, FlipY flipY,
                                                                     Premultiply premultiply)
{
    const std::optional<uint64_t> required = requiredByteCount(format, type, width, height, alignment);
    if (!required || source.size() < *required)
        return std::nullopt;
    std::vector<uint8_t> copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(*required));
    if (*required == 0)
        return copy;

    // The sizes fit in the source, so they fit in size_t.
    const size_t stride = static_cast<size_t>(*rowStride(format, type, width, alignment));
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel(format, type);
    const size_t rows = static_cast<size_t>(height);
    if (flipY == FlipY::Yes) {
        // Rows move whole; the padding after each row (never after the last)
        // stays where it is.
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(copy.data() + row * stride, source.data() + (rows - 1 - row) * stride, rowBytes);
    }
    if (premultiply == Premultiply::Yes && type == GL_UNSIGNED_BYTE &&
        (format == GL_RGBA || format == GL_LUMINANCE_ALPHA)) {
        for (size_t row = 0; row < rows; ++row) {
            uint8_t* start = copy.data() + row * stride;
            // Works row by row in place, so the padding between rows is never treated as pixels.
            QZPixelHelpers::premultiplyPixels(start, start, rowBytes, format);
        }
    }
    return copy;
}
