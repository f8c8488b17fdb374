/*
 * Turns straight RGBA8 pixels into PNG bytes through libpng's simplified write-to-memory
 * interface, and writes those bytes to a file. writeFile goes through encode, so both share the
 * size checks. Each failure logs one line and returns false, and encode then leaves the output
 * empty.
 */
#include "platform/media/PngCodec.h"

#include "platform/Log.h"
#include "platform/net/Url.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// PNG allows 2^31 - 1 pixels a side; the byte count of the rows must also
// fit libpng's row stride.
bool validSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    // Example: a width of 2^29 gives 2^31 row bytes, which exceeds png_int_32's maximum of 2^31 -
    // 1 and is refused. The total buffer must also stay within half of size_t's range.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    if (rowBytes > static_cast<uint64_t>(std::numeric_limits<png_int_32>::max()))
        return false;
    return rowBytes * static_cast<uint64_t>(height) <= std::numeric_limits<size_t>::max() / 2;
}

} // namespace

bool PngCodec::encode(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || !validSize(width, height)) {
        Log::line("PngCodec: nothing to encode (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    png_image image;
    // The simplified interface expects every field it does not set here to start at zero.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;

    // First pass measures, second writes.
    png_alloc_size_t size = 0;
    // A null buffer only measures, storing the needed size. The zero row stride makes libpng take
    // tightly packed rows of width x 4 bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr) || size == 0) {
        Log::line(std::string("PngCodec: encoding failed: ") + image.message);
        // The failed call may leave libpng state behind, and png_image_free releases it.
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) {
        Log::line(std::string("PngCodec: encoding failed: ") + image.message);
        png_image_free(&image);
        out.clear();
        return false;
    }
    // The second call stores the bytes actually written, which can be fewer than measured.
    out.resize(size);
    return true;
}

bool PngCodec::writeFile(const std::string& path, const uint8_t* rgba, int width, int height)
{
    std::vector<uint8_t> bytes;
    if (!encode(rgba, width, height, bytes))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Log::line("PngCodec: cannot open \"" + Url::redactedOnOneLine(path) + "\": " + std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved before fclose, which may overwrite it.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Log::line("PngCodec: cannot write \"" + Url::redactedOnOneLine(path) +
                  "\": " + std::strerror(written ? errno : writeError));
        return false;
    }
    return true;
}

} // namespace platform
