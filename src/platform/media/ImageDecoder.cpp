/*
 * Recognises PNG or JPEG by each format's fixed leading bytes and hands the buffer to libpng's
 * simplified reader or to libjpeg. Both paths read only the header first, record the claimed size
 * in the result, and run it through refuse before allocatePixels sizes the buffer. An oversized
 * image therefore returns TooLarge without taking any pixel memory. The JPEG path runs under a
 * setjmp whose state lives on the heap, and any library error jumps back and becomes Failed with
 * the library's message. decodeFile reads the whole file through FileReader, bounded by
 * kMaxFileBytes, and then decodes it as it would any buffer.
 */
#include "platform/media/ImageDecoder.h"

#include <png.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace platform {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};

template <size_t N>
bool startsWith(const uint8_t* bytes, size_t size, const uint8_t (&signature)[N])
{
    // The size check comes first, so a buffer shorter than the signature is never read past its
    // end.
    return size >= N && std::memcmp(bytes, signature, N) == 0;
}

// Fills in the refusal when the claimed size is above a limit.
bool refuse(ImageDecoder::Result& result, uint64_t width, uint64_t height, int maxDimension, uint64_t maxPixels)
{
    // A maxDimension of zero or less makes the limit 0, so any image is refused on its sides.
    const uint64_t limit = maxDimension > 0 ? static_cast<uint64_t>(maxDimension) : 0;
    // Sides are tested before the pixel count, and only the count sets overPixelBudget. With
    // maxDimension 10000 and the default budget, 9000 x 9000 passes the side test, but 81,000,000
    // exceeds 67,108,864, so it is refused for pixels.
    if (width > limit || height > limit) {
        result.message = "larger than " + std::to_string(limit) + " pixels on a side";
    } else if (width * height > maxPixels) {
        result.message = "more than " + std::to_string(maxPixels) + " pixels";
        result.overPixelBudget = true;
    } else {
        return false;
    }
    result.status = ImageDecoder::Status::TooLarge;
    return true;
}

// The buffer takes width x height x 4 bytes; the decoders are handed exactly
// the row stride used to size it.
bool allocatePixels(ImageDecoder::Result& result, uint32_t width, uint32_t height)
{
    try {
        // The byte count is formed in size_t before multiplying by height. On bad_alloc the status
        // stays at its default, Failed.
        result.rgba.assign(static_cast<size_t>(width) * 4 * height, 0);
    } catch (const std::bad_alloc&) {
        result.message = "not enough memory for the pixels";
        return false;
    }
    return true;
}

ImageDecoder::Result decodePng(const uint8_t* bytes, size_t size, int maxDimension, uint64_t maxPixels)
{
    ImageDecoder::Result result;
    png_image image;
    // png_image must start zeroed, with its version set, before the header read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // A header that cannot be read leaves width and height at 0 and the status at Failed, with
    // libpng's own message.
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        result.message = image.message;
        png_image_free(&image);
        return result;
    }
    // The int fields are capped at INT32_MAX, while refuse still sees the full unsigned values.
    result.width = static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX));
    result.height = static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX));
    if (refuse(result, image.width, image.height, maxDimension, maxPixels)) {
        png_image_free(&image);
        return result;
    }
    // Setting the format after the header read makes libpng convert whatever the file stores into
    // 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    // A positive stride means the top row comes first, matching the row size allocatePixels used.
    const png_int_32 rowStride = static_cast<png_int_32>(image.width * 4);
    if (!allocatePixels(result, image.width, image.height)) {
        png_image_free(&image);
        return result;
    }
    // A failed final read clears the pixels, but width and height keep the sizes the file claimed.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), rowStride, nullptr)) {
        result.message = image.message;
        result.rgba.clear();
        png_image_free(&image);
        return result;
    }
    result.status = ImageDecoder::Status::Decoded;
    png_image_free(&image);
    return result;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to decodeJpegInto. The library's state lives on the heap so
// that nothing automatic changes between setjmp and longjmp.
struct JpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errorManager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    // client_data was set to this JpegState in decodeJpegInto; the message is formatted into it
    // before the jump.
    auto* state = static_cast<JpegState*>(info->client_data);
    (*info->err->format_message)(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings about damaged data: the decoder goes on with what it has.
void jpegOutputMessage(j_common_ptr) {}

void convertInvertedCmyk(std::vector<uint8_t>& pixels, bool adobeInverted)
{
    // The i + 3 bound stops at the last whole pixel.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        // Without an Adobe marker the values are plain CMYK and are inverted first, so both cases
        // reach the inverted form. Each channel is then multiplied by inverted black over 255: c
        // 200 with k 128 gives 100.
        if (!adobeInverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels[i] = static_cast<uint8_t>(c * k / 255);
        pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
        pixels[i + 2] = static_cast<uint8_t>(y * k / 255);
        pixels[i + 3] = 255;
    }
}

void decodeJpegInto(JpegState& state, const uint8_t* bytes, size_t size, int maxDimension, uint64_t maxPixels,
                    ImageDecoder::Result& result)
{
    jpeg_decompress_struct& info = state.info;
    // The handlers are installed before setjmp and create, so any error from create onward comes
    // back to the branch below.
    info.err = jpeg_std_error(&state.errorManager);
    state.errorManager.error_exit = jpegErrorExit;
    state.errorManager.output_message = jpegOutputMessage;
    // Reached again only through the longjmp: the decompressor is destroyed, the pixels are
    // cleared, and the formatted message becomes the result's.
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&info);
        result.status = ImageDecoder::Status::Failed;
        result.rgba.clear();
        result.message = state.message;
        return;
    }
    jpeg_create_decompress(&info);
    info.client_data = &state;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    // A damaged or missing header raises an error here, which lands in the setjmp branch.
    jpeg_read_header(&info, TRUE);

    result.width = static_cast<int>(std::min<JDIMENSION>(info.image_width, INT32_MAX));
    result.height = static_cast<int>(std::min<JDIMENSION>(info.image_height, INT32_MAX));
    if (refuse(result, info.image_width, info.image_height, maxDimension, maxPixels)) {
        jpeg_destroy_decompress(&info);
        return;
    }
    // CMYK and YCCK files are decoded to four CMYK channels and converted afterwards; every other
    // colour space is asked for as RGBA directly.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // A 1/1 scale keeps the output size equal to the header size refuse checked. The check below
    // confirms this and the four components, and a mismatch leaves the status Failed.
    info.scale_num = 1;
    info.scale_denom = 1;
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        result.message = "unexpected JPEG output layout";
        return;
    }
    if (!allocatePixels(result, info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return;
    }
    // Each scanline is written straight into its own row of the buffer, using the same row size
    // allocatePixels used.
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = result.rgba.data() + rowBytes * info.output_scanline;
        // A scanline call that returns no row ends the loop, and rows not reached keep the zeros
        // from allocatePixels.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    // Converted after all rows are in, using the Adobe marker flag read with the header.
    if (cmyk)
        convertInvertedCmyk(result.rgba, info.saw_Adobe_marker);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    result.status = ImageDecoder::Status::Decoded;
}

ImageDecoder::Result decodeJpeg(const uint8_t* bytes, size_t size, int maxDimension, uint64_t maxPixels)
{
    ImageDecoder::Result result;
    // The heap state is zeroed in full so that the library structs and the message buffer start
    // empty before decodeJpegInto fills them.
    auto state = std::make_unique<JpegState>();
    std::memset(state.get(), 0, sizeof(JpegState));
    decodeJpegInto(*state, bytes, size, maxDimension, maxPixels, result);
    return result;
}

} // namespace

ImageDecoder::Result ImageDecoder::decode(const uint8_t* bytes, size_t size, int maxDimension, uint64_t maxPixels)
{
    // Null or empty input is Failed, with zero size, before any format check.
    if (!bytes || size == 0) {
        Result result;
        result.message = "no image data";
        return result;
    }
    if (startsWith(bytes, size, kPngSignature))
        return decodePng(bytes, size, maxDimension, maxPixels);
    if (startsWith(bytes, size, kJpegSignature))
        return decodeJpeg(bytes, size, maxDimension, maxPixels);
    Result result;
    result.message = "not a PNG or JPEG image";
    return result;
}

ImageDecoder::Result ImageDecoder::decodeFile(const std::string& path, int maxDimension, uint64_t maxPixels)
{
    std::vector<uint8_t> bytes;
    // An unreadable file gives Failed, with zero size and the reader's reason as the message.
    if (const FileReader::Result read = readFile(path, bytes); !read) {
        Result result;
        result.message = read.reason;
        return result;
    }
    return decode(bytes.data(), bytes.size(), maxDimension, maxPixels);
}

FileReader::Result ImageDecoder::readFile(const std::string& path, std::vector<uint8_t>& out)
{
    // Passing kMaxFileBytes makes FileReader refuse a larger file before it is read whole.
    return FileReader::read(path, kMaxFileBytes, out);
}

} // namespace platform
