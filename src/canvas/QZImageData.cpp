/*
 * Holds premultiplied RGBA8 pixels whose length the factories check against width x height x 4
 * before any object exists, so every instance keeps that invariant. The zero-filled and
 * QZImagePixels factories both pass through the checking create. texture uploads a fresh copy on
 * each call. The two conversion methods move pixels to and from straight alpha through the shared
 * texture cache's unpremultiply table and the pixel helpers.
 */
#include "canvas/QZImageData.h"

#include "canvas/2d/QZImagePixels.h"
#include "canvas/texture/QZSharedTextureCache.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZTypedArray.h"

#include "platform/Log.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>

namespace {

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

size_t QZImageData::maxByteLength()
{
    return kQZMaxTypedArrayBytes;
}

bool QZImageData::byteLengthFor(int width, int height, size_t& byteLength)
{
    byteLength = 0;
    // A negative side leaves byteLength 0 and refuses; a zero side is allowed and gives 0 bytes.
    if (width < 0 || height < 0)
        return false;
    // Both factors fit in 31 bits, so the product of three fits in 64.
    const uint64_t length = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    // Example: 100 x 50 gives 100 x 50 x 4 = 20000 bytes, which passes unless the limit is
    // smaller.
    if (length > maxByteLength())
        return false;
    byteLength = static_cast<size_t>(length);
    return true;
}

QZImageData::QZImageData(int width, int height, std::vector<uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels))
{
}

std::shared_ptr<QZImageData> QZImageData::create(int width, int height, std::vector<uint8_t> pixels)
{
    size_t expected = 0;
    if (!byteLengthFor(width, height, expected)) {
        platform::Log::line("Error: image data of " + sizeText(width, height) + " pixels is not possible.");
        return nullptr;
    }
    if (pixels.size() != expected) {
        platform::Log::line("Error: image data of " + sizeText(width, height) + " pixels needs " +
                            std::to_string(expected) + " bytes, not " + std::to_string(pixels.size()) + ".");
        return nullptr;
    }
    // new is called directly because the constructor is private, which make_shared cannot reach.
    return std::shared_ptr<QZImageData>(new QZImageData(width, height, std::move(pixels)));
}

std::shared_ptr<QZImageData> QZImageData::create(QZImagePixels pixels)
{
    return create(pixels.width, pixels.height, std::move(pixels.rgba));
}

std::shared_ptr<QZImageData> QZImageData::createZeroFilled(int width, int height)
{
    size_t length = 0;
    if (!byteLengthFor(width, height, length)) {
        platform::Log::line("Error: image data of " + sizeText(width, height) + " pixels is not possible.");
        return nullptr;
    }
    std::vector<uint8_t> pixels;
    // A size that passes the limit can still exhaust memory; the failure is logged and turned into
    // no object instead of escaping as an exception.
    try {
        pixels.assign(length, 0);
    } catch (const std::bad_alloc&) {
        platform::Log::line("Error: no memory for image data of " + sizeText(width, height) + " pixels.");
        return nullptr;
    }
    return create(width, height, std::move(pixels));
}

std::shared_ptr<QZTexture> QZImageData::texture() const
{
    return QZTexture::createWithWidth(width_, height_, std::span<const uint8_t>(pixels_));
}

void QZImageData::unpremultiplyTo(uint8_t* destination, size_t length) const
{
    if (!destination)
        return;
    const uint8_t* table = QZSharedTextureCache::unPremultiplyTable();
    const uint8_t* source = pixels_.data();
    // Rounded down to whole pixels: with length 10 and 16 pixel bytes, count is 8.
    const size_t count = std::min(length, pixels_.size()) / 4 * 4;
    size_t i = 0;
    while (i < count) {
        // Opaque and fully transparent pixels, most of a game's canvas, are
        // their own straight colour (the table's rows for 255 and 0 are the
        // identity): runs of them are copied whole.
        size_t runEnd = i;
        while (runEnd < count && (source[runEnd + 3] == 255 || source[runEnd + 3] == 0))
            runEnd += 4;
        std::memcpy(destination + i, source + i, runEnd - i);
        i = runEnd;
        if (i == count)
            break;
        const uint8_t alpha = source[i + 3];
        // Each alpha owns a 256-byte row indexed by colour, so alpha 128 with colour 64 reads
        // entry 64 of row 128.
        const uint8_t* row = table + alpha * 256;
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t colour = source[i + c];
            // The table keeps only the low 8 bits of colour x 255 / alpha,
            // which wraps for a colour above its alpha.
            destination[i + c] = colour >= alpha ? 255 : row[colour];
        }
        destination[i + 3] = alpha;
        i += 4;
    }
}

void QZImageData::premultiplyFrom(const uint8_t* source, size_t length)
{
    if (!source)
        return;
    // The length is clipped to the buffer, so a source longer than the pixels never writes past
    // pixels_.
    const size_t count = std::min(length, pixels_.size());
    QZPixelHelpers::premultiplyPixels(source, pixels_.data(), count, GL_RGBA);
}
