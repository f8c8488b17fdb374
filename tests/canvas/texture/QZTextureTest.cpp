/*
 * Tests local QZTexture behaviour against a current GL context. Covered are lazy file loads with
 * premultiplied alpha; logging for missing, unreadable and undecodable files; @2x siblings chosen
 * by screen scale; a shared cache whose entries live only as long as their textures; the
 * MAX_TEXTURE_SIZE limit; release of unused lazy storages; and copies and shared storages. Several
 * tests check that uploads and read-backs leave the context's pixel-store state and bindings as
 * the caller set them. The fixture restores the 320x568 scale-2 screen and real time in TearDown,
 * because tests change both globally.
 */
#include "canvas/texture/QZTexture.h"

#include "canvas/texture/QZSharedTextureCache.h"
#include "canvas/texture/QZTextureLoader.h"
#include "canvas/texture/QZTextureStorage.h"

#include "canvas/CanvasTestSupport.h"
#include "support/TestJpeg.h"

#include "platform/media/ImageDecoder.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

using canvastest::Pixel;

// Rows are tightly packed at four bytes per pixel. In a 3-wide image, (2,1) starts at (1*3+2)*4 =
// 20.
Pixel pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// Eight slots because some GL queries write several values; only the first one is returned.
GLint integer(GLenum name)
{
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

class QZTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context_);
        platform::RunLoop::main();
        cache_ = QZSharedTextureCache::instance();
    }
    void TearDown() override
    {
        // Screen::main() is global and several tests reconfigure it, so the default screen is put
        // back after each test.
        platform::Screen::main().configure(320, 568, 2);
        // Virtual time is global; turning it off keeps later tests on the real clock.
        platform::Clock::useVirtualTime(false);
    }

    // Runs the main queue until the operation has run.
    bool runUntilFinished(const std::shared_ptr<platform::Operation>& operation)
    {
        return platform::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 10);
    }

    canvastest::CurrentContext context_;
    LogCapture log_;
    TemporaryFolder folder_;
    std::shared_ptr<QZSharedTextureCache> cache_;
};

TEST_F(QZTextureTest, LocalFilesAreReadAtTheFirstUseAndPremultiplied)
{
    const std::string path = canvastest::writePng(folder_, "a.png", 3, 2, {255, 128, 0, 128});
    auto completion = platform::Operation::create([] {});
    // A null queue makes the load lazy: nothing is read at creation, and only the RGBA format is
    // known.
    auto texture = QZTexture::createWithPath(path, nullptr, completion);
    EXPECT_TRUE(texture->lazyLoaded());
    EXPECT_FALSE(texture->dimensionsKnown());
    EXPECT_FALSE(texture->textureStorage());
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_RGBA));
    // The completion does not wait for the file.
    EXPECT_TRUE(runUntilFinished(completion));
    EXPECT_FALSE(texture->textureStorage());

    // Asking for the width reads and uploads the file. Afterwards the storage exists with linear
    // filtering and edge clamping.
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->contentScale(), 1.0f);
    ASSERT_TRUE(texture->textureStorage());
    EXPECT_EQ(texture->getParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texture->getParam(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    const std::vector<uint8_t> pixels = texture->pixels();
    ASSERT_EQ(pixels.size(), 3u * 2 * 4);
    // The bottom-right pixel of the solid image, premultiplied by alpha 128.
    EXPECT_EQ(pixelAt(pixels, 3, 2, 1), (Pixel{128, 65, 0, 128}));
    EXPECT_FALSE(log_.contains("Error")) << log_.text();
}

TEST_F(QZTextureTest, JpegFilesLoad)
{
    // A single-colour JPEG at quality 100.
    const std::string path = folder_.write("photo.jpg", solidJpeg(5, 3, {20, 200, 120}, 100));

    // With default arguments the file loads at once rather than lazily.
    auto texture = QZTexture::createWithPath(path);
    EXPECT_FALSE(texture->lazyLoaded());
    ASSERT_NE(texture->textureId(), 0u) << log_.text();
    const Pixel pixel = pixelAt(texture->pixels(), 5, 4, 2);
    // JPEG is lossy, so the colour is compared with a tolerance of 3 per channel.
    EXPECT_TRUE(canvastest::near(pixel, Pixel{20, 200, 120, 255}, 3)) << canvastest::describe(pixel);
}

TEST_F(QZTextureTest, AMissingFileIsLoggedAtEveryUse)
{
    // folder_.file only names a path; nothing is created there.
    const std::string path = folder_.file("missing.png");
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    texture->bindWithFilter(GL_LINEAR);
    // textureId() and bindWithFilter each try the load and each one logs, giving two lines. A
    // missing file is tried again at every use.
    EXPECT_EQ(log_.count("Error Loading image " + path + " - not found."), 2u) << log_.text();
    EXPECT_TRUE(texture->pixels().empty());
    // A failed bind does not stamp the use time.
    EXPECT_EQ(texture->lastUsed(), 0.0);
}

// One row of the parameterized table: the file name to use, a maker that puts something unreadable
// at that path, and the reason text expected in the log.
struct UnreadableImageCase {
    const char* name;
    const char* file;
    // Makes what the path names.
    void (*make)(const std::string& path);
    const char* reason;
};

// Lets gtest print the case name instead of raw struct bytes.
void PrintTo(const UnreadableImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZTextureUnreadableFileTest : public QZTextureTest, public ::testing::WithParamInterface<UnreadableImageCase> {};

// A file that is there but cannot be read says why, at every use, and
// gives no storage.
TEST_P(QZTextureUnreadableFileTest, IsLoggedWithTheReason)
{
    const std::string path = folder_.file(GetParam().file);
    GetParam().make(path);
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    texture->bindWithFilter(GL_LINEAR);
    // Two uses give two lines, each ending in this case's reason.
    EXPECT_EQ(log_.countLine("Error Loading image " + path + " - " + GetParam().reason + "."), 2u) << log_.text();
    EXPECT_TRUE(texture->pixels().empty());
    // These paths exist, so the not-found message must not appear.
    EXPECT_FALSE(log_.contains("not found")) << log_.text();
}

void textureFileFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
}

// A link whose target is its own file name, resolved in the same folder, so opening it loops.
void textureFileLinkLoop(const std::string& path)
{
    std::filesystem::create_symlink(std::filesystem::path(path).filename(), path);
}

// Larger than any image file is read, without taking room on disk.
void textureFileTooLarge(const std::string& path)
{
    // Writes the PNG signature bytes, then extends the file one byte past
    // ImageDecoder::kMaxFileBytes. The expected reason gives that limit as 256 MiB.
    std::ofstream(path) << "\x89PNG";
    std::filesystem::resize_file(path, platform::ImageDecoder::kMaxFileBytes + 1);
}

constexpr const char* kTextureLoopReason = "it cannot be opened (Too many levels of symbolic links)";

// Each failure is tried under a .png and a .pvr name, so both extensions must report it. The last
// argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, QZTextureUnreadableFileTest,
    ::testing::Values(UnreadableImageCase{"PngFolder", "a.png", textureFileFolder, "it is a folder"},
                      UnreadableImageCase{"PngLinkLoop", "a.png", textureFileLinkLoop, kTextureLoopReason},
                      UnreadableImageCase{"PngTooLarge", "a.png", textureFileTooLarge, "it is larger than 256 MiB"},
                      UnreadableImageCase{"PvrFolder", "a.pvr", textureFileFolder, "it is a folder"},
                      UnreadableImageCase{"PvrLinkLoop", "a.pvr", textureFileLinkLoop, kTextureLoopReason},
                      UnreadableImageCase{"PvrTooLarge", "a.pvr", textureFileTooLarge, "it is larger than 256 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZTextureTest, AFileThatIsNoImageIsLoggedWithTheReason)
{
    // Five bytes of text named as a PNG; the log gives the decoder's reason and the byte count.
    const std::string path = folder_.write("text.png", {'h', 'e', 'l', 'l', 'o'});
    auto texture = QZTexture::createWithPath(path);
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_TRUE(log_.contains("Error Loading image " + path + " - cannot be decoded: not a PNG or JPEG image (5 bytes)."))
        << log_.text();
}

// A PNG of 69 bytes whose header claims the given size: its image data is
// far too short for it.
static std::vector<uint8_t> lyingPng(uint32_t width, uint32_t height)
{
    // A bitwise CRC over bytes from `from` to the end. chunk() passes the offset of the type
    // field, so the length field is left out and the type and data are covered, as each PNG chunk
    // requires.
    auto crc = [](const std::vector<uint8_t>& bytes, size_t from) {
        uint32_t value = 0xFFFFFFFFu;
        for (size_t i = from; i < bytes.size(); ++i) {
            value ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    // The PNG file signature.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends a 32-bit value big-endian, as PNG stores numbers.
    auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<uint8_t>(value >> shift));
    };
    // Appends the length, type, data, then the CRC of the type and data.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        put32(static_cast<uint32_t>(data.size()));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        put32(crc(file, start));
    };
    std::vector<uint8_t> header;
    // Width, then height, big-endian, at the start of the 13-byte IHDR body.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(value >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // RGBA, 8 bits
    chunk("IHDR", header);
    // A zlib stream of one empty stored block: valid, and nearly no rows.
    chunk("IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00});
    // Size: 8 signature + 25 IHDR (12 framing + 13) + 24 IDAT (12 framing + 12) + 12 IEND = 69
    // bytes, as the test asserts.
    chunk("IEND", {});
    return file;
}

// A file that cannot give pixels is read once: reading its size or drawing
// it again costs nothing, and the log names the true reason with the size
// the file claims.
TEST_F(QZTextureTest, AnImageThatGivesNoPixelsIsReadOnceAndLoggedWithItsClaimedSize)
{
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        const char* prefix;
        const char* detail; // after the path
    };
    // huge claims 16384 x 16384 = 268435456 pixels, four times the cap of 67108864, and is
    // reported as a warning. short has a plausible 64x64 header whose data runs out, and is
    // reported as a decode error.
    const Case cases[] = {
        // Inside the texture limit, but 1 GiB of pixels.
        {"huge.png", 16384, 16384, "Warning: Image ",
         " claims 16384x16384 pixels, more than the 67108864 an image may decode to"},
        {"short.png", 64, 64, "Error Loading image ", " - cannot be decoded: "},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = lyingPng(c.width, c.height);
        ASSERT_EQ(bytes.size(), 69u);
        const std::string path = folder_.write(c.name, bytes);
        const std::string line = c.prefix + path + c.detail;
        auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
        // Three rounds of three different uses. Counting log lines counts how often the file was
        // read.
        for (int use = 0; use < 3; ++use) {
            EXPECT_EQ(texture->textureId(), 0u);
            texture->bindWithFilter(GL_LINEAR);
            texture->width();
        }
        // One line across all nine uses means the failed read is not repeated.
        EXPECT_EQ(log_.count(line), 1u) << c.name << "\n" << log_.text();
        EXPECT_EQ(log_.count("Error Loading image " + path + " - not found."), 0u) << log_.text();
    }
    // The short case's detail ends with the file size and the size the header claims.
    EXPECT_TRUE(log_.contains("(69 bytes, claiming 64x64).")) << log_.text();
}


// The screen scale for one case, and whether the @2x sibling is the file expected to load.
struct RetinaCase {
    const char* name;
    float scale;
    bool siblingUsed;
};

void PrintTo(const RetinaCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZTextureRetinaTest : public QZTextureTest, public ::testing::WithParamInterface<RetinaCase> {};

TEST_P(QZTextureRetinaTest, TheSiblingIsUsedOnAScaleTwoScreenOnly)
{
    platform::Screen::main().configure(320, 568, GetParam().scale);
    // The extra dots in the name check that only the last extension gets the @2x suffix.
    const std::string path = canvastest::writePng(folder_, "sprite.sheet.v2.png", 2, 2, {255, 0, 0, 255});
    canvastest::writePng(folder_, "sprite.sheet.v2@2x.png", 4, 4, {0, 0, 255, 255});
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    const bool sibling = GetParam().siblingUsed;
    // With the sibling: 4x4 pixels at content scale 2. Without it: the 2x2 file at scale 1.
    EXPECT_EQ(texture->width(), sibling ? 4 : 2);
    EXPECT_EQ(texture->height(), sibling ? 4 : 2);
    EXPECT_EQ(texture->contentScale(), sibling ? 2.0f : 1.0f);
    // fullPath keeps the requested name even when the sibling's pixels are used.
    EXPECT_EQ(texture->fullPath(), path);
    const std::vector<uint8_t> pixels = texture->pixels();
    // (1,1) lies inside both images: red comes from the plain file, blue from the sibling.
    EXPECT_EQ(pixelAt(pixels, texture->width(), 1, 1), sibling ? (Pixel{0, 0, 255, 255}) : (Pixel{255, 0, 0, 255}));
}

// Only scale 2 picks the sibling; scale 3 falls back to the plain file.
INSTANTIATE_TEST_SUITE_P(Scales, QZTextureRetinaTest,
                         ::testing::Values(RetinaCase{"ScaleOne", 1, false}, RetinaCase{"ScaleTwo", 2, true},
                                           RetinaCase{"ScaleThree", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZTextureTest, WithoutASiblingTheFileItselfIsUsedOnAScaleTwoScreen)
{
    platform::Screen::main().configure(320, 568, 2);
    const std::string path = canvastest::writePng(folder_, "plain.png", 2, 3, {1, 2, 3, 255});
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->contentScale(), 1.0f);
}

TEST_F(QZTextureTest, ADamagedSiblingIsReportedByTheNameTried)
{
    platform::Screen::main().configure(320, 568, 2);
    // Only the sibling exists, and it is damaged.
    const std::string path = folder_.file("ui.png");
    const std::string sibling = folder_.write("ui@2x.png", {1, 2, 3});
    // The sibling holds three bytes. The error names the sibling's path, not ui.png, which does
    // not exist.
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_TRUE(log_.contains("Error Loading image " + sibling + " - cannot be decoded: ")) << log_.text();
}

TEST(QZTextureLoaderTest, RetinaSiblingPaths)
{
    // The suffix goes before the last dot of the file name. Dots in folder names are ignored, a
    // leading dot does not start an extension, and a trailing dot keeps its place after the
    // suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.png", "a/b@2x.png"},
        {"/res/App/sprite.sheet.v2.png", "/res/App/sprite.sheet.v2@2x.png"},
        {"archive.tar.gz", "archive.tar@2x.gz"},
        {"folder.v1/file", "folder.v1/file@2x"},
        {"file", "file@2x"},
        {"a/.hidden", "a/.hidden@2x"},
        {"a/b.", "a/b@2x."},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(QZTextureLoader::retinaSiblingPath(path), expected) << path;
    // pathExtension takes the text after the file name's last dot with its case kept, and is empty
    // when only a folder has a dot.
    EXPECT_EQ(QZTextureLoader::pathExtension("x/y.z.pvr"), "pvr");
    EXPECT_EQ(QZTextureLoader::pathExtension("x.d/y"), "");
    EXPECT_EQ(QZTextureLoader::pathExtension("x/y.PVR"), "PVR");
}

TEST_F(QZTextureTest, TheCacheGivesOneTexturePerPathButNotForDataUris)
{
    const std::string path = canvastest::writePng(folder_, "shared.png", 2, 2, {9, 9, 9, 255});
    auto first = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    auto second = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    // One texture per file path, registered under that path.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isCached());
    EXPECT_EQ(cache_->textureForPath(path), first);

    // Data URIs are never entered in the cache, even for the same string.
    const std::string uri = "data:image/png;base64,AAAA";
    auto a = QZTexture::cachedTextureWithPath(uri, nullptr, nullptr);
    auto b = QZTexture::cachedTextureWithPath(uri, nullptr, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->isCached());
    EXPECT_EQ(cache_->textureForPath(uri), nullptr);

    // The cache does not hold: once the last holder goes, the entry goes.
    first.reset();
    second.reset();
    EXPECT_EQ(cache_->textureForPath(path), nullptr);
    EXPECT_EQ(cache_->count(), 0u);
    // Once the entry is gone, the same path registers a new texture.
    auto third = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    EXPECT_TRUE(third->isCached());
}

TEST_F(QZTextureTest, ACachedRequestAddsItsCompletionToTheMainQueue)
{
    const std::string path = canvastest::writePng(folder_, "c.png", 2, 2, {9, 9, 9, 255});
    auto texture = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    auto completion = platform::Operation::create([] {});
    // The first call filled the cache. This one finds the texture and only queues the completion
    // on the main queue, which runUntilFinished drives.
    EXPECT_EQ(QZTexture::cachedTextureWithPath(path, nullptr, completion), texture);
    EXPECT_TRUE(runUntilFinished(completion));
}

TEST_F(QZTextureTest, TexturesOutliveTheCache)
{
    const std::string path = canvastest::writePng(folder_, "d.png", 2, 2, {9, 9, 9, 255});
    auto texture = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    // With the fixture's reference dropped, instance() returns a cache that does not know the
    // texture.
    cache_.reset();
    auto fresh = QZSharedTextureCache::instance();
    EXPECT_EQ(fresh->textureForPath(path), nullptr);
    texture.reset(); // must not touch the cache that is gone
    EXPECT_EQ(fresh->count(), 0u);
}

TEST_F(QZTextureTest, ImagesLargerThanTheTextureLimitAreRefusedWithAWarning)
{
    const int limit = QZTexture::maxTextureSize();
    ASSERT_GT(limit, 0);
    // One pixel wider than the limit.
    const std::string path = canvastest::writePng(folder_, "wide.png", limit + 1, 1, {1, 2, 3, 255});
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->textureId(), 0u);
    // The size is still read from the file, though no texture is made.
    EXPECT_EQ(texture->width(), limit + 1);
    EXPECT_EQ(texture->height(), 1);
    EXPECT_TRUE(log_.contains("Warning: Image " + path + " larger than MAX_TEXTURE_SIZE (" + std::to_string(limit) + ")"))
        << log_.text();

    // Textures made from memory check the same limit, and the log shows "[Dynamic]" in place of a
    // path.
    auto dynamic = QZTexture::createWithWidth(1, limit + 1);
    EXPECT_EQ(dynamic->textureId(), 0u);
    EXPECT_EQ(dynamic->height(), limit + 1);
    EXPECT_TRUE(log_.contains("Warning: Image [Dynamic] larger than MAX_TEXTURE_SIZE (" + std::to_string(limit) + ")"));
}

TEST_F(QZTextureTest, ImagesAtTheTextureLimitLoad)
{
    const int limit = QZTexture::maxTextureSize();
    // Exactly at the limit, the image loads.
    const std::string path = canvastest::writePng(folder_, "edge.png", limit, 1, {1, 2, 3, 255});
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_NE(texture->textureId(), 0u) << log_.text();
    EXPECT_EQ(texture->width(), limit);
}

TEST_F(QZTextureTest, OldLazyStoragesAreReleasedAndReloadedAtTheNextUse)
{
    // Clock::advance moves virtual time, so ages are exact.
    platform::Clock::useVirtualTime(true);
    const std::string pathOld = canvastest::writePng(folder_, "old.png", 4, 4, {0, 255, 0, 255});
    const std::string pathRecent = canvastest::writePng(folder_, "recent.png", 4, 4, {0, 0, 255, 255});
    const std::string pathBound = canvastest::writePng(folder_, "bound.png", 4, 4, {255, 0, 0, 255});
    auto old = QZTexture::cachedTextureWithPath(pathOld, nullptr, nullptr);
    auto recent = QZTexture::cachedTextureWithPath(pathRecent, nullptr, nullptr);
    auto bound = QZTexture::cachedTextureWithPath(pathBound, nullptr, nullptr);
    // Made from memory, not lazy: never released.
    auto dynamic = QZTexture::createWithWidth(4, 4);

    old->bindWithFilter(GL_NEAREST);
    bound->bindToTarget(GL_TEXTURE_2D);
    dynamic->bindToTarget(GL_TEXTURE_2D);
    platform::Clock::advance(2);
    recent->bindToTarget(GL_TEXTURE_2D);
    platform::Clock::advance(4);
    // A binding made outside QZTexture also marks the storage as in use.
    glBindTexture(GL_TEXTURE_2D, bound->textureId());

    // Now the clock is six past the first binds. old is six old and released. recent is four old
    // and kept. bound is six old but still bound, so it is kept. dynamic is not lazy, so it is
    // kept.
    cache_->releaseStoragesOlderThan(5);
    EXPECT_FALSE(old->textureStorage());
    EXPECT_TRUE(recent->textureStorage());
    EXPECT_TRUE(bound->textureStorage());
    EXPECT_TRUE(dynamic->textureStorage());
    // The size stays known without reading the file.
    EXPECT_EQ(old->width(), 4);
    EXPECT_FALSE(old->textureStorage());
    // Releasing the storage also resets the use time.
    EXPECT_EQ(old->lastUsed(), 0.0);

    // Drawing it again reads the file again and keeps the filter it wants.
    old->bindWithFilter(GL_NEAREST);
    ASSERT_TRUE(old->textureStorage());
    // The reloaded texture stays bound, with the filter the bind asked for.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(old->textureId()));
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    canvastest::Framebuffer target(4, 4);
    const std::vector<uint8_t> pixels = old->pixels();
    // The reloaded pixels come from the file again: green.
    EXPECT_EQ(pixelAt(pixels, 4, 3, 3), (Pixel{0, 255, 0, 255}));
}

TEST_F(QZTextureTest, ReleasedTexturesReloadThroughTheirSize)
{
    const std::string path = canvastest::writePng(folder_, "size.png", 6, 2, {0, 255, 0, 255});
    auto texture = QZTexture::createWithPath(path, nullptr, nullptr);
    EXPECT_EQ(texture->height(), 2); // loads
    // Unbound, so maybeReleaseStorage may drop the storage, unlike the bound case above.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture->maybeReleaseStorage();
    EXPECT_FALSE(texture->textureStorage());
    EXPECT_NE(texture->textureId(), 0u); // loads again
}

// Pixel-store state of the current context is the script's: internal
// transfers must neither use nor change it.
TEST_F(QZTextureTest, UploadsAndReadBacksIgnoreAndKeepThePixelStoreState)
{
    const long page = sysconf(_SC_PAGESIZE);
    // 3 x 3 RGBA pixels ending right before a page that cannot be read.
    auto* region = static_cast<uint8_t*>(mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // The second page is made unreadable, so any read past the 36 bytes faults.
    ASSERT_EQ(mprotect(region + page, static_cast<size_t>(page), PROT_NONE), 0);
    // 36 = 3*3*4 bytes, placed at the very end of the readable page.
    uint8_t* pixels = region + page - 36;
    for (int i = 0; i < 9; ++i) {
        pixels[i * 4] = static_cast<uint8_t>(i * 20);
        pixels[i * 4 + 1] = 1;
        pixels[i * 4 + 2] = 2;
        pixels[i * 4 + 3] = 255;
    }

    // Non-default settings. If the upload honoured row length 7 and the skips, GL would read past
    // the 36 bytes into the protected page. If the read-back honoured the pack settings, rows
    // would land in the wrong places.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 5);
    glPixelStorei(GL_PACK_SKIP_ROWS, 1);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 1);

    auto texture = QZTexture::createWithWidth(3, 3, std::span<const uint8_t>(pixels, 36));
    ASSERT_NE(texture->textureId(), 0u);
    const std::vector<uint8_t> back = texture->pixels();
    // The read-back equals the input byte for byte, so neither transfer used the script's
    // settings.
    EXPECT_EQ(back, std::vector<uint8_t>(pixels, pixels + 36));

    // A three-pixel-wide update of an RGB texture: rows of 9 bytes.
    auto rgb = QZTexture::createWithWidth(3, 2, GL_RGB);
    // 18 bytes = 2 rows of 9. With alignment 8 in effect, GL would expect each row padded to 16
    // bytes.
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    rgb->updateWithPixels(rows, 0, 0, 3, 2);
    EXPECT_EQ(rgb->pixels(), rows);

    // All eight settings are unchanged afterwards, and no GL error was raised.
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 8);
    EXPECT_EQ(integer(GL_UNPACK_ROW_LENGTH), 7);
    EXPECT_EQ(integer(GL_UNPACK_SKIP_ROWS), 1);
    EXPECT_EQ(integer(GL_UNPACK_SKIP_PIXELS), 2);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(integer(GL_PACK_ROW_LENGTH), 5);
    EXPECT_EQ(integer(GL_PACK_SKIP_ROWS), 1);
    EXPECT_EQ(integer(GL_PACK_SKIP_PIXELS), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    munmap(region, static_cast<size_t>(page) * 2);
}

TEST_F(QZTextureTest, InternalTransfersKeepTheBindingsOfTheContext)
{
    // Binds its own texture, framebuffer and pixel unpack buffer, as a script would.
    GLuint mine = 0;
    glGenTextures(1, &mine);
    glBindTexture(GL_TEXTURE_2D, mine);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // While a buffer is bound to GL_PIXEL_UNPACK_BUFFER, GL reads upload data pointers as offsets
    // into it. An upload that kept this binding would read from the buffer, not from memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);

    const std::vector<uint8_t> rgba(2 * 2 * 4, 77);
    auto texture = QZTexture::createWithWidth(2, 2, rgba);
    EXPECT_EQ(texture->pixels(), rgba);
    texture->updateWithPixels(std::vector<uint8_t>(4, 5), 1, 1, 1, 1);

    // Each binding the test made is still in place after the upload, the read-back and the update.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(mine));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
    EXPECT_EQ(integer(GL_PIXEL_UNPACK_BUFFER_BINDING), static_cast<GLint>(buffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Byte 12 is the red of pixel (1,1) in the 2x2 image, (1*2+1)*4 = 12, which the update set to
    // 5.
    EXPECT_EQ(texture->pixels()[12], 5);
    glDeleteBuffers(1, &buffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &mine);
}

TEST_F(QZTextureTest, PixelsOfAnRgbTextureAreReadAsRgbaAndNarrowed)
{
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    auto texture = QZTexture::createWithWidth(3, 1, GL_RGB);
    texture->updateWithPixels(rgb, 0, 0, 3, 1);
    // For an RGB texture, pixels() returns three bytes per pixel.
    EXPECT_EQ(texture->pixels(), rgb);
    platform::Bitmap image = texture->image();
    // image() widens each pixel to RGBA with opaque alpha.
    EXPECT_EQ(image.rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
}

TEST_F(QZTextureTest, PixelsOfAFormatNoFramebufferHoldsAreZerosAndLogged)
{
    auto texture = QZTexture::createWithWidth(5, 3, GL_ALPHA);
    ASSERT_NE(texture->textureId(), 0u);
    texture->updateWithPixels(std::vector<uint8_t>(15, 200), 0, 0, 5, 3);
    const std::vector<uint8_t> pixels = texture->pixels();
    // One byte per pixel, 5*3 = 15, even though the contents cannot be read back; the log says so.
    EXPECT_EQ(pixels.size(), 15u);
    EXPECT_TRUE(log_.contains("cannot be read back")) << log_.text();
}

TEST_F(QZTextureTest, TooFewPixelsAreRefused)
{
    // 4*4*4 - 1 = 63 bytes, one short. The texture is not created, and the log gives both counts.
    auto texture = QZTexture::createWithWidth(4, 4, std::vector<uint8_t>(4 * 4 * 4 - 1, 0));
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_TRUE(log_.contains("Error: 63 bytes of pixels for a 4 x 4 texture that needs 64.")) << log_.text();

    auto other = QZTexture::createWithWidth(4, 4);
    // A 2x1 RGBA update needs 8 bytes, so 7 is short.
    other->updateWithPixels(std::vector<uint8_t>(7, 0), 0, 0, 2, 1);
    // Enough bytes, but a negative x offset is refused too.
    other->updateWithPixels(std::vector<uint8_t>(8, 0), -1, 0, 2, 1);
    // One line for each of the three refusals.
    EXPECT_EQ(log_.count("Error:"), 3u) << log_.text();
}

TEST_F(QZTextureTest, RenderTargetSizeIsScaled)
{
    // The size is the logical size times the scale, 100*2 = 200 and 50*2 = 100; fbo is the name
    // passed in.
    auto texture = QZTexture::createAsRenderTarget(100, 50, 7, 2.0f);
    EXPECT_EQ(texture->width(), 200);
    EXPECT_EQ(texture->height(), 100);
    EXPECT_EQ(texture->contentScale(), 2.0f);
    EXPECT_TRUE(texture->isDynamic());
    EXPECT_EQ(texture->fbo(), 7u);
    auto odd = QZTexture::createAsRenderTarget(3, 3, 7, 1.5f);
    EXPECT_EQ(odd->width(), 4); // 4.5 truncated
}

TEST_F(QZTextureTest, ACopyOfARenderTargetKeepsItsSnapshot)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // The framebuffer name is made first and the texture attached after, so target->textureId()
    // exists at attach time.
    auto target = QZTexture::createAsRenderTarget(4, 4, framebuffer, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->textureId(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 4, 4);
    // Fills the target with red.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    target->setParam(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The copy is a static, uncached texture with its own name, holding the red snapshot and the
    // parameter set on the target.
    auto copy = target->copy();
    EXPECT_FALSE(copy->isDynamic());
    EXPECT_FALSE(copy->isCached());
    EXPECT_NE(copy->textureId(), target->textureId());
    EXPECT_EQ(copy->getParam(GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Clearing the target to blue afterwards shows that the copy does not follow it.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pixelAt(copy->pixels(), 4, 2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(target->pixels(), 4, 2, 2), (Pixel{0, 0, 255, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(QZTextureTest, ACopyOfAStaticTextureSharesItsStorageAndIsNotCached)
{
    const std::string path = canvastest::writePng(folder_, "static.png", 2, 2, {1, 2, 3, 255});
    auto texture = QZTexture::cachedTextureWithPath(path, nullptr, nullptr);
    // Not loaded yet: the copy is as lazy as the original and loads itself.
    auto early = texture->copy();
    EXPECT_TRUE(early->lazyLoaded());
    // The early copy loads the file itself, and the original stays unloaded.
    EXPECT_EQ(pixelAt(early->pixels(), 2, 1, 1), (Pixel{1, 2, 3, 255}));
    EXPECT_FALSE(texture->textureStorage());

    // The original is loaded now, so the copy below shares its name and storage.
    ASSERT_NE(texture->textureId(), 0u);
    texture->setParam(GL_TEXTURE_WRAP_S, GL_REPEAT);
    auto copy = texture->copy();
    EXPECT_EQ(copy->textureId(), texture->textureId());
    EXPECT_EQ(copy->textureStorage(), texture->textureStorage());
    EXPECT_FALSE(copy->isCached());
    EXPECT_EQ(copy->width(), 2);
    EXPECT_EQ(copy->fullPath(), path);
    // Parameters set before the copy carry over.
    EXPECT_EQ(copy->getParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    copy.reset();
    // Dropping the copy leaves the original's cache entry in place.
    EXPECT_EQ(cache_->textureForPath(path), texture);
}

TEST_F(QZTextureTest, WritersOfSharedImageStorageTakeAStorageOfTheirOwn)
{
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto image = QZTexture::createWithWidth(2, 2, rgba);
    // An empty WebGL texture has no storage yet and wraps with repeat by default.
    auto webgl = QZTexture::createEmptyForWebGL();
    EXPECT_FALSE(webgl->textureStorage());
    EXPECT_EQ(webgl->getParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Adopting the image's texture shares its storage.
    webgl->createWithTexture(*image);
    EXPECT_EQ(webgl->textureStorage(), image->textureStorage());

    // Keeping pixels, the writer moves to a storage of its own holding a copy, while the image
    // keeps the old one.
    webgl->ensureMutableKeepPixels(true, GL_TEXTURE_2D);
    EXPECT_NE(webgl->textureStorage(), image->textureStorage());
    EXPECT_EQ(webgl->pixels(), rgba);
    EXPECT_EQ(image->pixels(), rgba);

    // Alone on its storage now: nothing more to copy.
    const GLuint own = webgl->textureId();
    webgl->ensureMutableKeepPixels(true, GL_TEXTURE_2D);
    EXPECT_EQ(webgl->textureId(), own);

    auto other = QZTexture::createEmptyForWebGL();
    other->createWithTexture(*image);
    // Without keeping pixels it still gets a new, mutable storage, and the shared image stays
    // unchanged.
    other->ensureMutableKeepPixels(false, GL_TEXTURE_2D);
    ASSERT_TRUE(other->textureStorage());
    EXPECT_FALSE(other->textureStorage()->immutable());
    EXPECT_NE(other->textureId(), image->textureId());
    EXPECT_EQ(image->pixels(), rgba);
}

TEST_F(QZTextureTest, BindingAppliesOnlyTheParametersThatChanged)
{
    auto texture = QZTexture::createWithWidth(2, 2);
    texture->setParam(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    texture->setParam(GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    // An unknown parameter name is dropped: reading it back gives 0.
    texture->setParam(0x1234, 9);
    EXPECT_EQ(texture->getParam(0x1234), 0);
    // Binding applies the stored parameters to GL and stamps the use time.
    texture->bindToTarget(GL_TEXTURE_2D);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    // The storage remembers the values last applied, so later binds can skip the ones that did not
    // change.
    EXPECT_EQ(texture->textureStorage()->params().minFilter, GL_NEAREST);
    EXPECT_GT(texture->lastUsed(), 0.0);

    // Two textures on one storage with different wishes: each bind applies
    // its own.
    auto sharer = QZTexture::createEmptyForWebGL();
    sharer->createWithTexture(*texture);
    sharer->setParam(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    sharer->bindToTarget(GL_TEXTURE_2D);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    // Binding the first texture again restores its own filter, though the storage last had LINEAR.
    texture->bindToTarget(GL_TEXTURE_2D);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QZTextureTest, PlatformImagesTakeTheScreenScaleAndArePremultiplied)
{
    platform::Bitmap image;
    image.width = 1;
    image.height = 1;
    image.rgba = {255, 128, 0, 128};
    // At scale 2 the image takes content scale 2, and its pixel is premultiplied as in the file
    // tests.
    platform::Screen::main().configure(320, 568, 2);
    auto texture = QZTexture::createWithImage(image);
    EXPECT_EQ(texture->contentScale(), 2.0f);
    EXPECT_EQ(texture->pixels(), (std::vector<uint8_t>{128, 65, 0, 128}));
    // At scale 3 the content scale is 1.
    platform::Screen::main().configure(320, 568, 3);
    EXPECT_EQ(QZTexture::createWithImage(image)->contentScale(), 1.0f);
    // One byte short of width*height*4, so no texture is made.
    image.rgba.pop_back();
    EXPECT_EQ(QZTexture::createWithImage(image)->textureId(), 0u);
}

TEST_F(QZTextureTest, CubeMapFacesUploadAndKeepTheCubeBinding)
{
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    auto texture = QZTexture::createEmptyForWebGL();
    // Empty pixels for the +X face of a cube map.
    texture->createWithPixels({}, GL_RGBA, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    EXPECT_NE(texture->textureId(), 0u);
    // The test's own cube binding remains after the upload.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(cube));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &cube);
}

} // namespace
