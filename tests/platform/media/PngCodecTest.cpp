/*
 * Tests PngCodec::encode and writeFile by decoding their output with libpng's simplified reader
 * and comparing pixels byte for byte. A generated pattern of straight RGBA pixels is encoded at
 * several sizes. The PNG must start with the signature and decode to the same width, height and
 * bytes. Bad inputs must return false, leave the output vector empty and write a log line caught
 * by LogCapture. The file tests work inside a fresh temporary folder made in SetUp and removed in
 * TearDown.
 */
#include "platform/media/PngCodec.h"

#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::PngCodec;

// Result of decode; ok stays false, with zero sizes and no pixels, when libpng cannot read the
// header.
struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a PNG held in memory to 8-bit RGBA with libpng's png_image API, taking width and height
// from the header.
Decoded decode(const std::vector<uint8_t>& bytes)
{
    Decoded result;
    png_image image;
    // The simplified API needs a zeroed png_image with its version set before begin_read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return result;
    image.format = PNG_FORMAT_RGBA;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    // The format is set to RGBA before PNG_IMAGE_SIZE, so the buffer holds four bytes per pixel
    // whatever the file stores; 7 x 4 gives 112 bytes.
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // No background, a stride of 0 for packed rows and no colour map; a nonzero return means the
    // pixels were read.
    result.ok = png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) != 0;
    return result;
}

// Every pixel different, with alpha from opaque to fully transparent: straight
// alpha must come back untouched, colour under zero alpha included.
std::vector<uint8_t> pattern(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The uint8_t casts wrap each channel modulo 256; alpha starts at 0 for the first
            // pixel and grows by 29 per pixel index, so a 1 x 1 image is fully transparent.
            p[0] = static_cast<uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<uint8_t>(y * 53 + 7);
            p[2] = static_cast<uint8_t>(x * y + 100);
            p[3] = static_cast<uint8_t>((x + y * width) * 29);
        }
    }
    return pixels;
}

struct Size {
    int width;
    int height;
};

// Lets gtest print a Size as 3x2 in failure messages.
void PrintTo(const Size& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}

class PngRoundTripTest : public ::testing::TestWithParam<Size> {};

TEST_P(PngRoundTripTest, DecodesToTheSamePixels)
{
    const Size size = GetParam();
    const auto pixels = pattern(size.width, size.height);
    std::vector<uint8_t> png;
    ASSERT_TRUE(PngCodec::encode(pixels.data(), size.width, size.height, png));
    // A PNG is longer than its 8-byte signature, and checking that first keeps png_sig_cmp inside
    // the buffer.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png_sig_cmp(png.data(), 0, 8), 0);

    const Decoded decoded = decode(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, size.width);
    EXPECT_EQ(decoded.height, size.height);
    EXPECT_EQ(decoded.rgba, pixels);
}

// 3 x 2 and 2 x 3 catch swapped width and height, and one pixel is the smallest image.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTripTest,
    ::testing::Values(Size{1, 1}, Size{3, 2}, Size{2, 3}, Size{17, 5}, Size{64, 64}),
    [](const auto& info) { return caseName(std::to_string(info.param.width) + "x" + std::to_string(info.param.height), info.index); });

// The first four bytes in memory must become the top row of the PNG, not the bottom.
TEST(PngCodecTest, RowZeroIsTheFirstRow)
{
    // Top row red, bottom row blue.
    const std::vector<uint8_t> pixels{255, 0, 0, 255, 0, 0, 255, 255};
    std::vector<uint8_t> png;
    ASSERT_TRUE(PngCodec::encode(pixels.data(), 1, 2, png));
    const Decoded decoded = decode(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rgba, pixels);
}

struct BadInput {
    bool nullPixels;
    int width;
    int height;
};

void PrintTo(const BadInput& b, std::ostream* os)
{
    *os << (b.nullPixels ? "null " : "") << b.width << "x" << b.height;
}

class PngBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(PngBadInputTest, FailsWithALogLine)
{
    const BadInput input = GetParam();
    LogCapture log;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // The output starts non-empty, so the test sees that a failing encode clears it.
    std::vector<uint8_t> png{1, 2, 3};
    EXPECT_FALSE(PngCodec::encode(input.nullPixels ? nullptr : pixel, input.width, input.height, png));
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(lines.empty());
}

// Null pixels, zero or negative sizes, and a width of 0x7fffffff, whose width times four overflows
// an int, must all be refused.
INSTANTIATE_TEST_SUITE_P(Inputs, PngBadInputTest,
    ::testing::Values(BadInput{true, 1, 1}, BadInput{false, 0, 1}, BadInput{false, 1, 0},
        BadInput{false, -1, 1}, BadInput{false, 1, -5}, BadInput{false, 0x7fffffff, 1}),
    [](const auto& info) {
        const BadInput& c = info.param;
        return caseName(std::string(c.nullPixels ? "NoPixels " : "") + std::to_string(c.width) + "x" + std::to_string(c.height), info.index);
    });

class PngFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place and creates the folder, so each test gets its own
        // empty directory.
        char pattern[] = "/tmp/png-codec-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // Only frame.png is removed, so rmdir fails if anything else is left in the folder.
        std::remove((folder_ + "/frame.png").c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_;
};

TEST_F(PngFileTest, WritesAFileThatDecodes)
{
    const auto pixels = pattern(7, 4);
    const std::string path = folder_ + "/frame.png";
    ASSERT_TRUE(PngCodec::writeFile(path, pixels.data(), 7, 4));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const Decoded decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 7);
    EXPECT_EQ(decoded.height, 4);
    EXPECT_EQ(decoded.rgba, pixels);
}

TEST_F(PngFileTest, UnwritablePathFailsWithALogLine)
{
    LogCapture log;
    const auto pixels = pattern(2, 2);
    // The missing subfolder is never created, so opening the file fails, and the first log line
    // must name the path.
    EXPECT_FALSE(PngCodec::writeFile(folder_ + "/missing/frame.png", pixels.data(), 2, 2));
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("missing/frame.png"), std::string::npos);
}

} // namespace
