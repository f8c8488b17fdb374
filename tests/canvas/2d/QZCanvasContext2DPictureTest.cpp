#include "canvas/2d/QZBindingCanvasContext2DTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bind2dtest;

namespace {

// Pictures the 2D context once drew wrong, each checked on read-back
// pixels of a 64 x 64 canvas `c` (ratio 1) drawn by script. Probes sit on
// pixel centres, so gradient colours are a few steps off their exact value.
struct PictureCase {
    const char* name;
    const char* script;
    std::vector<Probe> probes;
};

class PictureTest : public Binding2DFixture, public ::testing::WithParamInterface<PictureCase> {
protected:
    void SetUp() override
    {
        Binding2DFixture::SetUp();
        makeCanvas("c", 64, 64);
    }
};

TEST_P(PictureTest, DrawsWhatBrowsersDraw)
{
    eval(GetParam().script);
    expectProbes("cCtx", GetParam().probes, 8);
}

std::string pictureName(const ::testing::TestParamInfo<PictureCase>& info)
{
    return info.param.name;
}

constexpr Pixel kHalfRedBlue{128, 0, 127, 255};

// ---- Gradients --------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Gradients, PictureTest,
    ::testing::Values(
        // Outer circle to centre: the end colour at the centre, the start
        // colour beyond the start circle.
        PictureCase{"RadialStartLargerThanEnd",
                    "var g = cCtx.createRadialGradient(32, 32, 30, 32, 32, 0);"
                    "g.addColorStop(0, '#ff0000'); g.addColorStop(1, '#0000ff');"
                    "cCtx.fillStyle = g; cCtx.fillRect(0, 0, 64, 64);",
                    {{32, 32, kBlue}, {1, 1, kRed}, {62, 62, kRed}}},
        // The start circle touches the end circle from inside: t is linear.
        PictureCase{"RadialTouchingFromInside",
                    "var g = cCtx.createRadialGradient(16, 32, 0, 32, 32, 16);"
                    "g.addColorStop(0, '#ff0000'); g.addColorStop(1, '#0000ff');"
                    "cCtx.fillStyle = g; cCtx.fillRect(0, 0, 64, 64);",
                    {{32, 32, kHalfRedBlue}, {47, 32, kBlue}, {32, 60, kBlue}}},
        PictureCase{"RadialEqualCirclesPaintNothing",
                    "var g = cCtx.createRadialGradient(32, 32, 10, 32, 32, 10);"
                    "g.addColorStop(0, '#ff0000'); g.addColorStop(1, '#0000ff');"
                    "cCtx.fillStyle = g; cCtx.fillRect(0, 0, 64, 64);",
                    {{32, 32, kClear}, {38, 32, kClear}, {1, 1, kClear}}},
        // Coinciding points paint nothing, and the path's cover pass still
        // resets the stencil: a later fill paints only its own shape.
        PictureCase{"LinearCoincidingPointsPaintNothing",
                    "var g = cCtx.createLinearGradient(10, 10, 10, 10);"
                    "g.addColorStop(0, '#ff0000'); g.addColorStop(1, '#0000ff');"
                    "cCtx.fillStyle = g; cCtx.fillRect(0, 0, 32, 64);"
                    "cCtx.beginPath(); cCtx.rect(32, 0, 32, 32); cCtx.fill();"
                    "cCtx.fillStyle = '#00ff00'; cCtx.beginPath(); cCtx.rect(32, 32, 32, 32); cCtx.fill();",
                    {{10, 10, kClear}, {16, 50, kClear}, {48, 16, kClear}, {48, 48, kGreen}}}),
    pictureName);

// ---- Strokes, transforms and arcs ----------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Shapes, PictureTest,
    ::testing::Values(
        // A path that goes out and exactly back: the round join is a half
        // disc beyond the turning vertex; bevel and miter end flat there.
        PictureCase{"RoundJoinAtReversal",
                    "cCtx.strokeStyle = '#ff0000'; cCtx.lineWidth = 10; cCtx.lineJoin = 'round';"
                    "cCtx.beginPath(); cCtx.moveTo(10, 32); cCtx.lineTo(40, 32); cCtx.lineTo(10, 32); cCtx.stroke();",
                    {{43, 32, kRed}, {25, 32, kRed}, {47, 32, kClear}}},
        PictureCase{"BevelJoinAtReversal",
                    "cCtx.strokeStyle = '#ff0000'; cCtx.lineWidth = 10; cCtx.lineJoin = 'bevel';"
                    "cCtx.beginPath(); cCtx.moveTo(10, 32); cCtx.lineTo(40, 32); cCtx.lineTo(10, 32); cCtx.stroke();",
                    {{43, 32, kClear}, {25, 32, kRed}}},
        PictureCase{"MiterJoinAtReversal",
                    "cCtx.strokeStyle = '#ff0000'; cCtx.lineWidth = 10; cCtx.lineJoin = 'miter';"
                    "cCtx.beginPath(); cCtx.moveTo(10, 32); cCtx.lineTo(40, 32); cCtx.lineTo(10, 32); cCtx.stroke();",
                    {{43, 32, kClear}, {25, 32, kRed}}},
        // A zero-width rectangle turns back at both ends, the closing one
        // included.
        PictureCase{"RoundJoinsOfAZeroWidthRect",
                    "cCtx.strokeStyle = '#ff0000'; cCtx.lineWidth = 10; cCtx.lineJoin = 'round';"
                    "cCtx.strokeRect(32, 15, 0, 30);",
                    {{32, 12, kRed}, {32, 47, kRed}, {32, 30, kRed}, {32, 52, kClear}}},
        PictureCase{"BevelJoinsOfAZeroWidthRect",
                    "cCtx.strokeStyle = '#ff0000'; cCtx.lineWidth = 10; cCtx.lineJoin = 'bevel';"
                    "cCtx.strokeRect(32, 15, 0, 30);",
                    {{32, 12, kClear}, {32, 47, kClear}, {32, 30, kRed}}},
        // A transform call with a value that is not finite is ignored.
        PictureCase{"TranslateNaN",
                    "cCtx.translate(NaN, 0); cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 8, 8);", {{4, 4, kRed}}},
        PictureCase{"ScaleInfinity",
                    "cCtx.scale(Infinity, 1); cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 8, 8);", {{4, 4, kRed}}},
        PictureCase{"RotateNaN", "cCtx.rotate(NaN); cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 8, 8);",
                    {{4, 4, kRed}}},
        PictureCase{"TransformInfinity",
                    "cCtx.transform(1, 0, 0, 1, -Infinity, 0); cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 8, 8);",
                    {{4, 4, kRed}}},
        PictureCase{"SetTransformNaN",
                    "cCtx.translate(16, 16); cCtx.setTransform(NaN, 0, 0, 1, 0, 0);"
                    "cCtx.fillStyle = '#ff0000'; cCtx.fillRect(0, 0, 8, 8);",
                    {{20, 20, kRed}, {4, 4, kClear}}},
        // A sweep of a full turn or more is a full circle; less is not.
        PictureCase{"ArcFullTurnAndABit",
                    "cCtx.fillStyle = '#ff0000'; cCtx.beginPath();"
                    "cCtx.arc(32, 32, 20, 0, 2 * Math.PI + 0.1); cCtx.fill();",
                    {{45, 19, kRed}, {19, 45, kRed}, {19, 19, kRed}, {45, 45, kRed}}},
        PictureCase{"ArcTwoTurns",
                    "cCtx.fillStyle = '#ff0000'; cCtx.beginPath(); cCtx.arc(32, 32, 20, 0, 4 * Math.PI); cCtx.fill();",
                    {{45, 19, kRed}, {19, 45, kRed}, {19, 19, kRed}, {45, 45, kRed}}},
        PictureCase{"ArcFullTurnAndABitAnticlockwise",
                    "cCtx.fillStyle = '#ff0000'; cCtx.beginPath();"
                    "cCtx.arc(32, 32, 20, 1, 1 - 2 * Math.PI - 0.1, true); cCtx.fill();",
                    {{45, 19, kRed}, {19, 45, kRed}, {19, 19, kRed}, {45, 45, kRed}}},
        PictureCase{"ArcThreeQuarters",
                    "cCtx.fillStyle = '#ff0000'; cCtx.beginPath(); cCtx.arc(32, 32, 20, 0, 1.5 * Math.PI); cCtx.fill();",
                    {{45, 19, kClear}, {19, 45, kRed}, {19, 19, kRed}, {45, 45, kRed}}}),
    pictureName);

// ---- Curves under large scales ---------------------------------------------------

class CurveScaleTest : public Binding2DFixture {};

// The same on-screen curve drawn at scale 1 and at scale 1000 with its user
// coordinates divided by 1000 covers the same pixels, not its chord.
TEST_F(CurveScaleTest, ACurveIsTheSameCurveAtAnyScale)
{
    makeCanvas("one", 64, 64);
    makeCanvas("big", 64, 64);
    eval("function curve(ctx, k) {"
         "  ctx.fillStyle = '#ff0000'; ctx.beginPath(); ctx.moveTo(4 / k, 60 / k);"
         "  ctx.bezierCurveTo(4 / k, 4 / k, 60 / k, 4 / k, 60 / k, 60 / k);"
         "  ctx.quadraticCurveTo(32 / k, 40 / k, 4 / k, 60 / k); ctx.fill();"
         "}"
         "curve(oneCtx, 1); bigCtx.scale(1000, 1000); curve(bigCtx, 1000);");
    // Between the cubic's top (y 18) and its chord (y 60).
    EXPECT_TRUE(near(pixel("bigCtx", 32, 22), kRed)) << describe(pixel("bigCtx", 32, 22));
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            differing += !near(pixel("oneCtx", x, y), pixel("bigCtx", x, y), 64);
    }
    EXPECT_LE(differing, 4);
}

// ---- putImageData is a pixel copy ------------------------------------------------

class PutImageDataCopyTest : public Binding2DFixture {
protected:
    // Device pixels 0 to n - 1 of one device row.
    void expectRow(const std::string& contextExpression, int y, const std::vector<Pixel>& expected)
    {
        for (size_t x = 0; x < expected.size(); ++x)
            expectPixel(contextExpression, static_cast<int>(x), y, expected[x]);
    }
};

TEST_F(PutImageDataCopyTest, RoundTripOnARatioTwoCanvasKeepsTheBytes)
{
    makeCanvas("r", 16, 16, true);
    ASSERT_EQ(evalNumber("rCtx.backingStorePixelRatio"), 2);
    // Distinct translucent pixels whose premultiplied form is exact.
    const std::string bytes = "255,0,0,255,0,0,255,128,0,255,0,51,255,255,0,255,"
                              "0,255,255,128,255,0,255,51,255,255,255,255,0,0,0,0,"
                              "0,0,255,255,255,0,0,128,0,255,0,255,255,255,0,51";
    eval("var d = rCtx.createImageData(4, 3); var src = [" + bytes +
         "]; for (var i = 0; i < src.length; ++i) d.data[i] = src[i];");
    for (int round = 0; round < 3; ++round) {
        eval("rCtx.putImageData(d, 5, 6); d = rCtx.getImageData(5, 6, 4, 3);");
        EXPECT_EQ(eval("Array.prototype.join.call(d.data, ',')"), bytes) << "round " << round;
    }
}

TEST_F(PutImageDataCopyTest, EachPixelCoversItsOwnDevicePixels)
{
    makeCanvas("r", 16, 16, true);
    eval("var d = rCtx.createImageData(2, 1);"
         "d.data.set([255, 0, 0, 255, 0, 0, 255, 255]); rCtx.putImageData(d, 0, 0);");
    expectRow("rCtx", 0, {kRed, kRed, kBlue, kBlue});
    expectRow("rCtx", 1, {kRed, kRed, kBlue, kBlue});
}

TEST_F(PutImageDataCopyTest, LaterDrawsStillSmooth)
{
    makeCanvas("src", 2, 1);
    makeCanvas("dst", 64, 4);
    eval("srcCtx.fillStyle = '#ff0000'; srcCtx.fillRect(0, 0, 1, 1);"
         "srcCtx.fillStyle = '#0000ff'; srcCtx.fillRect(1, 0, 1, 1);"
         "var d = dstCtx.createImageData(1, 1); dstCtx.putImageData(d, 0, 0);"
         "dstCtx.drawImage(src, 0, 0, 64, 4);");
    const Pixel middle = pixel("dstCtx", 32, 2);
    EXPECT_GT(middle[0], 40) << describe(middle);
    EXPECT_GT(middle[2], 40) << describe(middle);
}

} // namespace
