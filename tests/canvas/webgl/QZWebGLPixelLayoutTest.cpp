/*
 * Tests QZWebGLPixelLayout, which sizes and prepares pixel data for GL transfers. bytesPerPixel
 * gives the size of one pixel for a format and type pair, or 0 for a pair it refuses. rowStride
 * rounds one row up to the alignment, and requiredByteCount counts a full stride for every row but
 * the last, which is counted unpadded. preparedCopy checks the source against that count and
 * returns a new buffer, flipped and premultiplied on request, or nothing when the layout is
 * refused or the source is too short. Buffers ending at a guard page show that, for the sizes
 * tried, neither preparedCopy nor glReadPixels touches more than requiredByteCount bytes.
 */
#include "canvas/webgl/QZWebGLPixelLayout.h"

#include "support/GuardedBuffer.h"

#include "platform/gl/GLContext.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Layout = QZWebGLPixelLayout;

// One bytesPerPixel case; a bytes value of 0 means the pair must be refused.
struct PixelSizeCase {
    const char* name;
    GLenum format;
    GLenum type;
    uint32_t bytes;
};

// Refused pairs include packed types with the wrong channel count (5_6_5 with RGBA, 4_4_4_4 with
// RGB, 5_5_5_1 with ALPHA), SHORT, UNSIGNED_INT, DEPTH_COMPONENT, and format and type passed in
// swapped order. HALF_FLOAT_OES counts two bytes per channel, so RGB makes 6.
const PixelSizeCase kPixelSizeCases[] = {
    {"AlphaByte", GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    {"LuminanceByte", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {"LuminanceAlphaByte", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {"RgbByte", GL_RGB, GL_UNSIGNED_BYTE, 3},
    {"RgbaByte", GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {"Rgb565", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {"Rgba4444", GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {"Rgba5551", GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {"RgbaFloat", GL_RGBA, GL_FLOAT, 16},
    {"LuminanceAlphaHalfFloat", GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES, 4},
    {"RgbHalfFloat", GL_RGB, GL_HALF_FLOAT_OES, 6},
    {"Rgba565IsRefused", GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, 0},
    {"Rgb4444IsRefused", GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 0},
    {"Alpha5551IsRefused", GL_ALPHA, GL_UNSIGNED_SHORT_5_5_5_1, 0},
    {"DepthComponentIsRefused", GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 0},
    {"ShortIsRefused", GL_RGBA, GL_SHORT, 0},
    {"UnsignedIntIsRefused", GL_RGBA, GL_UNSIGNED_INT, 0},
    {"SwappedArgumentsAreRefused", GL_UNSIGNED_BYTE, GL_RGBA, 0},
};

class QZWebGLPixelLayoutSizeTest : public ::testing::TestWithParam<PixelSizeCase> {};

TEST_P(QZWebGLPixelLayoutSizeTest, BytesPerPixel)
{
    EXPECT_EQ(Layout::bytesPerPixel(GetParam().format, GetParam().type), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, QZWebGLPixelLayoutSizeTest, ::testing::ValuesIn(kPixelSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// bytes is nullopt where requiredByteCount must refuse the layout.
struct ByteCountCase {
    const char* name;
    GLenum format;
    GLenum type;
    int64_t width;
    int64_t height;
    int64_t alignment;
    std::optional<uint64_t> bytes;
};

// Counts are (height - 1) * stride + width * bytesPerPixel: RgbAlignedTo4 has 9-byte rows padded
// to 12, giving 12 + 9 = 21, and AlphaAlignedTo8 has 1-byte rows padded to 8, giving 2 * 8 + 1 =
// 17. A zero width or height gives 0, not a negative row count; a negative size, an alignment of
// 0, 3 or 16, or an unknown pair gives nullopt. Floats at the largest sizes need about 2^66 bytes,
// and LargestInteger overflows width * 4 itself, so these must come back nullopt instead of a
// wrapped count.
const ByteCountCase kByteCountCases[] = {
    {"TightRgba", GL_RGBA, GL_UNSIGNED_BYTE, 3, 3, 4, 36},
    // The read that wrote 44 bytes into 36: rows of 12 bytes start every 16.
    {"RgbaAlignedTo8", GL_RGBA, GL_UNSIGNED_BYTE, 3, 3, 8, 44},
    {"RgbAlignedTo4", GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 4, 12 + 9},
    {"RgbAlignedTo1", GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 1, 18},
    {"AlphaAlignedTo8", GL_ALPHA, GL_UNSIGNED_BYTE, 1, 3, 8, 17},
    {"OneRowIsNotPadded", GL_RGB, GL_UNSIGNED_BYTE, 5, 1, 8, 15},
    {"Packed565", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 2, 4, 8 + 6},
    {"FloatRgba", GL_RGBA, GL_FLOAT, 2, 2, 4, 64},
    {"ZeroWidth", GL_RGBA, GL_UNSIGNED_BYTE, 0, 5, 4, 0},
    {"ZeroHeight", GL_RGBA, GL_UNSIGNED_BYTE, 5, 0, 4, 0},
    {"NegativeWidth", GL_RGBA, GL_UNSIGNED_BYTE, -1, 5, 4, std::nullopt},
    {"NegativeHeight", GL_RGBA, GL_UNSIGNED_BYTE, 5, -1, 4, std::nullopt},
    {"AlignmentThree", GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 3, std::nullopt},
    {"AlignmentZero", GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 0, std::nullopt},
    {"AlignmentSixteen", GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 16, std::nullopt},
    {"UnknownPair", GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 2, 2, 4, std::nullopt},
    // Rows of 2^33 - 4 bytes padded to 2^33: just below 2^64 in all.
    {"LargestGLSizes", GL_RGBA, GL_UNSIGNED_BYTE, 0x7FFFFFFF, 0x7FFFFFFF, 8,
     uint64_t(0x7FFFFFFE) * (uint64_t(1) << 33) + ((uint64_t(1) << 33) - 4)},
    {"LargestGLSizesOfFloats", GL_RGBA, GL_FLOAT, 0x7FFFFFFF, 0x7FFFFFFF, 8, std::nullopt},
    {"BeyondSixtyFourBits", GL_RGBA, GL_FLOAT, int64_t(1) << 40, int64_t(1) << 40, 4, std::nullopt},
    {"LargestInteger", GL_RGBA, GL_UNSIGNED_BYTE, std::numeric_limits<int64_t>::max(), 1, 4, std::nullopt},
};

class QZWebGLPixelLayoutByteCountTest : public ::testing::TestWithParam<ByteCountCase> {};

TEST_P(QZWebGLPixelLayoutByteCountTest, RequiredByteCount)
{
    const ByteCountCase& c = GetParam();
    // Compares two optionals, so a refused layout passes only when both sides are nullopt.
    EXPECT_EQ(Layout::requiredByteCount(c.format, c.type, c.width, c.height, c.alignment), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, QZWebGLPixelLayoutByteCountTest, ::testing::ValuesIn(kByteCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZWebGLPixelLayoutTest, RowStrideRoundsUpToTheAlignment)
{
    // 3 RGB pixels make 9 bytes, padded to 12 at alignment 4 and to 16 at 8; 8 RGBA bytes are
    // already a multiple of 8; width 0 gives 0 and a negative width nullopt.
    EXPECT_EQ(Layout::rowStride(GL_RGB, GL_UNSIGNED_BYTE, 3, 4), 12u);
    EXPECT_EQ(Layout::rowStride(GL_RGB, GL_UNSIGNED_BYTE, 3, 8), 16u);
    EXPECT_EQ(Layout::rowStride(GL_RGBA, GL_UNSIGNED_BYTE, 2, 8), 8u);
    EXPECT_EQ(Layout::rowStride(GL_RGBA, GL_UNSIGNED_BYTE, 0, 8), 0u);
    EXPECT_EQ(Layout::rowStride(GL_RGBA, GL_UNSIGNED_BYTE, -2, 8), std::nullopt);
}

TEST(QZWebGLPixelLayoutTest, FlipsRowsOnACopyAndKeepsThePadding)
{
    // Two RGB rows of one pixel with alignment 4: 3 bytes, 1 byte padding,
    // 3 bytes.
    const std::vector<uint8_t> source = {1, 2, 3, 99, 4, 5, 6, 77};
    // The copy is requiredByteCount long, 4 + 3 = 7 bytes, so the source's trailing 77 is dropped;
    // the two 3-byte rows swap while the padding byte 99 stays at offset 3.
    const auto copy = Layout::preparedCopy(source, GL_RGB, GL_UNSIGNED_BYTE, 1, 2, 4, Layout::FlipY::Yes,
                                           Layout::Premultiply::No);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, (std::vector<uint8_t>{4, 5, 6, 99, 1, 2, 3}));
    // The script's memory is not touched.
    EXPECT_EQ(source, (std::vector<uint8_t>{1, 2, 3, 99, 4, 5, 6, 77}));
}

TEST(QZWebGLPixelLayoutTest, PremultipliesOnlyByteDataWithAlpha)
{
    // Three RGBA pixels: alpha 0 clears the colour, alpha 255 leaves it, and white at alpha 128
    // scales to 255 * 128 / 255 = 128, with one unit of slack for rounding; the alpha bytes
    // themselves are kept.
    const std::vector<uint8_t> rgba = {200, 100, 50, 0, 200, 100, 50, 255, 255, 255, 255, 128};
    const auto premultiplied = Layout::preparedCopy(rgba, GL_RGBA, GL_UNSIGNED_BYTE, 3, 1, 4, Layout::FlipY::No,
                                                    Layout::Premultiply::Yes);
    ASSERT_TRUE(premultiplied);
    EXPECT_EQ((std::vector<uint8_t>(premultiplied->begin(), premultiplied->begin() + 8)),
              (std::vector<uint8_t>{0, 0, 0, 0, 200, 100, 50, 255}));
    EXPECT_NEAR((*premultiplied)[8], 128, 1);
    EXPECT_EQ((*premultiplied)[11], 128);
    // The source still holds 200, so premultiplying works on the copy only.
    EXPECT_EQ(rgba[0], 200);

    // Packed 16-bit pixels are copied as they are.
    const std::vector<uint8_t> packed = {0x12, 0x30, 0x45, 0x60};
    // Two 4_4_4_4 pixels at alignment 2 fill 4 bytes with no padding; premultiply is asked for and
    // still leaves them as they are.
    const auto same = Layout::preparedCopy(packed, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, 1, 2, Layout::FlipY::No,
                                           Layout::Premultiply::Yes);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, packed);

    // As are RGB bytes, which have no alpha.
    const std::vector<uint8_t> rgb = {10, 20, 30};
    const auto rgbCopy =
        Layout::preparedCopy(rgb, GL_RGB, GL_UNSIGNED_BYTE, 1, 1, 1, Layout::FlipY::No, Layout::Premultiply::Yes);
    ASSERT_TRUE(rgbCopy);
    EXPECT_EQ(*rgbCopy, rgb);
}

TEST(QZWebGLPixelLayoutTest, RefusesASourceShorterThanTheLayout)
{
    // 3x3 RGBA at alignment 8 needs 2 * 16 + 12 = 44 bytes, so 43 is refused and 44 gives a
    // 44-byte copy.
    const std::vector<uint8_t> source(43);
    EXPECT_FALSE(Layout::preparedCopy(source, GL_RGBA, GL_UNSIGNED_BYTE, 3, 3, 8, Layout::FlipY::Yes,
                                      Layout::Premultiply::Yes));
    const std::vector<uint8_t> enough(44);
    const auto copy =
        Layout::preparedCopy(enough, GL_RGBA, GL_UNSIGNED_BYTE, 3, 3, 8, Layout::FlipY::Yes, Layout::Premultiply::Yes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), 44u);
    // Enough bytes do not help a pair that bytesPerPixel refuses.
    EXPECT_FALSE(Layout::preparedCopy(enough, GL_RGBA, GL_SHORT, 3, 3, 8, Layout::FlipY::No, Layout::Premultiply::No));
}

TEST(QZWebGLPixelLayoutTest, AGuardedSourceOfExactlyTheRequiredSizeIsReadWithinBounds)
{
    // Any read past the last byte would fault on the guard page.
    for (int64_t alignment : {1, 2, 4, 8}) {
        // 5 RGB pixels make 15-byte rows: stride 15 at alignment 1 and 16 at 2, 4 and 8, so the
        // buffer holds 6 * stride + 15 bytes, 105 or 111.
        const uint64_t size = *Layout::requiredByteCount(GL_RGB, GL_UNSIGNED_BYTE, 5, 7, alignment);
        GuardedBuffer buffer(size);
        // Byte i holds i, all below 256 here, so every byte is distinct and a misplaced row shows.
        for (size_t i = 0; i < size; ++i)
            buffer.data()[i] = static_cast<uint8_t>(i);
        const auto copy = Layout::preparedCopy({buffer.data(), buffer.size()}, GL_RGB, GL_UNSIGNED_BYTE, 5, 7,
                                               alignment, Layout::FlipY::Yes, Layout::Premultiply::Yes);
        ASSERT_TRUE(copy);
        const uint64_t stride = *Layout::rowStride(GL_RGB, GL_UNSIGNED_BYTE, 5, alignment);
        // The first row of the copy is the last of the source.
        EXPECT_EQ((*copy)[0], buffer.data()[6 * stride]);
        // Offset 6 * stride + 14 is the last byte of the copy's last row, which must be byte 14,
        // the last of the source's first row. RGB has no alpha, so premultiply leaves the values
        // to compare as they were.
        EXPECT_EQ((*copy)[6 * stride + 14], buffer.data()[14]);
    }
}

// GL's own reads follow the pack alignment: a buffer sized by the layout
// takes the whole read, with the guard page right after its last byte.
TEST(QZWebGLPixelLayoutTest, GLReadPixelsFitsTheRequiredByteCount)
{
    // Needs a real GL context; the test makes it current and releases it at the end.
    std::shared_ptr<platform::GLContext> context = platform::GLContext::create();
    ASSERT_NE(context, nullptr);
    platform::GLContext::setCurrent(context);
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A 3x3 RGBA8 renderbuffer cleared to opaque red gives the known bytes 255, 0, 0, 255 for each
    // pixel.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 3, 3);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    for (GLint alignment : {1, 2, 4, 8}) {
        const uint64_t size = *Layout::requiredByteCount(GL_RGBA, GL_UNSIGNED_BYTE, 3, 3, alignment);
        GuardedBuffer buffer(size);
        // Pack alignment is set before each read so that GL pads rows the way requiredByteCount
        // counted them.
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // size - 4 and size - 1 are the red and alpha bytes of the last pixel, the very end of
        // what GL writes.
        EXPECT_EQ(buffer.data()[size - 4], 255);
        EXPECT_EQ(buffer.data()[size - 1], 255);
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    platform::GLContext::setCurrent(nullptr);
}

} // namespace
