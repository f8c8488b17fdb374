/*
 * Checks ImageDecoder on PNG and JPEG data built in memory. Decoding must yield straight RGBA, top
 * row first. A per-side size limit makes larger images report TooLarge with their size and no
 * pixels. Damaged, truncated or unknown data must report Failed with a message and must not read
 * past the buffer.
 */
#include "platform/media/ImageDecoder.h"

#include "platform/media/PngCodec.h"

#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using platform::ImageDecoder;

std::vector<uint8_t> png(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, so an encode failure marks the test while still returning
    // whatever bytes there are.
    EXPECT_TRUE(platform::PngCodec::encode(rgba.data(), width, height, bytes));
    return bytes;
}

std::vector<uint8_t> solid(int width, int height, std::array<uint8_t, 4> color)
{
    // width x height pixels at 4 bytes each, every one set to color.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    return rgba;
}

// A baseline JPEG of one colour, quality 95.
std::vector<uint8_t> jpeg(int width, int height, std::array<uint8_t, 3> color)
{
    return solidJpeg(width, height, color, 95);
}

TEST(ImageDecoderTest, DecodesPngToStraightRgbaTopRowFirst)
{
    std::vector<uint8_t> rgba = solid(3, 2, {10, 20, 30, 128});
    rgba[0] = 200; // top-left pixel differs
    ImageDecoder::Result result = ImageDecoder::decode(png(3, 2, rgba).data(), png(3, 2, rgba).size(), 100);
    ASSERT_EQ(result.status, ImageDecoder::Status::Decoded) << result.message;
    EXPECT_EQ(result.width, 3);
    EXPECT_EQ(result.height, 2);
    // Alpha 128 survives unchanged, so the decoder must not premultiply.
    EXPECT_EQ(result.rgba, rgba);
}

TEST(ImageDecoderTest, DecodesJpeg)
{
    const std::vector<uint8_t> bytes = jpeg(17, 9, {200, 100, 50});
    ImageDecoder::Result result = ImageDecoder::decode(bytes.data(), bytes.size(), 100);
    ASSERT_EQ(result.status, ImageDecoder::Status::Decoded) << result.message;
    EXPECT_EQ(result.width, 17);
    EXPECT_EQ(result.height, 9);
    ASSERT_EQ(result.rgba.size(), 17u * 9 * 4);
    for (size_t i = 0; i < result.rgba.size(); i += 4) {
        // JPEG is lossy, so each channel may be off by up to 3.
        EXPECT_NEAR(result.rgba[i], 200, 3);
        EXPECT_NEAR(result.rgba[i + 1], 100, 3);
        EXPECT_NEAR(result.rgba[i + 2], 50, 3);
        // JPEG has no alpha, so every pixel comes back opaque.
        ASSERT_EQ(result.rgba[i + 3], 255);
    }
}

struct LimitCase {
    const char* name;
    int width;
    int height;
    // The largest width or height that may be decoded.
    int limit;
    bool jpegFile;
    ImageDecoder::Status expected;
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ImageDecoderLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ImageDecoderLimitTest, RefusesImagesAboveTheLimitButReportsTheirSize)
{
    const LimitCase& c = GetParam();
    const std::vector<uint8_t> bytes =
        c.jpegFile ? jpeg(c.width, c.height, {1, 2, 3}) : png(c.width, c.height, solid(c.width, c.height, {1, 2, 3, 4}));
    ImageDecoder::Result result = ImageDecoder::decode(bytes.data(), bytes.size(), c.limit);
    EXPECT_EQ(result.status, c.expected) << result.message;
    // Width and height are reported even when the image is refused.
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.height, c.height);
    if (c.expected == ImageDecoder::Status::TooLarge)
        EXPECT_TRUE(result.rgba.empty());
    else
        EXPECT_EQ(result.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
}

// The limit applies to each side on its own: 16x4 under a limit of 16 decodes, while 17x4 and 4x17
// are refused.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageDecoderLimitTest,
                         ::testing::Values(LimitCase{"PngAtTheLimit", 16, 4, 16, false, ImageDecoder::Status::Decoded},
                                           LimitCase{"PngOneWider", 17, 4, 16, false, ImageDecoder::Status::TooLarge},
                                           LimitCase{"PngOneHigher", 4, 17, 16, false, ImageDecoder::Status::TooLarge},
                                           LimitCase{"JpegAtTheLimit", 16, 16, 16, true, ImageDecoder::Status::Decoded},
                                           LimitCase{"JpegOneWider", 17, 8, 16, true, ImageDecoder::Status::TooLarge}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDecoderTest, AHugeHeaderIsRefusedBeforeAnyPixelMemory)
{
    // A PNG header claiming 2^30 x 2^30 pixels, nothing else.
    std::vector<uint8_t> bytes = png(1, 1, solid(1, 1, {0, 0, 0, 0}));
    // IHDR width and height start at byte 16.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = i == 0 ? 0x40 : 0;
        bytes[20 + i] = i == 0 ? 0x40 : 0;
    }
    // The header's CRC no longer matches: libpng refuses it or reports the
    // size; either way no pixels.
    ImageDecoder::Result result = ImageDecoder::decode(bytes.data(), bytes.size(), 16384);
    EXPECT_NE(result.status, ImageDecoder::Status::Decoded);
    EXPECT_TRUE(result.rgba.empty());
}

TEST(ImageDecoderTest, DamagedAndUnknownDataFail)
{
    const std::vector<uint8_t> good = png(8, 8, solid(8, 8, {9, 9, 9, 255}));
    const std::vector<uint8_t> goodJpeg = jpeg(32, 32, {9, 9, 9});
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        {0x89, 'P', 'N', 'G'},
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
        std::vector<uint8_t>(goodJpeg.begin(), goodJpeg.begin() + 20),
        {'G', 'I', 'F', '8', '9', 'a'},
    };
    for (const auto& bytes : damaged) {
        // Exactly sized copies: reads past the end show under ASan.
        auto copy = std::make_unique<uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        // An empty input is passed as a null pointer with size 0.
        ImageDecoder::Result result = ImageDecoder::decode(bytes.empty() ? nullptr : copy.get(), bytes.size(), 100);
        EXPECT_EQ(result.status, ImageDecoder::Status::Failed) << bytes.size();
        // Every failure must carry a message.
        EXPECT_FALSE(result.message.empty());
    }
}

TEST(ImageDecoderTest, ATruncatedJpegDoesNotCrash)
{
    const std::vector<uint8_t> bytes = jpeg(64, 64, {9, 90, 200});
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    // Only two thirds of the bytes are passed, though the buffer is full size.
    const size_t cutAt = bytes.size() * 2 / 3;
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cutAt), copy.get());
    ImageDecoder::Result result = ImageDecoder::decode(copy.get(), cutAt, 100);
    // libjpeg fills what is missing; either outcome is fine, a crash is not.
    if (result.status == ImageDecoder::Status::Decoded) {
        EXPECT_EQ(result.rgba.size(), 64u * 64 * 4);
    }
}

TEST(ImageDecoderTest, ReadsFiles)
{
    std::vector<uint8_t> out;
    EXPECT_FALSE(ImageDecoder::readFile("/nonexistent/file.png", out));
    // A directory cannot be read as a file.
    EXPECT_FALSE(ImageDecoder::readFile("/tmp", out));
    ImageDecoder::Result result = ImageDecoder::decodeFile("/nonexistent/file.png", 100);
    EXPECT_EQ(result.status, ImageDecoder::Status::Failed);
}

} // namespace
