#include "canvas/2d/QZBindingCanvasContext2DTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bind2dtest;

namespace {

// Converting an argument can run script that draws on another canvas and so
// makes that one current. Each member must convert everything first: its
// own drawing lands on its own canvas, and the other keeps what it drew.
struct OrderCase {
    const char* member;
    // Runs on canvas `a`; arg(n) is n and text(s) is s, each drawing all of
    // canvas `b` green while it is converted.
    const char* script;
    std::vector<Probe> probes;
    // Text: some pixel of `a` is red (glyph shapes vary with the font).
    bool anyRed = false;
};

class ArgumentOrderTest : public Binding2DFixture, public ::testing::WithParamInterface<OrderCase> {
protected:
    void SetUp() override
    {
        Binding2DFixture::SetUp();
        makeCanvas("a", 32, 32);
        makeCanvas("b", 32, 32);
        makeCanvas("src", 8, 8);
        eval("srcCtx.fillStyle = '#0000ff'; srcCtx.fillRect(0, 0, 8, 8);"
             "var blue = aCtx.createImageData(8, 8);"
             "for (var i = 0; i < blue.data.length; i += 4) { blue.data[i + 2] = 255; blue.data[i + 3] = 255; }"
             "function paintB() { bCtx.fillStyle = '#00ff00'; bCtx.fillRect(0, 0, 32, 32); }"
             "function arg(n) { return { valueOf: function () { paintB(); return n; } }; }"
             "function text(s) { return { toString: function () { paintB(); return s; } }; }");
    }
};

TEST_P(ArgumentOrderTest, DrawingStaysOnItsOwnCanvas)
{
    eval(GetParam().script);
    for (int y = 0; y < 32; y += 3) {
        for (int x = 0; x < 32; x += 3) {
            const Pixel actual = pixel("bCtx", x, y);
            ASSERT_TRUE(near(actual, kGreen)) << "b at (" << x << ", " << y << "): " << describe(actual);
        }
    }
    expectProbes("aCtx", GetParam().probes);
    if (GetParam().anyRed) {
        int red = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x)
                red += pixel("aCtx", x, y)[0] > 128;
        }
        EXPECT_GT(red, 0);
    }
}

std::string orderName(const ::testing::TestParamInfo<OrderCase>& info)
{
    return info.param.member;
}

INSTANTIATE_TEST_SUITE_P(
    Members, ArgumentOrderTest,
    ::testing::Values(
        OrderCase{"fillRect", "aCtx.fillStyle = '#ff0000'; aCtx.fillRect(arg(16), 16, 8, 8);",
                  {{20, 20, kRed}, {4, 4, kClear}}},
        OrderCase{"strokeRect",
                  "aCtx.strokeStyle = '#ff0000'; aCtx.lineWidth = 4; aCtx.strokeRect(arg(16), 16, 8, 8);",
                  {{16, 20, kRed}, {20, 20, kClear}}},
        OrderCase{"clearRect",
                  "aCtx.fillStyle = '#ff0000'; aCtx.fillRect(0, 0, 32, 32); aCtx.clearRect(arg(16), 16, 8, 8);",
                  {{20, 20, kClear}, {4, 4, kRed}}},
        OrderCase{"drawImage", "aCtx.drawImage(src, arg(16), 16);", {{20, 20, kBlue}, {4, 4, kClear}}},
        OrderCase{"putImageData", "aCtx.putImageData(blue, arg(16), 16);", {{20, 20, kBlue}, {4, 4, kClear}}},
        OrderCase{"fill", "aCtx.fillStyle = '#ff0000'; aCtx.rect(16, 16, 8, 8); aCtx.fill(text('nonzero'));",
                  {{20, 20, kRed}, {4, 4, kClear}}},
        OrderCase{"clip",
                  "aCtx.rect(16, 16, 8, 8); aCtx.clip(text('nonzero')); aCtx.fillStyle = '#ff0000';"
                  "aCtx.fillRect(0, 0, 32, 32);",
                  {{20, 20, kRed}, {4, 4, kClear}}},
        OrderCase{"fillText", "aCtx.font = '24px Arial'; aCtx.fillStyle = '#ff0000'; aCtx.fillText('W', arg(2), 26);",
                  {}, true},
        OrderCase{"strokeText",
                  "aCtx.font = '24px Arial'; aCtx.strokeStyle = '#ff0000'; aCtx.lineWidth = 3;"
                  "aCtx.strokeText(text('W'), 2, 26);",
                  {}, true}),
    orderName);

} // namespace
