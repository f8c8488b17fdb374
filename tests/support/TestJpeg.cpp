/*
 * Encodes a one-colour RGB image as JPEG in memory with libjpeg: the compressor writes into a
 * buffer libjpeg allocates, every scanline passed is the same prebuilt row, and the finished bytes
 * are copied into a vector before that buffer is freed.
 */
#include "support/TestJpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

std::vector<uint8_t> solidJpeg(int width, int height, std::array<uint8_t, 3> rgb, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row of width pixels at three bytes each, e.g. width 4 gives 12 bytes of rgb repeated
    // four times.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x)
        std::copy(rgb.begin(), rgb.end(), row.begin() + x * 3);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}
