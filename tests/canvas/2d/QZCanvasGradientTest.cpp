/*
 * Covers QZCanvasGradient in three layers. The first is bake, a pure function from colour stops to
 * a 1024-texel RGBA row, along with stop sorting and premultiplying. The second is the lazily
 * baked texture and its use as a fill through QZCanvasContext2D. The third is the
 * QZBindingCanvasGradient script object, driven by evaluating script against a global g that wraps
 * a native gradient. Stops carry an offset, the order they were added and a premultiplied colour,
 * and the tables show that bake sorts them itself. The binding tests read results on the native
 * side, check that the log stays empty, and check that collected script objects release their
 * references to the gradient.
 */
#include "canvas/2d/QZCanvasGradient.h"

#include "Canvas2DTestSupport.h"
#include "canvas/2d/QZBindingCanvasGradient.h"
#include "canvas/2d/QZBindingCanvasPattern.h"
#include "canvas/2d/QZCanvasPattern.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJSString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace canvas2dtest;

namespace {

// Opaque green, for stops meant to stand out from red and blue.
constexpr RGBAColor kLime{0, 255, 0, 255};
// NaN and the infinities serve as offsets that addStop and bake leave out.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Pixel texel(const QZCanvasGradient::RampPixels& row, int index)
{
    // Texel index × 4 is the byte offset of its RGBA quadruple in the row.
    const size_t at = static_cast<size_t>(index) * 4;
    return {row[at], row[at + 1], row[at + 2], row[at + 3]};
}

// ---- The bake, as a pure function ----------------------------------------------

struct BakeCase {
    // Used as the test-name suffix by the instantiation below.
    const char* name;
    std::vector<QZColorStop> stops; // premultiplied, as the gradient keeps them
    // A texel index and the bytes expected there.
    std::vector<std::pair<int, Pixel>> texels;
};

// Offsets become byte positions in the 4096-byte row, offset × 4096. For example, 0.5 gives byte
// 2048, which is texel 512, so the equal-offset cases put their sharp edge between texels 511 and
// 512.
const BakeCase kBakeCases[] = {
    {"NoStopsStayTransparent", {}, {{0, {0, 0, 0, 0}}, {512, {0, 0, 0, 0}}, {1023, {0, 0, 0, 0}}}},
    {"RedToBlue",
     {{0, 0, kRedColor}, {1, 1, kBlueColor}},
     {{0, {255, 0, 0, 255}},
      {1, {254, 0, 0, 255}},
      {512, {127, 0, 127, 255}},
      {1022, {0, 0, 254, 255}},
      {1023, {0, 0, 255, 255}}}},
    {"AddedBlueFirstGivesTheSameRow",
     {{1, 0, kBlueColor}, {0, 1, kRedColor}},
     {{0, {255, 0, 0, 255}}, {512, {127, 0, 127, 255}}, {1023, {0, 0, 255, 255}}}},
    {"OneStopIsUniform",
     {{0.5f, 0, kLime}},
     {{0, {0, 255, 0, 255}}, {511, {0, 255, 0, 255}}, {512, {0, 255, 0, 255}}, {1023, {0, 255, 0, 255}}}},
    {"OneStopAtTheEndIsUniform", {{1, 0, kRedColor}}, {{0, {255, 0, 0, 255}}, {1023, {255, 0, 0, 255}}}},
    {"FirstAndLastColoursFillTheEnds",
     {{0.25f, 0, kLime}, {0.75f, 1, kRedColor}},
     {{0, {0, 255, 0, 255}},
      {255, {0, 255, 0, 255}},
      {256, {0, 255, 0, 255}},
      {512, {127, 127, 0, 255}},
      {767, {254, 0, 0, 255}},
      {768, {255, 0, 0, 255}},
      {1023, {255, 0, 0, 255}}}},
    {"EqualOffsetsMakeASharpEdge",
     {{0, 0, kRedColor}, {1, 1, kBlueColor}, {0.5f, 2, kRedColor}, {0.5f, 3, kBlueColor}},
     {{0, {255, 0, 0, 255}}, {511, {255, 0, 0, 255}}, {512, {0, 0, 255, 255}}, {1023, {0, 0, 255, 255}}}},
    {"EqualOffsetsFollowTheOrderAddedNotTheListOrder",
     {{0.5f, 3, kRedColor}, {0.5f, 2, kBlueColor}, {0, 0, kBlueColor}, {1, 1, kRedColor}},
     {{0, {0, 0, 255, 255}}, {511, {0, 0, 255, 255}}, {512, {255, 0, 0, 255}}, {1023, {255, 0, 0, 255}}}},
    // 0.0005 x 4096 is two bytes: half a pixel, which gets the colour the
    // segment starts from.
    {"ASpanBelowOnePixelWritesTheEarlierColour",
     {{0, 0, kRedColor}, {0.0005f, 1, kBlueColor}},
     {{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}, {1023, {0, 0, 255, 255}}}},
    {"TheRowEndsOnTheLastStopExactly",
     {{0, 0, kRedColor}, {0.9999f, 1, kBlueColor}},
     {{0, {255, 0, 0, 255}}, {1023, {0, 0, 255, 255}}}},
    {"LaterStopsAfterAFullRowAreNotLookedAt",
     {{0, 0, kRedColor}, {1, 1, kBlueColor}, {1, 2, kLime}},
     {{1022, {0, 0, 254, 255}}, {1023, {0, 0, 255, 255}}}},
    {"TranslucentStopsInterpolateAlpha",
     {{0, 0, {0, 0, 0, 0}}, {1, 1, kBlueColor}},
     {{0, {0, 0, 0, 0}}, {512, {0, 0, 127, 127}}, {1023, {0, 0, 255, 255}}}},
    {"NonFiniteOffsetsAreLeftOut",
     {{0, 0, kRedColor}, {kNaN, 1, kLime}, {1, 2, kBlueColor}, {kInf, 3, kLime}, {-kInf, 4, kLime}},
     {{0, {255, 0, 0, 255}}, {512, {127, 0, 127, 255}}, {1023, {0, 0, 255, 255}}}},
    {"OffsetsBeyondTheRowAreClamped",
     {{-0.5f, 0, kRedColor}, {1.5f, 1, kBlueColor}},
     {{0, {255, 0, 0, 255}}, {512, {127, 0, 127, 255}}, {1023, {0, 0, 255, 255}}}},
    {"HugeOffsetsAreClamped",
     {{-3e38f, 0, kRedColor}, {3e38f, 1, kBlueColor}},
     {{0, {255, 0, 0, 255}}, {512, {127, 0, 127, 255}}, {1023, {0, 0, 255, 255}}}},
};

// Runs the test body once for each entry of kBakeCases.
class GradientBakeTest : public ::testing::TestWithParam<BakeCase> {};

TEST_P(GradientBakeTest, GivesTheExpectedTexels)
{
    const BakeCase& c = GetParam();
    // The stops go in as listed, unsorted.
    const QZCanvasGradient::RampPixels row = QZCanvasGradient::bake(c.stops);
    for (const auto& [index, expected] : c.texels)
        EXPECT_EQ(texel(row, index), expected) << "texel " << index << " is " << describe(texel(row, index));
}

INSTANTIATE_TEST_SUITE_P(Table, GradientBakeTest, ::testing::ValuesIn(kBakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GradientBake, ColoursBetweenStopsMoveOneWayAndStayPremultiplied)
{
    // Stop bytes: 0.1 -> 409 (pixel 102 the last before it), 0.6 -> 2457
    // (pixel 614), 0.9 -> 3686 (pixel 921).
    const QZCanvasGradient::RampPixels row = QZCanvasGradient::bake(std::vector<QZColorStop>{
        {0.1f, 0, {200, 10, 0, 255}}, {0.6f, 1, {10, 200, 0, 255}}, {0.9f, 2, {0, 0, 0, 0}}});
    // Every texel from 1 on is compared with the one before it.
    for (int i = 1; i < QZCanvasGradient::kRampWidth; ++i) {
        const Pixel a = texel(row, i - 1);
        const Pixel b = texel(row, i);
        // Up to the first stop, the row holds that stop's colour.
        if (i <= 102) {
            EXPECT_EQ(b, (Pixel{200, 10, 0, 255})) << i;
        } else if (i <= 614) {
            // From red to green: red falls and green rises, texel by texel.
            EXPECT_LE(b[0], a[0]) << i;
            EXPECT_GE(b[1], a[1]) << i;
        } else if (i == 615) {
            // A new segment starts from the stop's colour itself, which the
            // running sums of the segment before may miss by one.
            EXPECT_LE(std::abs(b[0] - a[0]), 1) << i;
        } else if (i <= 921) {
            // From green to transparent: all four channels fall.
            for (size_t ch = 0; ch < 4; ++ch)
                EXPECT_LE(b[ch], a[ch]) << i;
        } else {
            // Past the last stop, the row holds its transparent colour.
            EXPECT_EQ(b, (Pixel{0, 0, 0, 0})) << i;
        }
        // Premultiplied colour never exceeds alpha; blue is 0 throughout, so red and green
        // suffice.
        EXPECT_LE(std::max(b[0], b[1]), b[3]) << "colour above alpha at texel " << i;
    }
}

TEST(GradientStops, SortByOffsetThenByTheOrderAdded)
{
    std::vector<QZColorStop> stops;
    // Many ties listed against the order they were added: an unstable or
    // list-order sort gets them wrong.
    for (uint32_t i = 0; i < 40; ++i)
        stops.push_back({0.5f, 100 - i, {static_cast<uint8_t>(i), 0, 0, 255}});
    // A NaN offset, which sortedStops drops.
    stops.push_back({kNaN, 5, kLime});
    stops.push_back({0.25f, 7, kLime});
    stops.push_back({0.75f, 1, kBlueColor});
    // A second stop at 0.25: order 3 must come before order 7 and be first overall.
    stops.push_back({0.25f, 3, kRedColor});
    const std::vector<QZColorStop> sorted = QZCanvasGradient::sortedStops(stops);
    // 44 stops in, 43 out.
    ASSERT_EQ(sorted.size(), stops.size() - 1) << "the NaN stop is left out";
    for (size_t i = 1; i < sorted.size(); ++i) {
        // Strictly ascending by offset, with ties strictly ascending by order.
        const bool ordered = sorted[i - 1].pos < sorted[i].pos ||
                             (sorted[i - 1].pos == sorted[i].pos && sorted[i - 1].order < sorted[i].order);
        EXPECT_TRUE(ordered) << "at " << i;
    }
    EXPECT_EQ(sorted.front().order, 3u);
    // 0.75 is the largest offset, so its stop ends the list.
    EXPECT_EQ(sorted.back().order, 1u);
}

struct PremultiplyCase {
    const char* name;
    RGBAColor color;
    RGBAColor expected;
};

// The cases match c × a / 255 truncated: 200 × 128 / 255 = 100.4 → 100, then 50.2 → 50 and 25.1 →
// 25.
const PremultiplyCase kPremultiplyCases[] = {
    {"Opaque", {255, 128, 64, 255}, {255, 128, 64, 255}},
    {"HalfRed", {255, 0, 0, 127}, {127, 0, 0, 127}},
    {"Truncated", {200, 100, 50, 128}, {100, 50, 25, 128}},
    {"Transparent", {255, 255, 255, 0}, {0, 0, 0, 0}},
};

// Runs the test body once for each entry of kPremultiplyCases.
class GradientPremultiplyTest : public ::testing::TestWithParam<PremultiplyCase> {};

TEST_P(GradientPremultiplyTest, TruncatesEachChannel)
{
    const RGBAColor result = QZCanvasGradient::premultiply(GetParam().color);
    EXPECT_EQ(result, GetParam().expected) << int(result.r) << "," << int(result.g) << "," << int(result.b) << ","
                                           << int(result.a);
}

INSTANTIATE_TEST_SUITE_P(Table, GradientPremultiplyTest, ::testing::ValuesIn(kPremultiplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GradientStops, AddingKeepsTheOrderAndPremultiplies)
{
    auto gradient = QZCanvasGradient::createLinear({0, 0}, {10, 0});
    EXPECT_EQ(gradient->type(), QZGradientType::Linear);
    // A linear gradient reports r1 as 0.
    EXPECT_EQ(gradient->r1(), 0);
    // addStop returns true for a finite offset.
    EXPECT_TRUE(gradient->addStop(kBlueColor, 1));
    EXPECT_TRUE(gradient->addStop({255, 0, 0, 127}, 0));
    ASSERT_EQ(gradient->colorStops().size(), 2u);
    // colorStops keeps the order added, not the offset order: the stop at 1 comes first.
    EXPECT_EQ(gradient->colorStops()[0].pos, 1);
    EXPECT_EQ(gradient->colorStops()[0].order, 0u);
    EXPECT_EQ(gradient->colorStops()[1].order, 1u);
    // Half-alpha red is stored premultiplied: 255 × 127 / 255 = 127.
    EXPECT_EQ(gradient->colorStops()[1].color, (RGBAColor{127, 0, 0, 127}));
    // Out of range is the binding's check; the native side keeps it.
    EXPECT_TRUE(gradient->addStop(kLime, 2));
    EXPECT_EQ(gradient->colorStops().size(), 3u);
}

TEST(GradientStops, NonFiniteOffsetsAreDropped)
{
    auto gradient = QZCanvasGradient::createRadial({1, 2}, 3, {4, 5}, 6);
    EXPECT_EQ(gradient->type(), QZGradientType::Radial);
    EXPECT_EQ(gradient->p1(), (QZVector2{1, 2}));
    EXPECT_EQ(gradient->r1(), 3);
    EXPECT_EQ(gradient->p2(), (QZVector2{4, 5}));
    EXPECT_EQ(gradient->r2(), 6);
    // Each non-finite offset is refused with false and stores nothing.
    for (float offset : {kNaN, kInf, -kInf})
        EXPECT_FALSE(gradient->addStop(kRedColor, offset));
    EXPECT_TRUE(gradient->colorStops().empty());
    EXPECT_TRUE(gradient->addStop(kRedColor, 0.5f));
    // Refused stops take no order number, so the first accepted stop still gets 0.
    EXPECT_EQ(gradient->colorStops()[0].order, 0u);
}

// ---- Baking into a texture -----------------------------------------------------

class QZCanvasGradientTest : public Canvas2DFixture {
protected:
    void fillWith(QZCanvasContext2D& context, float x, float y, float w, float h, QZFillable* fill)
    {
        // Uses the current transform and a white vertex colour, so the ramp reaches the canvas
        // unscaled unless globalAlpha is below 1.
        context.pushFilledRect(x, y, w, h, fill, context.vertexWhite(), context.state()->transform);
    }
};

TEST_F(QZCanvasGradientTest, BakesLazilyAndAgainAfterANewStop)
{
    // The returned context is dropped; only what making one sets up is needed.
    makeContext(8, 8);
    auto gradient = QZCanvasGradient::createLinear({0, 0}, {10, 0});
    gradient->addStop(kRedColor, 0);
    // Adding a stop does not bake.
    EXPECT_FALSE(gradient->isBaked());
    std::shared_ptr<QZTexture> first = gradient->texture();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(gradient->isBaked());
    // The ramp is one row of 1024 texels.
    EXPECT_EQ(first->width(), 1024);
    EXPECT_EQ(first->height(), 1);
    EXPECT_EQ(gradient->texture(), first) << "no second bake without a change";

    gradient->addStop(kBlueColor, 1);
    // A new stop marks the gradient unbaked, and the next texture() makes a new texture.
    EXPECT_FALSE(gradient->isBaked());
    std::shared_ptr<QZTexture> second = gradient->texture();
    EXPECT_NE(second, first);

    const std::vector<uint8_t> uploaded = second->pixels();
    // colorStops is in the order added, and bake sorts it itself.
    const QZCanvasGradient::RampPixels expected = QZCanvasGradient::bake(gradient->colorStops());
    ASSERT_EQ(uploaded.size(), expected.size());
    EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), expected.begin()));
}

TEST_F(QZCanvasGradientTest, ALinearGradientRunsAlongItsLineAndClampsBeyondIt)
{
    auto context = makeContext(64, 8);
    auto gradient = QZCanvasGradient::createLinear({16, 0}, {48, 0});
    gradient->addStop(kRedColor, 0);
    gradient->addStop(kBlueColor, 1);
    // Fills the whole 64 × 8 canvas; the gradient line runs from x 16 to 48.
    fillWith(*context, 0, 0, 64, 8, gradient.get());

    EXPECT_TRUE(near(pixel(*context, 2, 4), {255, 0, 0, 255})) << describe(pixel(*context, 2, 4));
    // x 14 lies before the line's start, so it clamps to the first stop.
    EXPECT_TRUE(near(pixel(*context, 14, 4), {255, 0, 0, 255})) << describe(pixel(*context, 14, 4));
    // x 32.5: u 0.516 along the line.
    EXPECT_TRUE(near(pixel(*context, 32, 4), {123, 0, 131, 255}, 4)) << describe(pixel(*context, 32, 4));
    // x 50 lies past the line's end, so it clamps to blue.
    EXPECT_TRUE(near(pixel(*context, 50, 4), {0, 0, 255, 255})) << describe(pixel(*context, 50, 4));
    EXPECT_TRUE(near(pixel(*context, 63, 4), {0, 0, 255, 255})) << describe(pixel(*context, 63, 4));
    // Across the line the colour does not change.
    EXPECT_EQ(pixel(*context, 24, 0), pixel(*context, 24, 7));
}

TEST_F(QZCanvasGradientTest, ALinearGradientLivesInTheCoordinatesOfTheTransform)
{
    auto context = makeContext(64, 64);
    // Vertical in user space; the rotation by 90 degrees turns it to run
    // from right to left on the canvas.
    auto gradient = QZCanvasGradient::createLinear({0, 0}, {0, 64});
    gradient->addStop(kRedColor, 0);
    gradient->addStop(kBlueColor, 1);
    context->translate(64, 0);
    // After the translate and the rotation, user (x, y) lands at canvas (64 − y, x): user y 0 is
    // the right edge, and y 64 is the left.
    context->rotate(std::numbers::pi_v<float> / 2);
    fillWith(*context, 0, 0, 64, 64, gradient.get());

    // Canvas x 63.5 is user y 0.5, near the red start.
    EXPECT_TRUE(near(pixel(*context, 63, 10), {255, 0, 0, 255}, 6)) << describe(pixel(*context, 63, 10));
    // Canvas x 0.5 is user y 63.5, near the blue end.
    EXPECT_TRUE(near(pixel(*context, 0, 50), {0, 0, 255, 255}, 6)) << describe(pixel(*context, 0, 50));
    EXPECT_EQ(pixel(*context, 20, 0), pixel(*context, 20, 63)) << "constant along the canvas's columns";
}

TEST_F(QZCanvasGradientTest, ARadialGradientGrowsFromTheInnerCircle)
{
    auto context = makeContext(64, 64);
    auto gradient = QZCanvasGradient::createRadial({32, 32}, 0, {32, 32}, 32);
    gradient->addStop(kRedColor, 0);
    gradient->addStop(kBlueColor, 1);
    fillWith(*context, 0, 0, 64, 64, gradient.get());

    // At the centre the distance from the inner circle is close to 0, which gives red.
    EXPECT_TRUE(near(pixel(*context, 32, 32), {255, 0, 0, 255}, 8)) << describe(pixel(*context, 32, 32));
    // Centre (48.5, 32.5): 16.5 units out of 32.
    EXPECT_TRUE(near(pixel(*context, 48, 32), {123, 0, 131, 255}, 4)) << describe(pixel(*context, 48, 32));
    // (32.5, 48.5) is the same distance out, below the centre instead of to its right.
    EXPECT_TRUE(near(pixel(*context, 32, 48), {123, 0, 131, 255}, 4)) << describe(pixel(*context, 32, 48));
    // The corners lie beyond radius 32 and clamp to blue.
    EXPECT_TRUE(near(pixel(*context, 1, 1), {0, 0, 255, 255})) << describe(pixel(*context, 1, 1));
    EXPECT_TRUE(near(pixel(*context, 62, 62), {0, 0, 255, 255})) << describe(pixel(*context, 62, 62));
}

TEST_F(QZCanvasGradientTest, AGradientWithoutStopsDrawsNothing)
{
    auto context = makeContext(16, 16);
    fillRect(*context, 0, 0, 16, 16, kLime);
    auto gradient = QZCanvasGradient::createLinear({0, 0}, {16, 0});
    // With no stops the baked row is transparent, so source-over leaves the lime.
    fillWith(*context, 0, 0, 16, 16, gradient.get());
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 255, 0, 255}));
}

TEST_F(QZCanvasGradientTest, AStopAddedBetweenTwoDrawsLeavesTheFirstAsItWas)
{
    auto context = makeContext(64, 8);
    auto gradient = QZCanvasGradient::createLinear({0, 0}, {64, 0});
    gradient->addStop(kRedColor, 0);
    // Drawn while red is the only stop.
    fillWith(*context, 0, 0, 32, 8, gradient.get());
    // Red then blue at one offset: blue from there on, the whole row.
    gradient->addStop(kBlueColor, 0);
    // A new stop makes texture() return a new texture, so the first rectangle keeps its red-only
    // ramp while this one gets the blue.
    fillWith(*context, 32, 0, 32, 8, gradient.get());
    EXPECT_EQ(pixel(*context, 10, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 50, 4), (Pixel{0, 0, 255, 255}));
}

// ---- The script object ---------------------------------------------------------

class QZBindingCanvasGradientTest : public Canvas2DFixture {
protected:
    void SetUp() override
    {
        // makeView provides the view_ that wrap needs, and clearLog empties the log so each test
        // sees only its own messages.
        Canvas2DFixture::SetUp();
        makeView();
        gradient = QZCanvasGradient::createLinear({0, 0}, {100, 0});
        // g wraps the native gradient held in the field below.
        setGlobal("g", wrap(gradient));
        clearLog();
    }

    JSObjectRef wrap(std::shared_ptr<QZCanvasGradient> native)
    {
        // Makes a new script object over native; as checked below, it gives null for a null
        // gradient or a null view.
        return QZBindingCanvasGradient::createJSObjectWithContext(context(), view_.get(), std::move(native));
    }

    void setGlobal(const char* name, JSValueRef value)
    {
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(name), value, 0, nullptr);
    }

    JSValueRef evalValue(const char* script)
    {
        // Like the fixture's eval, but returns the value itself rather than its text.
        return JSEvaluateScript(context(), QZJSString(script), nullptr, nullptr, 0, nullptr);
    }

    JSValueRef global(const char* name)
    {
        return JSObjectGetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(name), nullptr);
    }

    // The native side of g; tests read its stops directly.
    std::shared_ptr<QZCanvasGradient> gradient;
};

struct AddColorStopCase {
    const char* name;
    const char* call; // on the global gradient object g
    // Whether the call must store a stop; pos and color are then the stored values expected.
    bool adds;
    float pos = 0;
    RGBAColor color;
};

// Rejected calls store nothing. They cover offsets outside 0..1, non-finite offsets, offsets that
// do not convert, missing arguments, and conversions that throw.
const AddColorStopCase kAddColorStopCases[] = {
    {"NoArguments", "g.addColorStop()", false},
    {"OneArgument", "g.addColorStop(0.5)", false},
    {"BelowZero", "g.addColorStop(-0.1, 'red')", false},
    {"AboveOne", "g.addColorStop(1.5, 'red')", false},
    {"NaN", "g.addColorStop(NaN, 'red')", false},
    {"NotANumberText", "g.addColorStop('half', 'red')", false},
    {"Infinity", "g.addColorStop(Infinity, 'red')", false},
    {"MinusInfinity", "g.addColorStop(-Infinity, 'red')", false},
    // A throwing conversion stops the call; the exception is the caller's.
    {"OffsetThatThrows", "(function () { try { g.addColorStop({valueOf() { throw 1; }}, 'red'); } catch (e) {} })()", false},
    {"Zero", "g.addColorStop(0, 'red')", true, 0, {255, 0, 0, 255}},
    {"One", "g.addColorStop(1, '#00f')", true, 1, {0, 0, 255, 255}},
    {"NumberText", "g.addColorStop('0.25', '#00ff00')", true, 0.25f, {0, 255, 0, 255}},
    // Numbers are read as everywhere in the engine: undefined is 0 there.
    {"UndefinedIsZero", "g.addColorStop(undefined, 'red')", true, 0, {255, 0, 0, 255}},
    {"NullIsZero", "g.addColorStop(null, 'blue')", true, 0, {0, 0, 255, 255}},
    {"TrueIsOne", "g.addColorStop(true, 'blue')", true, 1, {0, 0, 255, 255}},
    {"ExtraArgumentsIgnored", "g.addColorStop(0.5, 'lime', 'x')", true, 0.5f, {0, 255, 0, 255}},
    // Single precision first, then the range.
    {"JustAboveOneRoundsToOne", "g.addColorStop(1.00000001, 'red')", true, 1, {255, 0, 0, 255}},
    {"TranslucentIsPremultiplied", "g.addColorStop(0, 'rgba(255,0,0,0.5)')", true, 0, {127, 0, 0, 127}},
    {"NotAColourIsOpaqueBlack", "g.addColorStop(0.5, 'foo')", true, 0.5f, {0, 0, 0, 255}},
    {"ColourThatThrows", "(function () { try { g.addColorStop(0.5, {toString() { throw 1; }}); } catch (e) {} })()", false},
    {"TransparentKeyword", "g.addColorStop(0.5, 'transparent')", true, 0.5f, {0, 0, 0, 0}},
};

class AddColorStopTest : public QZBindingCanvasGradientTest,
                         public ::testing::WithParamInterface<AddColorStopCase> {};

TEST_P(AddColorStopTest, AddsOrIgnores)
{
    const AddColorStopCase& c = GetParam();
    // typeof shows the call's result; the throwing cases catch inside a function, which returns
    // undefined.
    EXPECT_EQ(eval(std::string("typeof ") + c.call), "undefined") << "the result is undefined";
    // No case, accepted or not, writes to the log.
    EXPECT_TRUE(logText().empty()) << logText();
    if (!c.adds) {
        EXPECT_TRUE(gradient->colorStops().empty());
        return;
    }
    ASSERT_EQ(gradient->colorStops().size(), 1u);
    EXPECT_EQ(gradient->colorStops()[0].pos, c.pos);
    EXPECT_EQ(gradient->colorStops()[0].color, c.color);
}

INSTANTIATE_TEST_SUITE_P(Table, AddColorStopTest, ::testing::ValuesIn(kAddColorStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingCanvasGradientTest, StopsFromScriptDropTheBakedTexture)
{
    eval("g.addColorStop(0, 'red')");
    // Bakes the one-stop ramp.
    gradient->texture();
    ASSERT_TRUE(gradient->isBaked());
    eval("g.addColorStop(1, 'blue')");
    // A stop added from script marks the gradient unbaked.
    EXPECT_FALSE(gradient->isBaked());
    // Its order number follows the first stop's 0.
    EXPECT_EQ(gradient->colorStops()[1].order, 1u);
}

TEST_F(QZBindingCanvasGradientTest, IsACanvasGradientAndGivesItsGradientBack)
{
    EXPECT_EQ(eval("g instanceof Quazel.CanvasGradient"), "true");
    EXPECT_EQ(eval("g instanceof Quazel.CanvasPattern"), "false");
    // The native gradient comes back from g's script value, while the pattern lookup refuses it.
    EXPECT_EQ(QZBindingCanvasGradient::gradientFromJSValue(context(), global("g")), gradient);
    EXPECT_EQ(QZBindingCanvasPattern::patternFromJSValue(context(), global("g")), nullptr);

    // Every wrap is a new script object over the same gradient.
    setGlobal("h", wrap(gradient));
    EXPECT_EQ(eval("g !== h"), "true");
    EXPECT_EQ(QZBindingCanvasGradient::gradientFromJSValue(context(), global("h")), gradient);
    eval("h.addColorStop(0.5, 'red')");
    // A stop added through h lands on the shared native gradient.
    EXPECT_EQ(gradient->colorStops().size(), 1u);
}

TEST_F(QZBindingCanvasGradientTest, OtherValuesGiveNoGradient)
{
    // Plain values, script-constructed objects and the constructor itself all carry no native
    // gradient.
    for (const char* script : {"1", "'red'", "null", "undefined", "({})", "new Quazel.CanvasGradient()",
                               "new Quazel.CanvasPattern()", "Quazel.CanvasGradient"}) {
        EXPECT_EQ(QZBindingCanvasGradient::gradientFromJSValue(context(), evalValue(script)), nullptr) << script;
    }
    // Wrapping null gives no object.
    EXPECT_EQ(wrap(nullptr), nullptr);
    // Wrapping without a view gives no object either.
    EXPECT_EQ(QZBindingCanvasGradient::createJSObjectWithContext(context(), nullptr, gradient), nullptr);
}

TEST_F(QZBindingCanvasGradientTest, AScriptMadeGradientHoldsNothingAndIgnoresStops)
{
    // A script-made gradient accepts addColorStop without error, having no native gradient for it
    // to reach.
    EXPECT_EQ(eval("var e = new Quazel.CanvasGradient(); e.addColorStop(0, 'red'); "
                   "(e instanceof Quazel.CanvasGradient) + ',' + typeof e.addColorStop"),
              "true,function");
    // Called with a plain object as this, addColorStop returns undefined.
    EXPECT_EQ(eval("typeof g.addColorStop.call({}, 0, 'red')"), "undefined");
    // Nothing reached g's gradient.
    EXPECT_TRUE(gradient->colorStops().empty());
    EXPECT_TRUE(logText().empty()) << logText();
}

// Out of line, so that no register or stack slot of the test keeps the
// script objects alive for the collector's conservative scan.
__attribute__((noinline)) void wrapTwiceAsGlobals(JSGlobalContextRef ctx, QZJavaScriptView* view,
                                                  const std::shared_ptr<QZCanvasGradient>& gradient)
{
    // Each wrapped object holds its own reference to the gradient.
    for (const char* name : {"a", "b"}) {
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), QZJSString(name),
                            QZBindingCanvasGradient::createJSObjectWithContext(ctx, view, gradient), 0, nullptr);
    }
}

TEST_F(QZBindingCanvasGradientTest, CollectingTheScriptObjectsLetsGoOfTheGradient)
{
    auto other = QZCanvasGradient::createRadial({0, 0}, 1, {0, 0}, 2);
    wrapTwiceAsGlobals(context(), view_.get(), other);
    // The local other, plus one reference for each script object.
    EXPECT_EQ(other.use_count(), 3);
    // Drops a, b and g; the trailing 0 gives the script a plain result.
    eval("a = undefined; b = undefined; g = undefined; 0");
    // Collection is retried for up to three rounds, stopping once only the local reference is
    // left.
    for (int round = 0; round < 3 && other.use_count() > 1; ++round) {
        collectGarbage();
        tick(1);
    }
    EXPECT_EQ(other.use_count(), 1);
}

} // namespace
