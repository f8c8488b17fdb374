/*
 * Drives the script binding of the 2D context through `eval` and checks its results by reading
 * pixels or ImageData back. It covers the drawImage argument forms and image scale, a waiting fill
 * crossing canvases, fillRect and clearRect against state, putImageData, reads from flipped and
 * scaled targets, which sizes getImageData and createImageData accept, and the native scaled read.
 * `makeCanvas("x", ...)` gives the script a canvas `x` and its context `xCtx`, and `native`
 * returns that context's C++ object. Tests that call the native context directly first make it
 * current with `setCurrentRenderingContext`.
 */
#include "canvas/2d/QZBindingCanvasContext2DTestSupport.h"

#include "canvas/QZBindingImageData.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/QZImageData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace bind2dtest;

namespace {

class QZBindingCanvasContext2DDrawingTest : public Binding2DFixture {
protected:
    // The premultiplied pixels of a script ImageData.
    std::shared_ptr<QZImageData> imageData(const std::string& expression)
    {
        // The script runs under the name "test.js"; the tests treat a null result from the
        // conversion as a failed read.
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        return QZBindingImageData::imageDataFromValue(context(), value);
    }

    // Reads one pixel of row-major RGBA bytes with no bounds check, so x and y must lie inside the
    // data's width and height.
    static Pixel at(const QZImageData& data, int x, int y)
    {
        // For example, on a width of 20, pixel (3, 1) starts at byte (1 * 20 + 3) * 4 = 92.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(data.width()) + static_cast<size_t>(x)) * 4;
        const auto& p = data.pixels();
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }

    // A 20 x 20 source, red on the left half and blue on the right.
    void makeHalvesSource(const std::string& name, int size, bool retina)
    {
        makeCanvas(name, size, size, retina);
        // `half` uses integer division. Size 20 gives red over 0..10 and blue over 10..20, and
        // size 10 gives 0..5 and 5..10.
        const std::string half = std::to_string(size / 2);
        const std::string whole = std::to_string(size);
        eval(name + "Ctx.fillStyle = '#ff0000'; " + name + "Ctx.fillRect(0, 0, " + half + ", " + whole + "); " +
             name + "Ctx.fillStyle = '#0000ff'; " + name + "Ctx.fillRect(" + half + ", 0, " + half + ", " + whole +
             ");");
    }

};

// ---- drawImage -------------------------------------------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, ThreeArgumentsDrawTheWholeImageAtItsSize)
{
    // The 20 x 20 source drawn at (5, 5) is red over x 5..15 and blue over x 15..25, on rows
    // 5..25. (27, 10) lies past its right edge and (3, 3) lies before its origin.
    makeHalvesSource("src", 20, false);
    makeCanvas("dst", 64, 64);
    eval("dstCtx.drawImage(src, 5, 5);");
    expectPixel("dstCtx", 7, 7, kRed);
    expectPixel("dstCtx", 20, 20, kBlue);
    expectPixel("dstCtx", 27, 10, kClear);
    expectPixel("dstCtx", 3, 3, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, FiveArgumentsStretchTheWholeImage)
{
    // Stretched to 40 x 40, the red half covers x 0..20 and the blue half x 20..40, so (42, 20) is
    // past the image.
    makeHalvesSource("src", 20, false);
    makeCanvas("dst", 64, 64);
    eval("dstCtx.drawImage(src, 0, 0, 40, 40);");
    expectPixel("dstCtx", 15, 20, kRed);
    expectPixel("dstCtx", 25, 20, kBlue);
    expectPixel("dstCtx", 38, 38, kBlue);
    expectPixel("dstCtx", 42, 20, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, NineArgumentsDrawAPartOfTheImage)
{
    // The source rectangle x 10..20 is the blue half alone, stretched over 0..20 on both axes.
    // (25, 5) lies past it.
    makeHalvesSource("src", 20, false);
    makeCanvas("dst", 64, 64);
    eval("dstCtx.drawImage(src, 10, 0, 10, 20, 0, 0, 20, 20);");
    expectPixel("dstCtx", 2, 5, kBlue);
    expectPixel("dstCtx", 17, 15, kBlue);
    expectPixel("dstCtx", 25, 5, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, TheImageScaleConvertsSizesAndSources)
{
    // A retina canvas of 10 x 10 units is a 20 x 20 texture of scale 2.
    makeHalvesSource("hi", 10, true);
    // Pixels are read in device pixels, which on this scale-1 destination are the same as canvas
    // units. `hi` lands as 10 x 10 units: red over x 0..5, blue over x 5..10, and clear at 12.
    makeCanvas("dst", 64, 64);
    eval("dstCtx.drawImage(hi, 0, 0);");
    expectPixel("dstCtx", 2, 5, kRed);
    expectPixel("dstCtx", 7, 5, kBlue);
    expectPixel("dstCtx", 12, 5, kClear);
    // The source rectangle is in the image's units: 5..10 is its right half.
    eval("dstCtx.drawImage(hi, 5, 0, 5, 10, 30, 30, 10, 10);");
    expectPixel("dstCtx", 32, 35, kBlue);
    expectPixel("dstCtx", 38, 35, kBlue);
}

// Parameterised by the number of arguments passed to drawImage. The valid forms of 3, 5 and 9 are
// left out.
class DrawImageCountTest : public QZBindingCanvasContext2DDrawingTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrawImageCountTest, OtherArgumentCountsDrawNothing)
{
    makeHalvesSource("src", 20, false);
    makeCanvas("dst", 64, 64);
    std::string call = "dstCtx.drawImage(src";
    // Adds one zero for each argument after the image. A parameter of 4 builds
    // `dstCtx.drawImage(src, 0, 0, 0);`.
    for (int i = 1; i < GetParam(); ++i)
        call += ", 0";
    EXPECT_EQ(eval(call + ");"), "undefined");
    // A vertex buffer index of zero means no vertices were queued for drawing.
    EXPECT_EQ(native("dstCtx")->vertexBufferIndex(), 0);
    expectPixel("dstCtx", 2, 2, kClear);
}

INSTANTIATE_TEST_SUITE_P(Counts, DrawImageCountTest, ::testing::Values(1, 2, 4, 6, 7, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // For example, a parameter of 4 names the case "4Arguments".
                             return std::to_string(info.param) + "Arguments";
                         });

TEST_F(QZBindingCanvasContext2DDrawingTest, SourcesWithoutPixelsDrawNothing)
{
    makeCanvas("dst", 16, 16);
    eval("var bare = new Quazel.Canvas();");
    // The checked sources are an image with nothing loaded, a canvas with no context, a plain
    // object, a number, and the context itself. The buffer index is never reset, so a zero after
    // each call also shows that none of the earlier calls queued vertices.
    for (const char* source : {"new Quazel.Image()", "bare", "{}", "42", "dstCtx"}) {
        EXPECT_EQ(eval(std::string("dstCtx.drawImage(") + source + ", 0, 0)"), "undefined") << source;
        EXPECT_EQ(native("dstCtx")->vertexBufferIndex(), 0) << source;
    }
}

TEST_F(QZBindingCanvasContext2DDrawingTest, TextureCoordinatesFollowTheSourceRectangle)
{
    // A 64 x 64 texture with source (32, 0, 32, 64): u runs from 0.5 to 1.
    makeCanvas("src", 64, 64);
    makeCanvas("dst", 64, 64);
    std::shared_ptr<QZCanvasContext2D> context = native("dstCtx");
    view_->setCurrentRenderingContext(context);
    // The texture of the `src` canvas is reached through its QZDrawable side.
    auto texture = std::dynamic_pointer_cast<QZDrawable>(native("srcCtx"))->texture();
    ASSERT_NE(texture, nullptr);
    context->drawImage(texture, 32, 0, 32, 64, 0, 0, 10, 10);
    // Six vertices make one quad of two triangles. Vertex 0 is expected on the quad's left edge (u
    // = 32 / 64 = 0.5), and vertices 1 and 5 on its right edge (u = 64 / 64 = 1).
    ASSERT_EQ(context->vertexBufferIndex(), 6);
    const QZVertex* vertices = view_->openGLContext()->vertexBuffer();
    EXPECT_FLOAT_EQ(vertices[0].uv.x, 0.5f);
    EXPECT_FLOAT_EQ(vertices[1].uv.x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[5].uv.x, 1.0f);
}

// ---- Fills -----------------------------------------------------------------------

// A concave fill waits to be drawn with the fills after it. Drawing on
// another canvas in between draws it first, on its own canvas.
TEST_F(QZBindingCanvasContext2DDrawingTest, AWaitingFillLandsOnItsOwnCanvas)
{
    // The chevron (4,4), (28,16), (4,28), (12,16) is concave at (12, 16). Point (20, 16) lies
    // inside it, and (16, 2) lies above it.
    makeCanvas("a", 32, 32);
    makeCanvas("b", 32, 32);
    // `{0}` marks where the context name goes. The string starts at `.beginPath()`, so prefixing
    // the name completes the first call.
    const std::string chevron = ".beginPath(); {0}.moveTo(4, 4); {0}.lineTo(28, 16); {0}.lineTo(4, 28);"
                                " {0}.lineTo(12, 16); {0}.fill();";
    const auto fillChevron = [&](const std::string& ctx) {
        std::string script = ctx + chevron;
        // Each search starts again from the beginning of the script. This ends only because the
        // context name never contains `{0}`.
        for (size_t at = script.find("{0}"); at != std::string::npos; at = script.find("{0}"))
            script.replace(at, 3, ctx);
        eval(script);
    };
    eval("aCtx.fillStyle = '#ff0000'; bCtx.fillStyle = '#0000ff';");
    fillChevron("aCtx");
    // This fill on `b` comes between the two chevrons, so `a`'s waiting chevron must be drawn on
    // `a` first. On `b`, the strip over rows 0..8 is why (16, 2) reads blue.
    eval("bCtx.fillRect(0, 0, 32, 8);");
    fillChevron("bCtx");
    expectPixel("aCtx", 20, 16, kRed);
    expectPixel("aCtx", 16, 2, kClear);
    expectPixel("bCtx", 20, 16, kBlue);
    expectPixel("bCtx", 16, 2, kBlue);
}

// ---- fillRect and clearRect ------------------------------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, FillRectPremultipliesTheColourByGlobalAlpha)
{
    makeCanvas("c", 16, 16);
    eval("cCtx.globalAlpha = 0.5; cCtx.fillStyle = '#0000ff'; cCtx.fillRect(0, 0, 10, 10);");
    // Premultiplied by alpha 0.5, blue 255 becomes 127.5, which is expected as 127 in both the
    // blue and alpha channels.
    expectPixel("cCtx", 5, 5, {0, 0, 127, 127});
    expectPixel("cCtx", 12, 12, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, FillRectUsesTheFillObject)
{
    makeCanvas("c", 16, 16);
    // Both gradient stops are green, so the whole filled band over rows 0..8 should be plain green
    // when the gradient is used.
    eval("var g = cCtx.createLinearGradient(0, 0, 16, 0); g.addColorStop(0, '#00ff00'); g.addColorStop(1, '#00ff00');"
         "cCtx.fillStyle = g; cCtx.fillRect(0, 0, 16, 8);");
    expectPixel("cCtx", 8, 4, kGreen);
    expectPixel("cCtx", 8, 12, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, ClearRectClearsOnlyInsideTheClip)
{
    makeCanvas("c", 64, 64);
    // The clip is x and y 10..30. Alpha 0, 'lighter' and the green fill are set to show that
    // clearRect ignores them and still clears to transparent inside the clip only. (5, 5) and (35,
    // 35) lie outside it.
    eval("cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 64, 64);"
         "cCtx.beginPath(); cCtx.rect(10, 10, 20, 20); cCtx.clip();"
         "cCtx.globalAlpha = 0; cCtx.globalCompositeOperation = 'lighter'; cCtx.fillStyle = '#00ff00';"
         "cCtx.clearRect(0, 0, 64, 64);");
    expectPixel("cCtx", 15, 15, kClear);
    expectPixel("cCtx", 28, 28, kClear);
    expectPixel("cCtx", 5, 5, kRed);
    expectPixel("cCtx", 35, 35, kRed);
    EXPECT_EQ(eval("cCtx.globalCompositeOperation"), "lighter");
    EXPECT_EQ(native("cCtx")->globalCompositeOperation(), kQZCompositeOpLighter);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, ClearRectFollowsTheTransform)
{
    makeCanvas("c", 64, 64);
    // After the translate, clearRect(0, 0, 10, 10) covers x 32..42 and y 0..10.
    eval("cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 64, 64); cCtx.translate(32, 0);"
         "cCtx.clearRect(0, 0, 10, 10);");
    expectPixel("cCtx", 35, 5, kClear);
    expectPixel("cCtx", 5, 5, kRed);
    expectPixel("cCtx", 35, 15, kRed);
}

// ---- putImageData ----------------------------------------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, PutImageDataIgnoresTransformAlphaAndCompositing)
{
    makeCanvas("src", 20, 20);
    makeCanvas("dst", 64, 64);
    // The 10 x 10 green block is put at (5, 5), covering 5..15. If the rotation applied, the
    // corner (14, 5) would move off the block. If alpha 0.3 or 'lighter' applied, the green would
    // mix with the red.
    eval("srcCtx.fillStyle = '#00ff00'; srcCtx.fillRect(0, 0, 10, 10); var data = srcCtx.getImageData(0, 0, 10, 10);"
         "dstCtx.fillStyle = '#ff0000'; dstCtx.fillRect(0, 0, 64, 64);"
         "dstCtx.rotate(0.5); dstCtx.globalAlpha = 0.3; dstCtx.globalCompositeOperation = 'lighter';"
         "dstCtx.putImageData(data, 5, 5);");
    expectPixel("dstCtx", 5, 5, kGreen);
    expectPixel("dstCtx", 14, 14, kGreen);
    expectPixel("dstCtx", 14, 5, kGreen);
    expectPixel("dstCtx", 16, 16, kRed);
    expectPixel("dstCtx", 4, 4, kRed);
    EXPECT_EQ(eval("dstCtx.globalCompositeOperation"), "lighter");
}

TEST_F(QZBindingCanvasContext2DDrawingTest, PutImageDataReplacesAlphaToo)
{
    makeCanvas("dst", 64, 64);
    // createImageData gives transparent zeros. Putting them over 40..44 must leave alpha 0 rather
    // than blend over the red, which would leave the red in place.
    eval("dstCtx.fillStyle = '#ff0000'; dstCtx.fillRect(0, 0, 64, 64);"
         "dstCtx.putImageData(dstCtx.createImageData(4, 4), 40, 40);");
    expectPixel("dstCtx", 41, 41, kClear);
    expectPixel("dstCtx", 43, 43, kClear);
    expectPixel("dstCtx", 45, 45, kRed);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, PutImageDataHDPlacesOnePixelPerDevicePixel)
{
    makeCanvas("src", 20, 20);
    // A retina canvas of 16 units has 32 device pixels on each side, and pixels are read in device
    // pixels.
    makeCanvas("hd", 16, 16, true);
    eval("srcCtx.fillStyle = '#00ff00'; srcCtx.fillRect(0, 0, 10, 10); var data = srcCtx.getImageData(0, 0, 10, 10);"
         "hdCtx.putImageDataHD(data, 2, 2);");
    // The position (2, 2) is in units, so the data starts at device pixel 4. The HD put places one
    // data pixel per device pixel: 4..14.
    expectPixel("hdCtx", 4, 4, kGreen);
    expectPixel("hdCtx", 13, 13, kGreen);
    expectPixel("hdCtx", 15, 15, kClear);
    // The plain put spreads each data pixel over 2 x 2 device pixels, covering device pixels
    // 4..24.
    eval("hdCtx.putImageData(data, 2, 2);");
    expectPixel("hdCtx", 22, 22, kGreen);
    expectPixel("hdCtx", 25, 25, kClear);
}

TEST_F(QZBindingCanvasContext2DDrawingTest, PutImageDataOnTheScreenCanvasLandsWhereItIsRead)
{
    makeScreenContext(4, 4, true);
    eval("var made = screenCtx.createImageData(1, 1); var bytes = made.data; bytes[0] = 255; bytes[3] = 255;"
         "screenCtx.putImageData(made, 1, 1);");
    // Canvas unit (1, 1) is device pixels 2..3 on both axes, rows top down.
    expectPixel("screenCtx", 2, 2, kRed);
    expectPixel("screenCtx", 3, 3, kRed);
    expectPixel("screenCtx", 1, 1, kClear);
    expectPixel("screenCtx", 4, 4, kClear);
    // Reading the same unit back must give red, so writing and reading agree on row order.
    auto read = imageData("screenCtx.getImageData(1, 1, 1, 1)");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(near(at(*read, 0, 0), kRed)) << describe(at(*read, 0, 0));
}

TEST_F(QZBindingCanvasContext2DDrawingTest, PutImageDataStaysInsideTheClip)
{
    makeCanvas("dst", 32, 32);
    // The transparent data covers the whole canvas, but only the clipped square 0..8 may change.
    // Unlike the alpha and compositing state, the clip does apply to putImageData.
    eval("var data = dstCtx.createImageData(32, 32); dstCtx.fillStyle = '#ff0000'; dstCtx.fillRect(0, 0, 32, 32);"
         "dstCtx.beginPath(); dstCtx.rect(0, 0, 8, 8); dstCtx.clip(); dstCtx.putImageData(data, 0, 0);");
    expectPixel("dstCtx", 4, 4, kClear);
    expectPixel("dstCtx", 20, 20, kRed);
}

// ---- getImageData: flipped and scaled targets ---------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, ScreenCanvasReadsTopRowFirst)
{
    makeScreenContext(32, 32);
    // Row 0 of the canvas is red and row 31 is blue. The read must return them as the first and
    // last rows, with row 15 clear between them.
    eval("screenCtx.fillStyle = '#ff0000'; screenCtx.fillRect(0, 0, 1, 1);"
         "screenCtx.fillStyle = '#0000ff'; screenCtx.fillRect(0, 31, 1, 1);");
    auto data = imageData("screenCtx.getImageData(0, 0, 1, 32)");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->width(), 1);
    ASSERT_EQ(data->height(), 32);
    EXPECT_TRUE(near(at(*data, 0, 0), kRed)) << describe(at(*data, 0, 0));
    EXPECT_TRUE(near(at(*data, 0, 31), kBlue)) << describe(at(*data, 0, 31));
    EXPECT_TRUE(near(at(*data, 0, 15), kClear)) << describe(at(*data, 0, 15));
}

struct ScaledCase {
    // Used as the test name suffix.
    const char* name;
    // Chooses the screen context instead of an offscreen canvas.
    bool screen;
};

class ScaledReadTest : public QZBindingCanvasContext2DDrawingTest, public ::testing::WithParamInterface<ScaledCase> {
protected:
    void SetUp() override
    {
        QZBindingCanvasContext2DDrawingTest::SetUp();
        // Canvas rows 10 red and 29 blue on a 100 x 50 canvas of ratio 2.
        if (GetParam().screen) {
            makeScreenContext(100, 50, true);
            // Aliases the screen's globals as `t` and `tCtx`, so the same script and reads work on
            // both targets.
            eval("var t = screen, tCtx = screenCtx;");
        } else {
            makeCanvas("t", 100, 50, true);
        }
        eval("tCtx.fillStyle = '#ff0000'; tCtx.fillRect(0, 10, 100, 1);"
             "tCtx.fillStyle = '#0000ff'; tCtx.fillRect(0, 29, 100, 1);");
    }
};

TEST_P(ScaledReadTest, CanvasUnitsSampleOnePixelPerBlock)
{
    // On ratio 2, each canvas unit is a 2 x 2 device block, and the 20 x 20 read takes one pixel
    // per block. Row 0 is canvas row 10 (red), row 1 is canvas row 11 (clear), and row 19 is
    // canvas row 29 (blue).
    auto data = imageData("tCtx.getImageData(0, 10, 20, 20)");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->width(), 20);
    ASSERT_EQ(data->height(), 20);
    EXPECT_TRUE(near(at(*data, 3, 0), kRed)) << describe(at(*data, 3, 0));
    EXPECT_TRUE(near(at(*data, 3, 1), kClear)) << describe(at(*data, 3, 1));
    EXPECT_TRUE(near(at(*data, 19, 19), kBlue)) << describe(at(*data, 19, 19));

    auto whole = imageData("tCtx.getImageData(0, 0, 100, 50)");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width(), 100);
    EXPECT_EQ(whole->height(), 50);
    EXPECT_TRUE(near(at(*whole, 50, 10), kRed));
    EXPECT_TRUE(near(at(*whole, 50, 29), kBlue));
}

TEST_P(ScaledReadTest, DevicePixelsReadEveryPixel)
{
    // Device rows are unit rows times two: red unit row 10 is device rows 20 and 21, and blue unit
    // row 29 is device rows 58 and 59. The clear neighbours on either side check that nothing
    // bleeds past those edges.
    auto data = imageData("tCtx.getImageDataHD(0, 0, 200, 100)");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->width(), 200);
    ASSERT_EQ(data->height(), 100);
    for (int row : {20, 21})
        EXPECT_TRUE(near(at(*data, 150, row), kRed)) << row;
    for (int row : {58, 59})
        EXPECT_TRUE(near(at(*data, 150, row), kBlue)) << row;
    for (int row : {19, 22, 57, 60})
        EXPECT_TRUE(near(at(*data, 150, row), kClear)) << row;
}

INSTANTIATE_TEST_SUITE_P(Targets, ScaledReadTest,
                         ::testing::Values(ScaledCase{"Texture", false}, ScaledCase{"Screen", true}),
                         [](const ::testing::TestParamInfo<ScaledCase>& info) { return info.param.name; });

// ---- getImageData and createImageData: sizes ---------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, NegativeSizesReadTheRectangleEndingAtThePosition)
{
    makeCanvas("c", 16, 16);
    eval("cCtx.fillStyle = '#ff0000'; cCtx.fillRect(5, 5, 1, 1);");
    // A negative size reads the rectangle that ends at the position. (6, 6, -1, -1) covers only
    // pixel (5, 5).
    auto one = imageData("cCtx.getImageData(6, 6, -1, -1)");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->width(), 1);
    EXPECT_EQ(one->height(), 1);
    EXPECT_TRUE(near(at(*one, 0, 0), kRed)) << describe(at(*one, 0, 0));
    // (6, 5, -2, 1) covers x 4..6 on row 5, so data pixel 0 is x 4 (clear) and data pixel 1 is x 5
    // (red).
    auto two = imageData("cCtx.getImageData(6, 5, -2, 1)");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->width(), 2);
    EXPECT_TRUE(near(at(*two, 0, 0), kClear));
    EXPECT_TRUE(near(at(*two, 1, 0), kRed));
}

struct SizeCase {
    const char* name;
    const char* call;
    int width; // 0: undefined is expected
    // Expected height in pixels, used only when a width is expected.
    int height;
};

class ImageDataSizeTest : public QZBindingCanvasContext2DDrawingTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageDataSizeTest, OnlyReadableSizesGiveImageData)
{
    makeCanvas("c", 16, 16);
    const SizeCase& param = GetParam();
    if (param.width == 0) {
        EXPECT_EQ(eval(std::string("cCtx.") + param.call), "undefined");
        return;
    }
    auto data = imageData(std::string("cCtx.") + param.call);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->width(), param.width);
    EXPECT_EQ(data->height(), param.height);
    // Every accepted read or creation here is expected to be all zero bytes. That includes reads
    // outside the canvas, and reads on this untouched canvas.
    for (uint8_t byte : data->pixels())
        ASSERT_EQ(byte, 0);
}

// The accepted largest width gives 32767 * 1 * 4 = 131,068 bytes, while 32767 x 32767 gives
// 4,294,705,156 bytes and is expected undefined. 40000 and 32768 exceed 32767, and -32768 is
// rejected even though it fits in 16 bits. CreateFraction expects 2.9 and 3.1 to become 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageDataSizeTest,
    ::testing::Values(SizeCase{"ZeroWidth", "getImageData(0, 0, 0, 10)", 0, 0},
                      SizeCase{"ZeroHeight", "getImageData(0, 0, 10, 0)", 0, 0},
                      SizeCase{"NaNSize", "getImageData(0, 0, NaN, 1)", 0, 0},
                      SizeCase{"WiderThan16Bits", "getImageData(0, 0, 40000, 1)", 0, 0},
                      SizeCase{"NegativeBeyond16Bits", "getImageData(0, 0, 1, -40000)", 0, 0},
                      SizeCase{"NegativeMinimum", "getImageData(0, 0, -32768, 1)", 0, 0},
                      SizeCase{"TooManyBytes", "getImageData(0, 0, 32767, 32767)", 0, 0},
                      SizeCase{"TooManyBytesHD", "getImageDataHD(0, 0, 32767, 32767)", 0, 0},
                      SizeCase{"FarOutside", "getImageData(1e10, -1e10, 2, 2)", 2, 2},
                      SizeCase{"OutsideLeft", "getImageData(-40000, 0, 3, 1)", 3, 1},
                      SizeCase{"LargestWidth", "getImageData(0, 0, 32767, 1)", 32767, 1},
                      SizeCase{"CreateZeroWidth", "createImageData(0, 5)", 0, 0},
                      SizeCase{"CreateZeroHeight", "createImageDataHD(5, 0)", 0, 0},
                      SizeCase{"CreateNegative", "createImageData(-1, 1)", 0, 0},
                      SizeCase{"CreateBeyond16Bits", "createImageData(32768, 1)", 0, 0},
                      SizeCase{"CreateNaN", "createImageData(NaN, 1)", 0, 0},
                      SizeCase{"CreateTooManyBytes", "createImageData(32767, 32767)", 0, 0},
                      SizeCase{"CreateSmallest", "createImageData(1, 1)", 1, 1},
                      SizeCase{"CreateFraction", "createImageDataHD(2.9, 3.1)", 2, 3},
                      SizeCase{"CreateLargestWidth", "createImageData(32767, 2)", 32767, 2}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// ---- The context's scaled read ---------------------------------------------------

TEST_F(QZBindingCanvasContext2DDrawingTest, ScaledReadsBelowOneStayInsideTheirBlock)
{
    makeCanvas("c", 32, 32);
    eval("cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 32, 32);");
    std::shared_ptr<QZCanvasContext2D> context = native("cCtx");
    // Made current so the direct native read works on this canvas.
    view_->setCurrentRenderingContext(context);
    for (bool flipped : {false, true}) {
        // A 3 x 3 read is 3 * 3 * 4 = 36 bytes. On a canvas that is red everywhere, any pixel
        // outside red would mean a sample left the canvas.
        QZImagePixels half = context->getImageDataScaled(0.5f, flipped, 0, 0, 3, 3);
        ASSERT_EQ(half.rgba.size(), 36u);
        for (size_t i = 0; i < half.rgba.size(); i += 4) {
            const Pixel p{half.rgba[i], half.rgba[i + 1], half.rgba[i + 2], half.rgba[i + 3]};
            EXPECT_TRUE(near(p, kRed)) << "flipped " << flipped << " pixel " << i / 4 << " " << describe(p);
        }
        // So small a scale reads nothing: zeros of the asked size.
        QZImagePixels tiny = context->getImageDataScaled(0.1f, flipped, 0, 0, 3, 3);
        ASSERT_EQ(tiny.rgba.size(), 36u);
        for (uint8_t byte : tiny.rgba)
            EXPECT_EQ(byte, 0);
    }
    // Only the size is checked here: a 2 x 2 request still gives 16 bytes.
    QZImagePixels huge = context->getImageDataScaled(1e30f, false, 1, 1, 2, 2);
    EXPECT_EQ(huge.rgba.size(), 16u);
}

} // namespace
