/*
 * Encodes RGBA rows to a JPEG in memory with libjpeg, copying each row's RGB into a scratch row
 * before writing it. Library errors go to onError, which logs the formatted message and longjmps
 * back into encode. There the compressor and the output buffer are released and false is returned.
 */
#include "platform/media/JpegCodec.h"

#include "platform/Log.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <jpeglib.h>

namespace platform {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg would exit the process on an error: jump back to encode instead.
[[noreturn]] void onError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, message);
    Log::line(std::string("Error: JPEG encoding failed: ") + message);
    // err points at base, the first member of ErrorManager, so the cast reaches the jump buffer.
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

} // namespace

bool JpegCodec::encode(const uint8_t* rgba, int width, int height, float quality, std::vector<uint8_t>& out)
{
    // Clearing first means every false return leaves out empty.
    out.clear();
    if (!rgba || width <= 0 || height <= 0)
        return false;
    if (std::isnan(quality))
        quality = 0.9f;
    // Quality is clamped to 0..1 and then rounded to a percentage: 0.856 gives 86, and 1.5 gives
    // 100.
    const int percent = static_cast<int>(std::lround(std::fmin(std::fmax(quality, 0.0f), 1.0f) * 100.0f));

    // Everything the jump may skip lives outside the protected region.
    jpeg_compress_struct info{};
    ErrorManager errors{};
    // Written by the library after setjmp: kept in memory reached through a
    // pointer that does not change, so its value survives the jump.
    struct Destination {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
    };
    auto destination = std::make_unique<Destination>();
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);

    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    // Reached only through onError's longjmp; the buffer jpeg_mem_dest may have allocated is freed
    // here too.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(destination->buffer);
        out.clear();
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &destination->buffer, &destination->size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&info, percent, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        // The input stride is width x 4, and jpeg_write_scanlines advances next_scanline by each
        // row it writes.
        const uint8_t* source = rgba + static_cast<size_t>(info.next_scanline) * stride;
        for (int x = 0; x < width; ++x) {
            row[static_cast<size_t>(x) * 3 + 0] = source[x * 4 + 0];
            row[static_cast<size_t>(x) * 3 + 1] = source[x * 4 + 1];
            row[static_cast<size_t>(x) * 3 + 2] = source[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library buffer is copied into out and then freed; an empty copy makes encode return
    // false.
    out.assign(destination->buffer, destination->buffer + destination->size);
    std::free(destination->buffer);
    return !out.empty();
}

} // namespace platform
