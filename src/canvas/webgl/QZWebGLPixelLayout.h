#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// How many bytes GL reads or writes for a rectangle of pixels, and the
// preparation of upload data, for the WebGL pixel transfers. GL walks rows
// of width x bytes-per-pixel bytes, each row starting at a multiple of the
// pack or unpack alignment; the last row is not padded. A script's typed
// array must hold that many bytes, or GL reads or writes past its end.
// Pure functions: no GL calls.
class QZWebGLPixelLayout {
public:
    enum class FlipY { No, Yes };
    enum class Premultiply { No, Yes };

    // Bytes per pixel of a WebGL 1 format (ALPHA, LUMINANCE,
    // LUMINANCE_ALPHA, RGB, RGBA) and type (UNSIGNED_BYTE, the packed
    // 16-bit types with the one format each packs, and the FLOAT and
    // HALF_FLOAT_OES of the float texture extensions); 0 for any other pair.
    static uint32_t bytesPerPixel(GLenum format, GLenum type);

    // Bytes from one row's start to the next: width x bytes per pixel,
    // rounded up to the alignment (1, 2, 4 or 8). None for an unknown pair,
    // another alignment or a negative width.
    static std::optional<uint64_t> rowStride(GLenum format, GLenum type, int64_t width, int64_t alignment);

    // (height - 1) x stride + width x bytes per pixel, the bytes GL touches;
    // 0 when the width or height is 0. None for an unknown pair, another
    // alignment, a negative size, or a count beyond 64 bits.
    static std::optional<uint64_t> requiredByteCount(GLenum format, GLenum type, int64_t width, int64_t height,
                                                     int64_t alignment);

    // A scratch copy of the requiredByteCount bytes at the start of the
    // source, rows in reverse order with FlipY::Yes and premultiplied with
    // Premultiply::Yes (byte data of RGBA and LUMINANCE_ALPHA only; other
    // data is copied as it is). The script's own memory is never changed.
    // None when the layout is refused or the source is shorter.
    static std::optional<std::vector<uint8_t>> preparedCopy(std::span<const uint8_t> source, GLenum format,
                                                            GLenum type, int64_t width, int64_t height,
                                                            int64_t alignment, FlipY flipY, Premultiply premultiply);
};
