#pragma once

#include "platform/media/Bitmap.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Pixel memory helpers: no GL calls, no state.
namespace QZPixelHelpers {

// Formats GL_RGBA and GL_LUMINANCE_ALPHA; others are left alone. Source and
// destination may be the same memory; only whole pixels within the byte
// count are touched.
void premultiplyPixels(const uint8_t* source, uint8_t* destination, size_t byteLength, GLenum format);
void unPremultiplyPixels(const uint8_t* source, uint8_t* destination, size_t byteLength, GLenum format);
// Reverses the order of the rows in place.
void flipPixelsY(uint8_t* bytes, size_t bytesPerRow, int rows);
// A premultiplied RGBA image of the pixels (copied).
platform::Bitmap imageWithPixels(std::span<const uint8_t> rgba, int width, int height, float scale);
// Rows read back as RGBA, narrowed to a texture format (`out` sized for it).
void narrowFromRGBA(const std::vector<uint8_t>& rgba, GLenum format, std::vector<uint8_t>& out);
// `count` pixels of a format widened to RGBA as GL samples them.
std::vector<uint8_t> widenToRGBA(const std::vector<uint8_t>& pixels, GLenum format, size_t count);

} // namespace QZPixelHelpers
