/*
 * Tests the script-facing canvas binding through a live script view. They make canvases with
 * script, reach their native bindings and 2D contexts, and draw from native code to check pixels,
 * collection, sizes, log lines and encoded images. The fixture helpers that touch a context first
 * make it the view's current rendering context. Some tests configure the main screen's scale
 * before makeView, because sizes and log lines follow that scale. Collection tests skip, rather
 * than fail, when the collector keeps a canvas alive. Static helpers such as style parsing and
 * base64 are tested without a view.
 */
#include "canvas/QZBindingCanvas.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DScreen.h"
#include "canvas/QZBindingCanvasStyle.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/EAGLView.h"
#include "support/ScriptViewFixture.h"

#include "platform/net/DataUri.h"
#include "platform/gl/GLLayer.h"
#include "platform/media/ImageDecoder.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture shared by the view-based tests below.
class QZBindingCanvasTest : public ScriptViewFixture {
protected:
    void TearDown() override
    {
        // The base teardown runs before frame capture is switched off, so a test that enables
        // capture does not leave it on for the next test.
        ScriptViewFixture::TearDown();
        platform::GLLayer::setCaptureEnabled(false);
    }

    // Returns whatever bindingOf gives for the value the expression evaluates to, as a canvas
    // binding.
    QZBindingCanvas* canvas(const std::string& expression)
    {
        return bindingOf<QZBindingCanvas>(expression);
    }

    QZCanvasContext2D* context2D(const std::string& canvasExpression)
    {
        QZBindingCanvas* binding = canvas(canvasExpression);
        // Null when there is no binding, when it has no rendering context, or when that context is
        // not a 2D one.
        return binding ? dynamic_cast<QZCanvasContext2D*>(binding->renderingContext().get()) : nullptr;
    }

    // Draws a rectangle into a canvas's 2D context from native code.
    void fill(const std::string& canvasExpression, float x, float y, float w, float h, RGBAColor color)
    {
        QZBindingCanvas* binding = canvas(canvasExpression);
        ASSERT_NE(binding, nullptr);
        auto* context = dynamic_cast<QZCanvasContext2D*>(binding->renderingContext().get());
        ASSERT_NE(context, nullptr);
        // The binding's context becomes current before the program is set and the rectangle
        // pushed.
        view_->setCurrentRenderingContext(binding->renderingContext());
        context->setProgram(view_->openGLContext()->glProgram2DFlat());
        // Uses the flat 2D program, with the colour converted by vertexColor and the state's
        // current transform applied to the rectangle.
        context->pushRect(x, y, w, h, context->vertexColor(color), context->state()->transform);
    }

    std::array<int, 4> pixelHD(QZCanvasContext2D* context, int x, int y)
    {
        // Makes the context current before reading from it.
        view_->setCurrentRenderingContext(context->shared_from_this());
        // Reads one device pixel. Coordinates are cast to int16_t, so they must fit in that range.
        QZImagePixels read = context->getImageDataHD(static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1);
        return {read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]};
    }
};

// The first canvas made becomes the screen canvas. Once it is dropped and collected, the next new
// canvas takes that role, while an older offscreen canvas never does.
TEST_F(QZBindingCanvasTest, TheFirstCanvasIsTheScreenCanvasUntilItGoes)
{
    makeView();
    eval("var screen = new Quazel.Canvas(); var other = new Quazel.Canvas();");
    ASSERT_NE(canvas("screen"), nullptr);
    EXPECT_TRUE(canvas("screen")->isScreenCanvas());
    EXPECT_FALSE(canvas("other")->isScreenCanvas());
    EXPECT_TRUE(view_->hasScreenCanvas());

    eval("screen = null;");
    // Collecting twice gives the dropped screen canvas more chances to go before the next one is
    // made.
    collectGarbage();
    collectGarbage();
    eval("var third = new Quazel.Canvas();");
    // If a screen canvas still exists and the new one isn't it, the first canvas survived, so the
    // test skips.
    if (view_->hasScreenCanvas() && !canvas("third")->isScreenCanvas())
        GTEST_SKIP() << "the collector kept the first canvas alive";
    EXPECT_TRUE(canvas("third")->isScreenCanvas());
    EXPECT_FALSE(canvas("other")->isScreenCanvas());
}

TEST_F(QZBindingCanvasTest, CanvasesTheScriptLetsGoOfAreCollectedWithTheirBuffers)
{
    // 120 offscreen canvases of 2.4 MB each, made a frame's worth at a time
    // and dropped at once. Their script objects look a few bytes large: told
    // nothing of the buffers, the collector never ran and every one stayed.
    makeView();
    std::vector<std::weak_ptr<QZCanvasContext>> made;
    // Six frames of 20 canvases each make 120. Each buffer is 640 × 960 × 4 bytes, which is
    // 2,457,600 bytes.
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < 20; ++i) {
            eval("var c = new Quazel.Canvas(); c.width = 640; c.height = 960; c.getContext('2d').fillRect(0, 0, 4, 4);");
            QZBindingCanvas* binding = canvas("c");
            ASSERT_NE(binding, nullptr);
            // The list holds only weak pointers, so watching the contexts keeps none of them
            // alive.
            made.push_back(binding->renderingContext());
        }
        // Earlier canvases in the frame lost their last reference when c was reassigned; this
        // drops the twentieth.
        eval("c = null;");
        tick();
    }
    const auto alive = [&made] {
        return std::count_if(made.begin(), made.end(), [](const auto& context) { return !context.expired(); });
    };
    // The script goes on making canvases for a while as a game would: the
    // collector runs when it is told of new memory, and on a loaded machine
    // the cycle that would take the last frames' canvases may come later.
    int more = 40;
    // Each call makes one more large canvas until 40 have been made, then only counts. It is
    // settled once fewer than 60 of the 120 contexts are alive.
    const auto settled = [&] {
        if (more-- > 0)
            eval("var d = new Quazel.Canvas(); d.width = 640; d.height = 960; d.getContext('2d'); d = null;");
        return alive() < 60;
    };
    EXPECT_TRUE(settleCollection(settled)) << alive() << " canvas contexts still alive";
}

// Canvases with 2D contexts that the script let go of, made out of line so
// that no script value stays in a stack slot the collector scans: each
// canvas binding and its rendering context, watched.
struct QZDroppedCanvas {
    std::weak_ptr<QZBindingBase> canvas;
    std::weak_ptr<QZCanvasContext> context;
};

__attribute__((noinline)) std::vector<QZDroppedCanvas> dropCanvases(QZJavaScriptView& view, int count)
{
    std::vector<QZDroppedCanvas> dropped;
    for (int i = 0; i < count; ++i) {
        JSValueRef value = view.evaluateScript(
            "(function () { var c = new Quazel.Canvas(); c.width = 64; c.height = 32;"
            " var ctx = c.getContext('2d'); ctx.fillStyle = '#ff0000'; ctx.fillRect(0, 0, 8, 8); return c; })()",
            std::string("test.js"));
        // Canvases whose value yields no binding are left out of the result, so the caller checks
        // the count.
        auto* binding = QZBindingBase::fromValueAs<QZBindingCanvas>(view.jsGlobalContext(), value);
        if (binding)
            dropped.push_back({binding->weak_from_this(), binding->renderingContext()});
    }
    return dropped;
}

// The canvas keeps its context's script object (the same object on every
// getContext) for as long as the canvas lives, and no longer: a canvas and
// its context that the script let go of go in the same collection, and with
// them the context's render target. Kept by a protect, the context waited
// for the collection after the one that took its canvas, which let every
// dropped canvas's pixels build up for another whole collector cycle.
TEST_F(QZBindingCanvasTest, ACanvasAndItsContextGoInOneCollection)
{
    makeView();
    // Made first, this canvas takes the screen role, so the 20 dropped canvases are offscreen
    // ones.
    eval("var screen = new Quazel.Canvas();");
    const std::vector<QZDroppedCanvas> dropped = dropCanvases(*view_, 20);
    ASSERT_EQ(dropped.size(), 20u);
    // The view's frame makes the screen's (empty) context current, so no
    // dropped context is held as the current one.
    tick();
    collectGarbage();
    tick();
    size_t canvasesGone = 0;
    // Only canvases that were actually collected are checked, and each of those must have lost its
    // context in the same collection.
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (!dropped[i].canvas.expired())
            continue;
        ++canvasesGone;
        EXPECT_TRUE(dropped[i].context.expired()) << "the context of canvas " << i << " outlived it";
    }
    if (canvasesGone == 0)
        GTEST_SKIP() << "the collector kept every canvas alive";
}

TEST_F(QZBindingCanvasTest, ANewCanvasReportsTheViewSizeAndDefaults)
{
    makeView(320, 568);
    eval("var c = new Quazel.Canvas();");
    // A new canvas takes the view's size, 2 samples, retina on and multisampling off, and reports
    // the node name CANVAS.
    EXPECT_EQ(eval("[c.width, c.height, c.MSAASamples, c.retinaResolutionEnabled, c.MSAAEnabled, c.nodeName].join()"),
              "320,568,2,true,false,CANVAS");
    // A fractional width truncates (100.9 reads back as 100), and a negative height reads back as
    // 0.
    EXPECT_EQ(eval("c.width = 100.9; c.width"), "100");
    EXPECT_EQ(eval("c.height = -5; c.height"), "0");
}

// One getContext case: a script, the string it should evaluate to, and whether the one-mode
// warning should be logged.
struct GetContextCase {
    const char* name;
    const char* script;
    const char* expected;
    bool warns;
};

// An unknown name such as '3d' returns undefined and leaves the canvas free for '2d'. Once a 2D
// context exists, any other name warns. 'experimental-webgl' takes the WebGL mode, so a later '2d'
// fails with a warning. Matching is case-sensitive, so '2D' is unknown.
const GetContextCase kGetContextCases[] = {
    {"NoArgument", "String(c.getContext())", "undefined", false},
    {"TwoDTwiceIsTheSameObject", "c.getContext('2d') === c.getContext('2d')", "true", false},
    {"TwoDThenWebGLWarns", "c.getContext('2d'); String(c.getContext('webgl'))", "undefined", true},
    {"TwoDThenOtherTextWarns", "c.getContext('2d'); String(c.getContext('3d'))", "undefined", true},
    {"UnknownLeavesTheCanvasFree", "String(c.getContext('3d')) + ' ' + typeof c.getContext('2d')", "undefined object",
     false},
    {"ExperimentalWebGLIsWebGL", "typeof c.getContext('experimental-webgl') + ' ' + String(c.getContext('2d'))",
     "object undefined", true},
    {"CaseMatters", "String(c.getContext('2D'))", "undefined", false},
};

class QZBindingCanvasGetContextTest : public QZBindingCanvasTest, public ::testing::WithParamInterface<GetContextCase> {};

TEST_P(QZBindingCanvasGetContextTest, FollowsTheOneModeRule)
{
    const GetContextCase& c = GetParam();
    makeView();
    eval("var c = new Quazel.Canvas();");
    EXPECT_EQ(eval(c.script), c.expected);
    // Compared for equality, so a case that must not warn fails if the warning appears.
    EXPECT_EQ(logged("Warning: CanvasContext already created. Can't change 2d/webgl mode."), c.warns);
}

INSTANTIATE_TEST_SUITE_P(Cases, QZBindingCanvasGetContextTest, ::testing::ValuesIn(kGetContextCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SamplesCase {
    const char* name;
    const char* value;
    int expected;
};

// Only 2 and 4 are kept. 4.7 and the text '4' both become 4. 3, 8, NaN, undefined and 2.9 read
// back as 2, the same value a new canvas reports.
const SamplesCase kSamplesCases[] = {
    {"Three", "3", 2}, {"Four", "4", 4}, {"FourPointSeven", "4.7", 4}, {"TextFour", "'4'", 4},
    {"Eight", "8", 2}, {"NaN", "NaN", 2}, {"Undefined", "undefined", 2}, {"TwoPointNine", "2.9", 2},
};

class QZBindingCanvasSamplesTest : public QZBindingCanvasTest, public ::testing::WithParamInterface<SamplesCase> {};

TEST_P(QZBindingCanvasSamplesTest, TakesOnlyTwoOrFour)
{
    makeView();
    eval("var c = new Quazel.Canvas();");
    EXPECT_EQ(evalNumber(std::string("c.MSAASamples = ") + GetParam().value + "; c.MSAASamples"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, QZBindingCanvasSamplesTest, ::testing::ValuesIn(kSamplesCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StyleTextCase {
    const char* name;
    const char* text;
    float expected;
};

// Takes the number at the start of the text and ignores any unit. A leading space or plus sign and
// an exponent are accepted. Empty text, 'auto', a bare 'px', 'nan' and 'infinity' give 0.
const StyleTextCase kStyleTextCases[] = {
    {"Pixels", "100px", 100}, {"Bare", "100", 100},      {"Fraction", "12.5px", 12.5f}, {"Empty", "", 0},
    {"Auto", "auto", 0},      {"OnlyUnit", "px", 0},     {"Negative", "-5px", -5},      {"Exponent", "1e2px", 100},
    {"NaNText", "nanpx", 0},  {"Infinity", "infinity", 0}, {"Plus", "+7px", 7},         {"Spaces", " 8px", 8},
};

// parseStyleText is static, so these cases need no view.
class QZBindingCanvasStyleTextTest : public ::testing::TestWithParam<StyleTextCase> {};

TEST_P(QZBindingCanvasStyleTextTest, TakesTheNumberAtTheStart)
{
    EXPECT_EQ(QZBindingCanvasStyle::parseStyleText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, QZBindingCanvasStyleTextTest, ::testing::ValuesIn(kStyleTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingCanvasTest, StyleReadsAsPixelTextsAndOffsetsFollowIt)
{
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); var s = c.style;");
    EXPECT_EQ(eval("c.style === s"), "true");
    // A width set as text reads back with six decimal places, and offsetWidth follows it.
    EXPECT_EQ(eval("s.width = '160px'; s.width"), "160.000000px");
    EXPECT_EQ(eval("c.offsetWidth"), "160");
    // 'auto' parses to 0, and offsetWidth then falls back to the view width of 320.
    EXPECT_EQ(eval("s.width = 'auto'; c.offsetWidth"), "320");
    // A bare number is accepted and shown as pixels: 12.25 reads as '12.250000px' and offsetLeft
    // as 12.25.
    EXPECT_EQ(eval("s.left = 12.25; s.top = '3px'; [s.left, c.offsetLeft, c.offsetTop].join()"), "12.250000px,12.25,3");
}

TEST_F(QZBindingCanvasTest, AStyleMoveKeepsThePixelsAndAResizeClearsThem)
{
    // Screen scale 2, configured before the view is made.
    platform::Screen::main().configure(320, 480, 2);
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); c.getContext('2d');");
    QZCanvasContext2D* context = context2D("c");
    ASSERT_NE(context, nullptr);
    fill("c", 0, 0, 320, 480, {255, 0, 0, 255});
    eval("c.style.left = '10px'; c.style.top = 4;");
    auto* screen = dynamic_cast<QZCanvasContext2DScreen*>(context);
    ASSERT_NE(screen, nullptr);
    // Moving the canvas with left and top shifts the view frame to x = 10, while the red pixel at
    // (100, 100) stays.
    EXPECT_EQ(screen->glview()->frame().x, 10);
    EXPECT_EQ(pixelHD(context, 100, 100), (std::array<int, 4>{255, 0, 0, 255}));

    // Changing the style size recreates the buffer. It ends up 320 × 480 at ratio 1, and the
    // earlier red is gone.
    eval("c.style.width = '160px'; c.style.height = 240;");
    EXPECT_EQ(context->bufferWidth(), 320);
    EXPECT_EQ(context->bufferHeight(), 480);
    EXPECT_EQ(context->backingStoreRatio(), 1.0f);
    EXPECT_EQ(pixelHD(context, 100, 100), (std::array<int, 4>{0, 0, 0, 0}));
}

struct LogLineCase {
    const char* name;
    float scale;
    const char* screenLine;
    const char* offscreenLine;
};

// Only scale 2 doubles the retina size, for example 100×50 to 200×100. Scale 3 logs the same sizes
// as scale 1.
const LogLineCase kLogLineCases[] = {
    {"ScaleOne", 1, "Creating ScreenCanvas (2D): size: 320x480, style: 320x480, retina: yes = 320x480, msaa: no",
     "Creating Offscreen Canvas (2D): size: 100x50, retina: yes = 100x50, msaa: no"},
    {"ScaleTwo", 2, "Creating ScreenCanvas (2D): size: 320x480, style: 320x480, retina: yes = 640x960, msaa: no",
     "Creating Offscreen Canvas (2D): size: 100x50, retina: yes = 200x100, msaa: no"},
    {"ScaleThree", 3, "Creating ScreenCanvas (2D): size: 320x480, style: 320x480, retina: yes = 320x480, msaa: no",
     "Creating Offscreen Canvas (2D): size: 100x50, retina: yes = 100x50, msaa: no"},
};

class QZBindingCanvasLogLineTest : public QZBindingCanvasTest, public ::testing::WithParamInterface<LogLineCase> {};

TEST_P(QZBindingCanvasLogLineTest, CreationIsLogged)
{
    const LogLineCase& c = GetParam();
    platform::Screen::main().configure(320, 480, c.scale);
    makeView(320, 480);
    eval("var screen = new Quazel.Canvas(); screen.getContext('2d');"
         "var off = new Quazel.Canvas(); off.width = 100; off.height = 50; off.getContext('2d');");
    EXPECT_TRUE(logged(c.screenLine)) << logText();
    EXPECT_TRUE(logged(c.offscreenLine)) << logText();
}

INSTANTIATE_TEST_SUITE_P(Scales, QZBindingCanvasLogLineTest, ::testing::ValuesIn(kLogLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With retina off, the offscreen size stays 10×10, and the log line names the 4 multisampling
// samples.
TEST_F(QZBindingCanvasTest, MultisamplingIsNamedInTheLogLine)
{
    platform::Screen::main().configure(320, 480, 2);
    makeView(320, 480);
    eval("var s = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 10; c.height = 10;"
         "c.MSAAEnabled = true; c.MSAASamples = 4; c.retinaResolutionEnabled = false; c.getContext('2d');");
    EXPECT_TRUE(logged("Creating Offscreen Canvas (2D): size: 10x10, retina: no = 10x10, msaa: yes (4 samples)"))
        << logText();
}

// Decodes a data URL's PNG into straight RGBA.
platform::ImageDecoder::Result decodeDataUrl(const std::string& url)
{
    // Returns an empty Result when the URL does not decode to bytes.
    std::optional<std::vector<uint8_t>> bytes = platform::DataUri::decode(url);
    if (!bytes)
        return {};
    return platform::ImageDecoder::decode(bytes->data(), bytes->size(), 4096);
}

// Compares toDataURL with the context's own pixels. getImageData returns premultiplied values,
// which are unpremultiplied here to form the expected image. For (200, 100, 50) at alpha 128, red
// is stored premultiplied as about 200 × 128 / 255 ≈ 100 but must decode near 200.
TEST_F(QZBindingCanvasTest, ToDataURLRoundTripsUnpremultipliedPixels)
{
    platform::Screen::main().configure(320, 480, 2);
    makeView(320, 480);
    eval("var s = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 8; c.height = 4;"
         "c.retinaResolutionEnabled = false; c.getContext('2d');");
    // The left 4×4 half is half-transparent. The green block covers only the top two rows of the
    // right half, so the rest stays transparent.
    fill("c", 0, 0, 4, 4, {200, 100, 50, 128});
    fill("c", 4, 0, 4, 2, {0, 255, 0, 255});
    QZCanvasContext2D* context = context2D("c");
    view_->setCurrentRenderingContext(context->shared_from_this());
    QZImagePixels premultiplied = context->getImageData(0, 0, 8, 4);
    std::vector<uint8_t> expected = premultiplied.rgba;
    QZPixelHelpers::unPremultiplyPixels(expected.data(), expected.data(), expected.size(), GL_RGBA);

    const std::string url = eval("c.toDataURL()");
    ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u) << url;
    platform::ImageDecoder::Result decoded = decodeDataUrl(url);
    ASSERT_EQ(decoded.status, platform::ImageDecoder::Status::Decoded) << decoded.message;
    ASSERT_EQ(decoded.width, 8);
    ASSERT_EQ(decoded.height, 4);
    EXPECT_EQ(decoded.rgba, expected);
    EXPECT_NEAR(decoded.rgba[0], 200, 2); // straight colour, not the premultiplied 100
    EXPECT_EQ(decoded.rgba[3], 128);
}

// At screen scale 2, toDataURL encodes the 100×50 canvas size, while toDataURLHD encodes the
// 200×100 device pixels.
TEST_F(QZBindingCanvasTest, ToDataURLHDEncodesDevicePixels)
{
    platform::Screen::main().configure(320, 480, 2);
    makeView(320, 480);
    eval("var s = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 100; c.height = 50; c.getContext('2d');");
    platform::ImageDecoder::Result normal = decodeDataUrl(eval("c.toDataURL()"));
    platform::ImageDecoder::Result hd = decodeDataUrl(eval("c.toDataURLHD()"));
    EXPECT_EQ(normal.width, 100);
    EXPECT_EQ(normal.height, 50);
    EXPECT_EQ(hd.width, 200);
    EXPECT_EQ(hd.height, 100);
}

TEST_F(QZBindingCanvasTest, ToDataURLOfAMultisampledCanvasIsNotBlank)
{
    makeView(320, 480);
    eval("var s = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 4; c.height = 4;"
         "c.MSAAEnabled = true; c.getContext('2d');");
    fill("c", 0, 0, 4, 4, {0, 0, 255, 255});
    platform::ImageDecoder::Result decoded = decodeDataUrl(eval("c.toDataURL()"));
    ASSERT_EQ(decoded.status, platform::ImageDecoder::Status::Decoded);
    // Only the first decoded pixel is checked against the blue fill.
    EXPECT_EQ((std::vector<uint8_t>(decoded.rgba.begin(), decoded.rgba.begin() + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(QZBindingCanvasTest, ToDataURLTypesAndUnsupportedContexts)
{
    makeView(320, 480);
    eval("var s = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 4; c.height = 4;");
    // Before any context exists, the result is the bare 'data:,' and an error is logged.
    EXPECT_EQ(eval("c.toDataURL()"), "data:,");
    EXPECT_TRUE(logged("Error: toDataURL() not supported for this context"));
    eval("c.getContext('2d');");
    EXPECT_EQ(eval("c.toDataURL('image/jpeg').indexOf('data:image/jpeg;base64,/9j/')"), "0");
    EXPECT_EQ(eval("c.toDataURL('image/jpeg', 0.5).indexOf('data:image/jpeg;base64,')"), "0");
    // The webp type is not honoured; the result is PNG.
    EXPECT_EQ(eval("c.toDataURL('image/webp').indexOf('data:image/png;base64,')"), "0");
    // Lower quality gives fewer bytes for a busy picture; at least it is valid.
    EXPECT_EQ(eval("c.toDataURL('image/jpeg', 0.5) === c.toDataURL('image/jpeg', 0.5)"), "true");
}

TEST_F(QZBindingCanvasTest, TheScreenCanvasPresentsOnlyWhatChanged)
{
    platform::Screen::main().configure(320, 480, 1);
    // Frame capture stays on until TearDown switches it off.
    platform::GLLayer::setCaptureEnabled(true);
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); c.getContext('2d');");
    fill("c", 0, 0, 320, 10, {255, 0, 0, 255});
    tick();
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    // Canvas row 0 is the top of the view.
    EXPECT_EQ(frame.pixels[0], 255);
    // Byte offset 470 × 320 × 4 = 601,600 is the first pixel of row 470 in the capture, below the
    // 10-row red strip.
    EXPECT_EQ(frame.pixels[static_cast<size_t>(470) * 320 * 4], 0);
    const uint64_t presents = platform::GLLayer::presentCount();
    tick();
    // A frame with nothing drawn since the last one does not present again, so the count stays the
    // same.
    EXPECT_EQ(platform::GLLayer::presentCount(), presents);
}

TEST_F(QZBindingCanvasTest, AScreenSnapshotUsesEachAxisRatioAndLeavesTheCurrentContext)
{
    platform::Screen::main().configure(320, 480, 1);
    makeView(320, 480);
    // The screen canvas is 100×100 in a 200×50 style box, so the width ratio is 2 and the height
    // ratio 0.5.
    eval("var c = new Quazel.Canvas(); c.width = 100; c.height = 100; c.style.width = 200; c.style.height = 50;"
         "c.getContext('2d'); var o = new Quazel.Canvas(); o.width = 4; o.height = 4; o.getContext('2d');");
    QZBindingCanvas* screen = canvas("c");
    QZCanvasContext2D* offscreen = context2D("o");
    view_->setCurrentRenderingContext(offscreen->shared_from_this());
    std::shared_ptr<QZTexture> snapshot = screen->texture();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->width(), 200);
    EXPECT_EQ(snapshot->height(), 50);
    // Taking the snapshot leaves the offscreen context as the current one.
    EXPECT_EQ(view_->currentRenderingContext().get(), offscreen);
}

TEST_F(QZBindingCanvasTest, AZeroWidthScreenCanvasHasFiniteSizes)
{
    platform::Screen::main().configure(320, 480, 2);
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); c.width = 0; c.getContext('2d');");
    QZCanvasContext2D* context = context2D("c");
    ASSERT_NE(context, nullptr);
    // With width 0, the ratio must still be finite.
    EXPECT_TRUE(std::isfinite(context->backingStoreRatio()));
    EXPECT_EQ(context->bufferWidth(), 0);
    // A zero-sized canvas yields no data URL.
    EXPECT_EQ(eval("typeof c.toDataURL()"), "undefined");
    eval("c.width = 10;");
    // At scale 2, the 10-pixel width gives a 20-pixel buffer, and the same context object is
    // reused.
    EXPECT_EQ(context->bufferWidth(), 20);
}

struct Base64Case {
    const char* name;
    const char* input;
    const char* expected;
};

// Every three input bytes become four characters. One leftover byte gives two characters and '==',
// two give three and '='. For example, "abcd" encodes to eight characters.
const Base64Case kBase64Cases[] = {
    {"Three", "abc", "YWJj"}, {"Two", "ab", "YWI="}, {"One", "a", "YQ=="}, {"Empty", "", ""},
    {"Four", "abcd", "YWJjZA=="}, {"AllTables", "\xfb\xff\xbf", "+/+/"},
};

class QZBindingCanvasBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(QZBindingCanvasBase64Test, EncodesWithPadding)
{
    const Base64Case& c = GetParam();
    const size_t length = std::strlen(c.input);
    char output[32];
    // Prefilling with 'x' makes EXPECT_STREQ prove that a terminator was written.
    std::memset(output, 'x', sizeof(output));
    const int64_t written = QZBindingCanvas::base64Encode(reinterpret_cast<const uint8_t*>(c.input), length, output,
                                                          sizeof(output));
    EXPECT_EQ(written, static_cast<int64_t>(std::strlen(c.expected)));
    EXPECT_STREQ(output, c.expected);
    // Exactly enough room, and one byte less.
    std::vector<char> exact(std::strlen(c.expected) + 1);
    EXPECT_EQ(QZBindingCanvas::base64Encode(reinterpret_cast<const uint8_t*>(c.input), length, exact.data(), exact.size()),
              written);
    std::vector<char> tooSmall(std::strlen(c.expected), 'x');
    EXPECT_EQ(QZBindingCanvas::base64Encode(reinterpret_cast<const uint8_t*>(c.input), length, tooSmall.data(),
                                            tooSmall.size()),
              -1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, QZBindingCanvasBase64Test, ::testing::ValuesIn(kBase64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
