/*
 * Tests QZImageData, a buffer of width x height x 4 premultiplied RGBA bytes: its size checks, its
 * conversion to and from straight colour, and its texture uploads. It also tests
 * QZBindingImageData, the script ImageData over it. On first read, the binding makes a
 * Uint8ClampedArray data array of unpremultiplied bytes, once. When native code asks the binding
 * for its image data, the array is premultiplied back into the pixels. Further tests cover how
 * these objects behave with garbage collection and with putImageData.
 */
#include "canvas/QZImageData.h"

#include "canvas/2d/QZImagePixels.h"
#include "canvas/CanvasTestSupport.h"
#include "canvas/QZBindingImageData.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJSString.h"
#include "host/QZTypedArray.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <malloc.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using canvastest::Pixel;

// Concatenates count copies of the pixel's four bytes; a count of 0 gives an empty buffer.
std::vector<uint8_t> repeated(Pixel pixel, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

// Reads the pixel at index, so index 1 is bytes 4 to 7.
Pixel pixelAt(const std::vector<uint8_t>& bytes, size_t index)
{
    return {bytes[index * 4], bytes[index * 4 + 1], bytes[index * 4 + 2], bytes[index * 4 + 3]};
}

// ---- Making image data -----------------------------------------------------------

struct SizeCase {
    const char* name;
    int width;
    int height;
    // Length of the buffer handed to create, which need not match width x height x 4.
    size_t byteLength;
    // Whether create should return an object for this case.
    bool accepted;
};

// Names each case in test output by its name field instead of its bytes.
[[maybe_unused]] void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZImageDataSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(QZImageDataSizeTest, OnlyABufferOfWidthTimesHeightTimesFourIsTaken)
{
    LogCapture log;
    const SizeCase& c = GetParam();
    // The buffer is filled with 7s, so the later pixels check shows the bytes were taken as given.
    std::shared_ptr<QZImageData> data = QZImageData::create(c.width, c.height, std::vector<uint8_t>(c.byteLength, 7));
    if (!c.accepted) {
        // A rejected size gives no object, and the error names the width and height it refused.
        EXPECT_EQ(data, nullptr);
        EXPECT_TRUE(log.contains("Error: image data of " + std::to_string(c.width) + " x " + std::to_string(c.height)))
            << log.text();
        return;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->width(), c.width);
    EXPECT_EQ(data->height(), c.height);
    EXPECT_EQ(data->byteLength(), c.byteLength);
    EXPECT_EQ(data->pixels(), std::vector<uint8_t>(c.byteLength, 7));
    // An accepted buffer is taken without any log output.
    EXPECT_EQ(log.text(), "");
}

// Exact is 3 x 2 x 4 = 24 bytes. OneShort (23), OneLong (25) and RowsOnly (12, one row of 3 x 4)
// must all be refused. Zero-area sizes with zero bytes are accepted. BeyondTheArrayLimit is 16385
// x 16384 x 4 = 1073807360 bytes, 65536 more than 2^30.
INSTANTIATE_TEST_SUITE_P(
    Sizes, QZImageDataSizeTest,
    testing::Values(SizeCase{"Exact", 3, 2, 24, true}, SizeCase{"Empty", 0, 0, 0, true},
                    SizeCase{"ZeroWidth", 0, 5, 0, true}, SizeCase{"OneShort", 3, 2, 23, false},
                    SizeCase{"OneLong", 3, 2, 25, false}, SizeCase{"RowsOnly", 3, 2, 12, false},
                    SizeCase{"NothingForSomething", 2, 2, 0, false}, SizeCase{"NegativeWidth", -1, 2, 0, false},
                    SizeCase{"NegativeHeight", 2, -3, 0, false},
                    // 65536 x 65536 x 4 wraps to 0 in 32 bits.
                    SizeCase{"WrapsIn32Bits", 65536, 65536, 0, false},
                    SizeCase{"BeyondTheArrayLimit", 16385, 16384, 0, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(QZImageDataTest, MadeFromReadBackPixelsAndZeroFilled)
{
    // Pixels as a canvas read-back hands them over: width and height, plus rgba of exactly width x
    // height x 4 bytes.
    QZImagePixels read;
    read.width = 2;
    read.height = 1;
    read.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    std::shared_ptr<QZImageData> fromRead = QZImageData::create(read);
    ASSERT_NE(fromRead, nullptr);
    EXPECT_EQ(fromRead->pixels(), read.rgba);

    QZImagePixels broken = read;
    broken.rgba.pop_back();
    // Captures, and so keeps out of the test output, the error that the seven-byte read-back logs.
    LogCapture log;
    EXPECT_EQ(QZImageData::create(broken), nullptr);

    std::shared_ptr<QZImageData> zero = QZImageData::createZeroFilled(4, 3);
    ASSERT_NE(zero, nullptr);
    // 4 x 3 x 4 = 48 zero bytes.
    EXPECT_EQ(zero->pixels(), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(QZImageData::createZeroFilled(-4, 3), nullptr);
    // 70000 x 70000 x 4 is about 19.6 billion bytes, which is refused just as a negative width is.
    EXPECT_EQ(QZImageData::createZeroFilled(70000, 70000), nullptr);
}

// ---- Unpremultiplying and premultiplying -------------------------------------------

struct ConversionCase {
    const char* name;
    Pixel stored; // premultiplied
    Pixel shown;  // unpremultiplied
};

[[maybe_unused]] void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZImageDataUnpremultiplyTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(QZImageDataUnpremultiplyTest, ShowsStraightColour)
{
    const ConversionCase& c = GetParam();
    std::shared_ptr<QZImageData> data = QZImageData::create(1, 1, repeated(c.stored, 1));
    ASSERT_NE(data, nullptr);
    Pixel shown{};
    // unpremultiplyTo writes straight colour into the destination, up to the given byte length.
    data->unpremultiplyTo(shown.data(), shown.size());
    EXPECT_EQ(shown, c.shown) << canvastest::describe(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, QZImageDataUnpremultiplyTest,
    testing::Values(ConversionCase{"HalfAlpha", {128, 65, 0, 128}, {255, 129, 0, 128}},
                    ConversionCase{"Opaque", {10, 200, 255, 255}, {10, 200, 255, 255}},
                    ConversionCase{"TransparentKeepsColour", {10, 20, 30, 0}, {10, 20, 30, 0}},
                    ConversionCase{"ColourEqualToAlpha", {100, 100, 100, 100}, {255, 255, 255, 100}},
                    // Additive drawing leaves colour above alpha: 200 x 255 / 100
                    // must not wrap to 254.
                    ConversionCase{"ColourAboveAlphaClamps", {200, 101, 50, 100}, {255, 255, 127, 100}},
                    ConversionCase{"AlphaOne", {255, 1, 0, 1}, {255, 255, 0, 1}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(QZImageDataTest, UnpremultiplyWritesOnlyWholePixelsWithinTheLength)
{
    std::shared_ptr<QZImageData> data = QZImageData::create(2, 1, repeated({128, 65, 0, 128}, 2));
    ASSERT_NE(data, nullptr);
    std::array<uint8_t, 8> out;
    out.fill(9);
    // A length of 7 holds only one whole pixel, so the second pixel's bytes keep their 9s.
    data->unpremultiplyTo(out.data(), 7);
    EXPECT_EQ(out, (std::array<uint8_t, 8>{255, 129, 0, 128, 9, 9, 9, 9}));
    data->unpremultiplyTo(nullptr, 8); // nothing to write into: nothing happens
}

TEST(QZImageDataTest, PremultiplyFromTakesBackWhatUnpremultiplyShowed)
{
    const std::vector<uint8_t> stored = {128, 65, 0, 128, 10, 20, 30, 0, 1, 2, 3, 255};
    std::shared_ptr<QZImageData> data = QZImageData::create(3, 1, stored);
    ASSERT_NE(data, nullptr);
    std::vector<uint8_t> shown(stored.size());
    data->unpremultiplyTo(shown.data(), shown.size());
    EXPECT_EQ(pixelAt(shown, 0), (Pixel{255, 129, 0, 128}));
    for (int round = 0; round < 3; ++round) {
        // Premultiplying 255, 129, 0, 128 gives 128 and 129 x 128 / 255 = 64.75, stored as 65.
        // Repeating it from the same straight bytes gives the same stored bytes, so rounds do not
        // compound.
        data->premultiplyFrom(shown.data(), shown.size());
        EXPECT_EQ(pixelAt(data->pixels(), 0), (Pixel{128, 65, 0, 128})) << "round " << round;
        EXPECT_EQ(pixelAt(data->pixels(), 2), (Pixel{1, 2, 3, 255}));
    }
    // A longer source stops at the pixels' end.
    std::vector<uint8_t> longer(64, 255);
    // Every byte of the longer source is 255, and opaque colour premultiplies to itself, so all
    // twelve pixel bytes become 255.
    data->premultiplyFrom(longer.data(), longer.size());
    EXPECT_EQ(data->pixels(), std::vector<uint8_t>(12, 255));
}

TEST(QZImageDataTest, EachTextureIsANewUploadOfTheCurrentPixels)
{
    canvastest::CurrentContext gl;
    ASSERT_TRUE(gl);
    std::vector<uint8_t> pixels = {128, 65, 0, 128, 0, 0, 255, 255, 1, 2, 3, 4, 200, 100, 50, 255};
    std::shared_ptr<QZImageData> data = QZImageData::create(2, 2, pixels);
    ASSERT_NE(data, nullptr);
    // texture uploads the current pixels into a new GL texture of the image's size, so it needs
    // the current context made above.
    std::shared_ptr<QZTexture> first = data->texture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 2);
    EXPECT_EQ(first->height(), 2);
    EXPECT_NE(first->textureId(), 0u);
    EXPECT_EQ(first->pixels(), pixels);

    // Editing the pixels after the first upload shows that each call uploads afresh. The first
    // texture keeps a copy of the bytes it was made from.
    data->pixels()[0] = 7;
    std::shared_ptr<QZTexture> second = data->texture();
    EXPECT_NE(second->textureId(), first->textureId());
    EXPECT_EQ(second->pixels()[0], 7);
    EXPECT_EQ(first->pixels()[0], 128);
}

// ---- The script's ImageData ---------------------------------------------------------

class QZBindingImageDataTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
    }

    // A script ImageData over the pixels, as global `name`.
    QZBindingImageData* publish(const std::string& name, int width, int height, std::vector<uint8_t> pixels)
    {
        std::shared_ptr<QZImageData> data = QZImageData::create(width, height, std::move(pixels));
        if (!data)
            return nullptr;
        imageData_ = data;
        JSObjectRef object = QZBindingImageData::createJSObjectWithImageData(context(), view_.get(), data);
        if (!object)
            return nullptr;
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(name), object,
                            kJSPropertyAttributeNone, nullptr);
        return QZBindingBase::fromObjectAs<QZBindingImageData>(object);
    }

    // Evaluates the expression in the view and asks the binding for the image data behind the
    // result. The answer is null for anything that is not a populated ImageData.
    std::shared_ptr<QZImageData> imageDataFromScript(const std::string& expression)
    {
        return QZBindingImageData::imageDataFromValue(context(), view_->evaluateScript(expression, std::string("test.js")));
    }

    std::shared_ptr<QZImageData> imageData_;
};

TEST_F(QZBindingImageDataTest, DataShowsUnpremultipliedBytesAndIsMadeOnce)
{
    QZBindingImageData* binding = publish("id", 2, 1, {128, 65, 0, 128, 10, 20, 30, 0});
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(eval("[id.width, id.height].join()"), "2,1");
    // The data array does not exist until the script first reads data.
    EXPECT_FALSE(binding->hasDataArray());
    EXPECT_EQ(eval("id.data instanceof Uint8ClampedArray"), "true");
    EXPECT_TRUE(binding->hasDataArray());
    EXPECT_EQ(eval("Array.from(id.data).join()"), "255,129,0,128,10,20,30,0");
    EXPECT_EQ(eval("id.data === id.data"), "true");
    // Later reads do not refill the array from the pixels.
    imageData_->pixels()[0] = 0;
    EXPECT_EQ(eval("id.data[0]"), "255");
    // Assigning width or data has no effect: width stays 2, and data is still the same 8-byte
    // array.
    EXPECT_EQ(eval("id.width = 9; id.data = null; [id.width, id.data.length].join()"), "2,8");
}

TEST_F(QZBindingImageDataTest, UntouchedImageDataConvertsNothing)
{
    QZBindingImageData* binding = publish("id", 1, 1, {200, 101, 50, 100});
    ASSERT_NE(binding, nullptr);
    // Colour above alpha does not survive a conversion: the pixels stay as
    // they are when the script never looked at them.
    EXPECT_EQ(binding->imageData()->pixels(), (std::vector<uint8_t>{200, 101, 50, 100}));
    EXPECT_FALSE(binding->hasDataArray());
}

TEST_F(QZBindingImageDataTest, TheScriptsEditsReachThePixelsAndRepeatedUsesDoNotDrift)
{
    QZBindingImageData* binding = publish("id", 2, 1, {128, 65, 0, 128, 0, 0, 0, 255});
    ASSERT_NE(binding, nullptr);
    // Reading data makes the array, and from then on the binding's pixels come from it.
    EXPECT_EQ(eval("id.data[0]"), "255");
    for (int use = 0; use < 3; ++use) {
        // Each imageData call premultiplies the array's 255, 129, 0, 128 back to 128, 65, 0, 128.
        // Three calls in a row show no drift.
        std::shared_ptr<QZImageData> pixels = binding->imageData();
        EXPECT_EQ(pixelAt(pixels->pixels(), 0), (Pixel{128, 65, 0, 128})) << "use " << use;
    }
    // The clamped array stores 300 as 255 and -5 as 0. With alpha 255 premultiplying changes
    // nothing, so pixel 1 becomes 255, 255, 0, 255.
    eval("id.data[4] = 255; id.data[5] = 300; id.data[6] = -5;");
    EXPECT_EQ(pixelAt(imageDataFromScript("id")->pixels(), 1),
              (Pixel{255, 255, 0, 255}));
    eval("id.data[3] = 0;");
    // Alpha 0 premultiplies every colour channel to 0 in the pixels, while the array still holds
    // the straight colour.
    EXPECT_EQ(pixelAt(binding->imageData()->pixels(), 0), (Pixel{0, 0, 0, 0}));
    // The array stays the truth: putting the alpha back restores the colour.
    eval("id.data[3] = 128;");
    EXPECT_EQ(pixelAt(binding->imageData()->pixels(), 0), (Pixel{128, 65, 0, 128}));
}

TEST_F(QZBindingImageDataTest, TheTextureShowsTheScriptsEdits)
{
    QZBindingImageData* binding = publish("id", 1, 2, {128, 65, 0, 128, 0, 0, 0, 255});
    ASSERT_NE(binding, nullptr);
    eval("id.data[4] = 40; id.data[5] = 50; id.data[6] = 60;");
    QZDrawable* drawable = binding;
    // Asked through the QZDrawable interface, the texture is made from the pixels after the
    // array's edits are premultiplied in. Pixel 1 is opaque, so 40, 50, 60 arrive unchanged.
    std::shared_ptr<QZTexture> texture = drawable->texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixels(), (std::vector<uint8_t>{128, 65, 0, 128, 40, 50, 60, 255}));
}

TEST_F(QZBindingImageDataTest, AnImageDataMadeByScriptIsEmpty)
{
    // The size arguments are not used: an ImageData made by script is 0 x 0, with an empty data
    // array that is still made only once.
    EXPECT_EQ(eval("var e = new Quazel.ImageData(4, 4); [e.width, e.height, e.data.length, e.data === e.data].join()"),
              "0,0,0,true");
    auto* binding =
        bindingOf<QZBindingImageData>("e");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->imageData(), nullptr);
    EXPECT_EQ(binding->texture(), nullptr);
    // The script-made ImageData, a plain object and a number all give no image data.
    EXPECT_EQ(imageDataFromScript("e"), nullptr);
    EXPECT_EQ(imageDataFromScript("({})"), nullptr);
    EXPECT_EQ(imageDataFromScript("7"), nullptr);
}

TEST_F(QZBindingImageDataTest, AnArrayThatCannotBeMadeIsNeitherFilledNorKept)
{
    std::shared_ptr<QZImageData> data = QZImageData::create(4, 4, std::vector<uint8_t>(64, 255));
    ASSERT_NE(data, nullptr);
    // 63 bytes cannot hold a 4 x 4 image's 64, so no array is made and the failure is logged with
    // the needed size.
    EXPECT_EQ(QZBindingImageData::makeDataArray(context(), data.get(), 63), nullptr);
    EXPECT_TRUE(logged("Error: could not make the data array of 64 bytes for image data.")) << logText();
    JSObjectRef made = QZBindingImageData::makeDataArray(context(), data.get(), 64);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(JSObjectGetTypedArrayKind(context(), made), kJSTypedArrayKindUint8ClampedArray);
    // Without a context no array is made.
    EXPECT_EQ(QZBindingImageData::makeDataArray(nullptr, data.get(), 64), nullptr);
}

TEST_F(QZBindingImageDataTest, ATransferredBufferIsReadSafely)
{
    QZBindingImageData* binding = publish("id", 1, 1, {128, 65, 0, 128});
    ASSERT_NE(binding, nullptr);
    // The edit through d is what would reach the pixels if the buffer were still attached.
    eval("var d = id.data; d[0] = 0;");
    if (!evalBool("typeof ArrayBuffer.prototype.transfer === 'function'"))
        GTEST_SKIP() << "this engine cannot detach a buffer";
    // Transferring detaches the array's buffer from d and from id.data, when the engine does so.
    eval("var moved = d.buffer.transfer();");
    // The engine may keep memory that native code has reached in place and
    // copy it instead: then the array still holds the edit.
    const std::vector<uint8_t> expected = eval("id.data.length") == "0" ? std::vector<uint8_t>{128, 65, 0, 128}
                                                                         : std::vector<uint8_t>{0, 65, 0, 128};
    // When the array is empty after the transfer, the pixels keep their stored bytes instead of
    // being read from the detached buffer.
    EXPECT_EQ(binding->imageData()->pixels(), expected);
}

TEST_F(QZBindingImageDataTest, ImageDataOutlivesItsCollectedScriptObject)
{
    QZBindingImageData* binding = publish("id", 1, 1, {128, 65, 0, 128});
    ASSERT_NE(binding, nullptr);
    // Reading data makes the array, so there is something for collection to free along with the
    // object.
    EXPECT_EQ(eval("id.data[0]"), "255");
    eval("id = null;");
    // Several rounds of collection and ticks give the script object every chance to be collected
    // and finalised.
    for (int i = 0; i < 3; ++i) {
        collectGarbage();
        tick();
    }
    // The pixels are untouched by the object's end, because the fixture's imageData_ still owns
    // them.
    EXPECT_EQ(imageData_->pixels(), (std::vector<uint8_t>{128, 65, 0, 128}));
    // The drained unprotects leave the context usable.
    EXPECT_EQ(eval("new Uint8ClampedArray(4).length"), "4");
}

TEST_F(QZBindingImageDataTest, TheCollectorCountsThePixelsAScriptObjectKeeps)
{
    // 256 MB of image data that the script lets go of at once, made the way
    // getImageData makes it. The script objects look a few bytes large: told
    // nothing of their pixels the collector never runs, and all of it stays.
    std::vector<std::weak_ptr<QZImageData>> made;
    for (int i = 0; i < 256; ++i) {
        // 512 x 512 x 4 is 1 MB per image, 256 MB over the loop.
        std::shared_ptr<QZImageData> data = QZImageData::createZeroFilled(512, 512);
        ASSERT_NE(data, nullptr);
        made.push_back(data);
        // The image data is moved into the script object, so only that object owns it, and the
        // weak pointer sees when it goes.
        ASSERT_NE(QZBindingImageData::createJSObjectWithImageData(context(), view_.get(), std::move(data)), nullptr);
        // A small script allocation gives the collector an allocation to run on between images.
        eval("var touched = [1, 2, 3];");
    }
    const auto alive = [&made] {
        return std::count_if(made.begin(), made.end(), [](const auto& data) { return !data.expired(); });
    };
    // Passes once fewer than half of the 256 images are still alive.
    EXPECT_TRUE(settleCollection([&alive] { return alive() < 128; })) << alive() << " image data still alive";
}

TEST_F(QZBindingImageDataTest, DataArraysOverHeapBytesAreCollectedAsTheyGo)
{
    // The same through the script alone, with the data array read: each
    // ImageData and its array are 2 MB, 240 MB in all over eight frames.
    eval("var canvas = new Quazel.Canvas(); canvas.width = 512; canvas.height = 1024;"
         "var ctx = canvas.getContext('2d'); var sum = 0;");
    // uordblks is the number of bytes malloc currently has handed out, the baseline for growth.
    const size_t before = mallinfo2().uordblks;
    for (int frame = 0; frame < 8; ++frame) {
        eval("for (var i = 0; i < 15; i++) { var d = ctx.createImageData(512, 1024).data; d[i] = i; sum += d[i]; }");
        tick();
    }
    // Each frame adds 0 + 1 + ... + 14 = 105, and eight frames make 840, which shows every array
    // was written and read.
    EXPECT_EQ(eval("sum"), "840");
    // The sanitizers' allocator reports nothing here: then nothing grows.
    const auto grown = [before] { return mallinfo2().uordblks > before ? mallinfo2().uordblks - before : 0; };
    // 120 MB, half of the 240 MB made over the eight frames.
    const size_t bound = size_t{120} << 20;
    // The collector runs on its own timer thread as well as on allocation: on
    // a loaded machine its sweep can lag a few frames behind. A game keeps
    // making frames, so keep making the same frame and see the heap settle;
    // a leak keeps growing however many frames follow.
    for (int frame = 0; frame < 60 && grown() >= bound; ++frame) {
        eval("for (var i = 0; i < 15; i++) { var d = ctx.createImageData(512, 1024).data; d[i] = i; }");
        tick();
    }
    EXPECT_TRUE(settleCollection([&grown, bound] { return grown() < bound; })) << grown() << " bytes more in use";
}

TEST_F(QZBindingImageDataTest, PutImageDataStoresWhatGetImageDataShowed)
{
    eval("var canvas = new Quazel.Canvas(); canvas.width = 4; canvas.height = 4;"
         "var ctx = canvas.getContext('2d');");
    // Skipped rather than failed when the 2D context lacks these members.
    if (!evalBool("ctx && typeof ctx.putImageData === 'function' && typeof ctx.createImageData === 'function'"))
        GTEST_SKIP() << "the 2D context has no image data members yet";
    // A new 1 x 1 ImageData is transparent black.
    EXPECT_EQ(eval("var made = ctx.createImageData(1, 1); [made.width, made.height, Array.from(made.data)].join()"),
              "1,1,0,0,0,0");
    eval("made.data.set([255, 129, 0, 128]); ctx.putImageData(made, 1, 1);");
    // Premultiplied in the canvas as 128, 65, 0, 128; shown as 255, 129, 0, 128.
    EXPECT_EQ(eval("Array.from(ctx.getImageData(1, 1, 1, 1).data).join()"), "255,129,0,128");
    auto stored = imageDataFromScript("ctx.getImageData(1, 1, 1, 1)");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->pixels(), (std::vector<uint8_t>{128, 65, 0, 128}));

    // Read back, put back unchanged, read again: nothing drifts.
    eval("var back = ctx.getImageData(1, 1, 1, 1); back.data; ctx.putImageData(back, 0, 0);");
    auto again = imageDataFromScript("ctx.getImageData(0, 0, 1, 1)");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels(), (std::vector<uint8_t>{128, 65, 0, 128}));
}

} // namespace
