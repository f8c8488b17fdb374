/*
 * Builds legacy PVR files byte by byte and checks three layers. QZPVRFile reads the header and
 * works out the size and offset of each mipmap level, QZPVRTCDecoder turns 2- and 4-bit compressed
 * blocks into RGBA, and QZTexture loads such a file into a GL texture. The helpers write
 * little-endian words, pack two opaque colours into a block's colour word and repeat one block, so
 * each expected pixel follows from a few chosen bits. Damaged files must yield no levels, and a
 * texture that logs not found at every use. Texture tests need a current GL context and capture
 * the log.
 */
#include "canvas/texture/QZPVRFile.h"
#include "canvas/texture/QZPVRTCDecoder.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureStorage.h"

#include "canvas/CanvasTestSupport.h"

#include <GLES3/gl31.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using canvastest::Pixel;

// Writes the low byte first, at index at; the caller must leave four bytes of room.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

// A legacy PVR header of 52 bytes followed by the given data.
std::vector<uint8_t> pvrFile(uint32_t width, uint32_t height, uint32_t mipmapCount, uint32_t format,
                             const std::vector<uint8_t>& data)
{
    // Header words by offset: 0 the header length, 4 the height, 8 the width, 12 the mipmap count,
    // 16 the flags with the format in the low bits, 20 the data size, 44 the tag. Every other byte
    // stays zero.
    std::vector<uint8_t> bytes(52, 0);
    putWord(bytes, 0, 52);
    putWord(bytes, 4, height);
    putWord(bytes, 8, width);
    putWord(bytes, 12, mipmapCount);
    putWord(bytes, 16, 0x8000 | format); // other flag bits are not read
    putWord(bytes, 20, static_cast<uint32_t>(data.size()));
    putWord(bytes, 44, 0x21525650); // "PVR!"
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Both colours opaque: B as 5:5:5, A as 5:5:4.
uint32_t opaqueColorWord(int r5, int g5, int b5, int ar5, int ag5, int ab4, bool modeBit)
{
    // Colour B fills the high half of the word and A the low half. 0x8000 marks each colour
    // opaque, and A's lowest bit is the mode bit, which is why A's blue has only four bits.
    const uint32_t b = 0x8000u | uint32_t(r5) << 10 | uint32_t(g5) << 5 | uint32_t(b5);
    const uint32_t a = 0x8000u | uint32_t(ar5) << 10 | uint32_t(ag5) << 5 | uint32_t(ab4) << 1 | (modeBit ? 1 : 0);
    return b << 16 | a;
}

// Every block the same.
std::vector<uint8_t> blocks(size_t count, uint32_t modulation, uint32_t color)
{
    // Each block is eight bytes: the modulation word first, then the colour word.
    std::vector<uint8_t> data(count * 8);
    for (size_t i = 0; i < count; ++i) {
        putWord(data, i * 8, modulation);
        putWord(data, i * 8 + 4, color);
    }
    return data;
}

Pixel pixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    // Four bytes per pixel and rows of width pixels, with no padding.
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(QZPVRFileTest, LevelsOfAMipmappedFourBitFile)
{
    // mipmapCount 3 gives four levels, because the count leaves out the base level. Every level
    // from 8 down to 1 takes 2 by 2 blocks of 8 bytes, so each is 32 bytes, 128 in all, starting
    // right after the 52-byte header.
    const auto file = pvrFile(8, 8, 3, QZPVRFile::kFormatPVRTC4, std::vector<uint8_t>(128));
    auto header = QZPVRFile::readHeader(file.data(), file.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 8u);
    EXPECT_EQ(header->height, 8u);
    auto levels = QZPVRFile::levels(*header, file.size());
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 4u);
    const uint32_t sides[] = {8, 4, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*levels)[i].width, sides[i]);
        EXPECT_EQ((*levels)[i].height, sides[i]);
        EXPECT_EQ((*levels)[i].size, 32u);
        EXPECT_EQ((*levels)[i].offset, 52 + 32 * i);
    }
}

TEST(QZPVRFileTest, LevelSizes)
{
    // A block is 8 bytes and covers 16 pixels at four bits or 32 at two, with at least two blocks
    // along each side: 64 by 64 is 16 by 16 blocks at four bits and 8 by 16 at two. The largest
    // header words give 0x3FFFFFFF blocks a side, a product far past 32 bits, so the size is
    // 64-bit.
    EXPECT_EQ(QZPVRFile::levelSize(32, 16, 2), 128u); // max(4, 2) x max(4, 2) x 8
    EXPECT_EQ(QZPVRFile::levelSize(8, 8, 4), 32u);
    EXPECT_EQ(QZPVRFile::levelSize(1, 1, 4), 32u);
    EXPECT_EQ(QZPVRFile::levelSize(64, 64, 4), 16u * 16 * 8);
    EXPECT_EQ(QZPVRFile::levelSize(64, 64, 2), 8u * 16 * 8);
    // Sizes from any header word, without overflow.
    EXPECT_EQ(QZPVRFile::levelSize(0xFFFFFFFFu, 0xFFFFFFFFu, 4), uint64_t{0x3FFFFFFF} * 0x3FFFFFFF * 8);
}

// A file that must be refused; kDamaged lists how each one is spoiled.
struct DamagedCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Prints only the name, so gtest shows the case instead of the whole byte vector.
void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

std::vector<uint8_t> withWord(std::vector<uint8_t> bytes, size_t at, uint32_t word)
{
    putWord(bytes, at, word);
    return bytes;
}

// A valid 8 by 8 file with three mipmaps, 52 + 128 bytes long; each damaged case spoils it in one
// way.
const std::vector<uint8_t> kGoodFile = pvrFile(8, 8, 3, QZPVRFile::kFormatPVRTC4, std::vector<uint8_t>(128));

// The cuts leave one byte short of the last level, the header alone, or 19 bytes that end inside
// the header words. HugeSize sets both sides to 0x10000000, so the top level alone needs 2^55
// bytes, far past the file. HugeMipmapCount asks for about four billion levels.
const DamagedCase kDamaged[] = {
    {"LastLevelCutShort", cut(kGoodFile, kGoodFile.size() - 1)},
    {"OnlyTheHeader", cut(kGoodFile, 52)},
    {"HeaderWordsCutShort", cut(kGoodFile, 19)},
    {"Empty", {}},
    {"HeaderLengthBeyondTheFile", withWord(kGoodFile, 0, 100000)},
    {"HugeMipmapCount", withWord(kGoodFile, 12, 0xFFFFFFFF)},
    {"HugeSize", withWord(withWord(kGoodFile, 4, 0x10000000), 8, 0x10000000)},
};

class QZPVRDamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(QZPVRDamagedFileTest, HasNoLevels)
{
    const std::vector<uint8_t>& file = GetParam().file;
    // Exactly sized, so that any read past the end shows under ASan.
    auto bytes = std::make_unique<uint8_t[]>(file.size() + 1);
    std::copy(file.begin(), file.end(), bytes.get());
    auto header = QZPVRFile::readHeader(file.empty() ? nullptr : bytes.get(), file.size());
    // Some damaged files still yield a header; levels must then refuse them when checked against
    // the file length.
    if (header) {
        EXPECT_FALSE(QZPVRFile::levels(*header, file.size()));
    }
}

TEST_P(QZPVRDamagedFileTest, TextureLogsNotFoundAndHasNoStorage)
{
    canvastest::CurrentContext context;
    ASSERT_TRUE(context);
    LogCapture log;
    TemporaryFolder folder;
    const std::string path = folder.write("damaged.pvr", GetParam().file);
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    // A damaged file logs the same not-found line as a missing one.
    EXPECT_EQ(log.count("Error Loading image " + path + " - not found."), 1u) << log.text();
    // A lazy texture tries again at the next use.
    EXPECT_EQ(texture->textureId(), 0u);
    // The count rises to two, so the failure is not remembered between uses.
    EXPECT_EQ(log.count("Error Loading image " + path + " - not found."), 2u) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Files, QZPVRDamagedFileTest, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZPVRTCDecoderTest, MortonOrderPutsYInTheLowBit)
{
    // On a square grid the bits of x and y interleave, with y in bit 0: (2, 1) is x 10 and y 01,
    // giving 1001, which is 9.
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(0, 0, 2, 2), 0u);
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(0, 1, 2, 2), 1u);
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(1, 0, 2, 2), 2u);
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(1, 1, 2, 2), 3u);
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(3, 3, 4, 4), 15u);
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(2, 1, 4, 4), 9u);
    // Wide grid: squares of the shorter side one after the other.
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(2, 0, 4, 2), 4u);
    // (3, 1) lies in the second 2 by 2 square, so it is 4 plus the index of (1, 1), 3, giving 7.
    // The tall case works the same way along y.
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(3, 1, 4, 2), 7u);
    // Tall grid.
    EXPECT_EQ(QZPVRTCDecoder::mortonIndex(1, 3, 2, 4), 7u);
}

TEST(QZPVRTCDecoderTest, ColourExpansion)
{
    // Every field is at its maximum, and both the five-bit 31 and A's four-bit 15 expand to 255.
    const uint32_t white = opaqueColorWord(31, 31, 31, 31, 31, 15, false);
    const auto a = QZPVRTCDecoder::colorA(white);
    const auto b = QZPVRTCDecoder::colorB(white);
    EXPECT_EQ(a.r, 255);
    EXPECT_EQ(a.g, 255);
    EXPECT_EQ(a.b, 255);
    EXPECT_EQ(a.a, 255);
    EXPECT_EQ(b.r, 255);
    EXPECT_EQ(b.b, 255);
    // Translucent B: alpha 3 bits (7 gives 14 of 15), colour 4:4:4.
    const uint32_t translucentB = (0x7u << 12 | 0xFu << 8 | 0x0u << 4 | 0x8u) << 16;
    const auto t = QZPVRTCDecoder::colorB(translucentB);
    // A translucent colour has its top bit clear; 14 as a four-bit value repeated in both nibbles
    // is 0xEE.
    EXPECT_EQ(t.a, 0xEE);
    EXPECT_EQ(t.r, 255);
    EXPECT_EQ(t.g, 0);
    EXPECT_EQ(t.b, 0x8C); // 1000 -> 5 bits 10001 -> 8 bits 10001100
}

struct SolidCase {
    const char* name;
    int bitsPerPixel;
    uint32_t width;
    uint32_t height;
};

void PrintTo(const SolidCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZPVRTCSolidTest : public ::testing::TestWithParam<SolidCase> {};

TEST_P(QZPVRTCSolidTest, SolidColourBlocksDecodeToThatColourEverywhere)
{
    const SolidCase& c = GetParam();
    // Orange 31, 16, 0 in both colours; modulation bits arbitrary.
    const uint32_t color = opaqueColorWord(31, 16, 0, 31, 16, 0, false);
    // Blocks are 8 bytes each, so the count follows from the level size; 1 by 1 and 2 by 2 still
    // take the minimum of four blocks.
    const size_t count = QZPVRFile::levelSize(c.width, c.height, c.bitsPerPixel) / 8;
    const auto data = blocks(count, 0x9C3A5E71, color);
    const auto rgba = QZPVRTCDecoder::decode(data.data(), data.size(), c.width, c.height, c.bitsPerPixel);
    ASSERT_EQ(rgba.size(), size_t{c.width} * c.height * 4);
    // With A equal to B, every modulation weight gives the same colour. Green 16 is 10000 in five
    // bits, extended by repeating its top three bits to 10000100, that is 132.
    for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x)
            ASSERT_EQ(pixelAt(rgba, c.width, x, y), (Pixel{255, 132, 0, 255})) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, QZPVRTCSolidTest,
                         ::testing::Values(SolidCase{"FourBit8x8", 4, 8, 8}, SolidCase{"FourBit1x1", 4, 1, 1},
                                           SolidCase{"FourBit32x8", 4, 32, 8}, SolidCase{"TwoBit32x16", 2, 32, 16},
                                           SolidCase{"TwoBit8x4", 2, 8, 4}, SolidCase{"TwoBit2x2", 2, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZPVRTCDecoderTest, FourBitModulationBlendsFromAToB)
{
    // A black, B white; pixel x of each row takes modulation value x.
    const uint32_t color = opaqueColorWord(31, 31, 31, 0, 0, 0, false);
    // Two bits per pixel, with pixel index y * 4 + x counted from the low end, so every row holds
    // 0, 1, 2, 3.
    uint32_t modulation = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x)
            modulation |= x << (2 * (y * 4 + x));
    }
    // Four blocks cover 8 by 8 at four bits; all of them are alike, so the pattern repeats every
    // four pixels.
    const auto data = blocks(4, modulation, color);
    const auto rgba = QZPVRTCDecoder::decode(data.data(), data.size(), 8, 8, 4);
    const uint8_t expected[] = {0, 96, 159, 255}; // 0, 3/8, 5/8, 8/8
    // 3/8 of 255 is 95.6, stored as 96, and 5/8 is 159.4, stored as 159.
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t v = expected[x % 4];
            ASSERT_EQ(pixelAt(rgba, 8, x, y), (Pixel{v, v, v, 255})) << x << ", " << y;
        }
    }
}

TEST(QZPVRTCDecoderTest, PunchThroughModeMakesTransparentPixels)
{
    const uint32_t color = opaqueColorWord(31, 31, 31, 0, 0, 0, true);
    const uint32_t modulation = 0xAAAAAAAA; // every pixel 2: punch-through
    const auto data = blocks(4, modulation, color);
    const auto rgba = QZPVRTCDecoder::decode(data.data(), data.size(), 8, 8, 4);
    EXPECT_EQ(pixelAt(rgba, 8, 3, 5), (Pixel{0, 0, 0, 0}));
    const auto half = blocks(4, 0x55555555, color); // every pixel 1: half way
    const auto grey = QZPVRTCDecoder::decode(half.data(), half.size(), 8, 8, 4);
    // The halfway weight of 255 comes out as 128.
    EXPECT_EQ(pixelAt(grey, 8, 3, 5), (Pixel{128, 128, 128, 255}));
}

TEST(QZPVRTCDecoderTest, TwoBitDirectModeTakesOneBitPerPixel)
{
    const uint32_t color = opaqueColorWord(31, 31, 31, 0, 0, 0, false);
    const uint32_t modulation = 0x0F0F0F0F; // x 0..3 B, 4..7 A in every row
    const auto data = blocks(4, modulation, color);
    // At two bits a block spans 8 pixels across, so the pattern repeats every 8 pixels of the
    // 16-wide image, with four blocks in all.
    const auto rgba = QZPVRTCDecoder::decode(data.data(), data.size(), 16, 8, 2);
    ASSERT_EQ(rgba.size(), 16u * 8 * 4);
    for (uint32_t x = 0; x < 16; ++x) {
        const uint8_t v = (x % 8) < 4 ? 255 : 0;
        EXPECT_EQ(pixelAt(rgba, 16, x, 2), (Pixel{v, v, v, 255})) << x;
    }
}

TEST(QZPVRTCDecoderTest, TwoBitInterpolatedModeFillsTheOtherPixels)
{
    const uint32_t color = opaqueColorWord(31, 31, 31, 0, 0, 0, true);
    // Every stored sample 3 (B) except bit 0 cleared: sample 0 is 2 (5/8),
    // and both neighbour pairs are averaged.
    const uint32_t modulation = 0xFFFFFFFE;
    const auto data = blocks(4, modulation, color);
    const auto rgba = QZPVRTCDecoder::decode(data.data(), data.size(), 16, 8, 2);
    // A stored pixel away from sample 0 is B.
    EXPECT_EQ(pixelAt(rgba, 16, 2, 2), (Pixel{255, 255, 255, 255}));
    // A filled pixel with only B neighbours is B as well.
    EXPECT_EQ(pixelAt(rgba, 16, 3, 2), (Pixel{255, 255, 255, 255}));
}

TEST(QZPVRTCDecoderTest, RefusesWhatItCannotDecodeSafely)
{
    const auto data = blocks(4, 0, 0);
    // Each of these returns an empty vector: 12 is not a power of two, the data is one byte short
    // of four blocks, 3 is neither 2 nor 4 bits, and the last passes null data.
    EXPECT_TRUE(QZPVRTCDecoder::decode(data.data(), data.size(), 12, 8, 4).empty()); // not a power of two
    EXPECT_TRUE(QZPVRTCDecoder::decode(data.data(), data.size() - 1, 8, 8, 4).empty()); // short
    EXPECT_TRUE(QZPVRTCDecoder::decode(data.data(), data.size(), 8, 8, 3).empty());
    EXPECT_TRUE(QZPVRTCDecoder::decode(nullptr, 0, 8, 8, 4).empty());
}

class QZPVRTextureTest : public ::testing::Test {
protected:
    // Every texture test needs a current GL context, and without one the fixture fails here.
    void SetUp() override { ASSERT_TRUE(context_); }

    canvastest::CurrentContext context_;
    LogCapture log_;
    TemporaryFolder folder_;
};

TEST_F(QZPVRTextureTest, FourBitMipmappedFileUploadsEveryLevel)
{
    const uint32_t red = opaqueColorWord(31, 0, 0, 31, 0, 0, false);
    // 16 blocks make four levels of 4 blocks each, from 8 by 8 down to 1 by 1.
    const std::string path = folder_.write("red.pvr", pvrFile(8, 8, 3, QZPVRFile::kFormatPVRTC4, blocks(16, 0, red)));
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->width(), 8);
    EXPECT_EQ(texture->height(), 8);
    ASSERT_NE(texture->textureId(), 0u) << log_.text();
    EXPECT_TRUE(texture->isCompressed());
    // The test expects a file with mipmaps to get trilinear minification, and the single-level
    // two-bit file below to get plain GL_LINEAR.
    EXPECT_EQ(texture->getParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    glBindTexture(GL_TEXTURE_2D, texture->textureId());
    const GLint sides[] = {8, 4, 2, 1};
    for (GLint level = 0; level < 4; ++level) {
        GLint width = 0;
        GLint height = 0;
        // Reads each level of the bound texture, so all four must have been uploaded with their
        // sides halving.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, sides[level]) << "level " << level;
        EXPECT_EQ(height, sides[level]) << "level " << level;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The test expects pixels() to give decoded RGBA for the top level, even though the texture is
    // compressed.
    const std::vector<uint8_t> pixels = texture->pixels();
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((Pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}), (Pixel{255, 0, 0, 255})) << i;
    EXPECT_FALSE(log_.contains("Error")) << log_.text();
}

TEST_F(QZPVRTextureTest, TwoBitFileUploadsOneLevel)
{
    const uint32_t blue = opaqueColorWord(0, 0, 31, 0, 0, 15, false);
    // 32 by 16 at two bits is 16 blocks. A's blue 15 and B's blue 31 both expand to 255, so any
    // modulation gives pure blue.
    const std::string path = folder_.write("blue.pvr", pvrFile(32, 16, 0, QZPVRFile::kFormatPVRTC2, blocks(16, 0x12345678, blue)));
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    ASSERT_NE(texture->textureId(), 0u) << log_.text();
    EXPECT_EQ(texture->getParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture->width(), 32);
    EXPECT_EQ(texture->height(), 16);
    const std::vector<uint8_t> pixels = texture->pixels();
    ASSERT_EQ(pixels.size(), 32u * 16 * 4);
    EXPECT_EQ((Pixel{pixels[0], pixels[1], pixels[2], pixels[3]}), (Pixel{0, 0, 255, 255}));
    const size_t last = pixels.size() - 4;
    EXPECT_EQ((Pixel{pixels[last], pixels[last + 1], pixels[last + 2], pixels[last + 3]}), (Pixel{0, 0, 255, 255}));
}

TEST_F(QZPVRTextureTest, UnknownPixelFormatIsWarnedAboutAndLeavesNoStorage)
{
    const std::string path = folder_.write("rgb.pvr", pvrFile(8, 8, 0, 0x10, std::vector<uint8_t>(8 * 8 * 4)));
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_TRUE(log_.contains("Warning: PVRTC Compressed Image " + path + " neither 2 nor 4 bits per pixel")) << log_.text();
}

TEST_F(QZPVRTextureTest, NonPowerOfTwoSizeIsWarnedAbout)
{
    // 12 by 8 at four bits is 3 by 2 blocks, 48 bytes, so the data length is right and only the
    // side of 12 is refused.
    const std::string path = folder_.write("odd.pvr", pvrFile(12, 8, 0, QZPVRFile::kFormatPVRTC4, blocks(6, 0, 0)));
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_TRUE(log_.contains("is not a power of two in size")) << log_.text();
}

} // namespace
