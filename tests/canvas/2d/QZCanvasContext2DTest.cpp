/*
 * Exercises QZCanvasContext2D through the Canvas2DFixture helpers. Each test makes a context with
 * makeContext, draws with fillRect or the push*Rect calls, and reads results back with pixel,
 * compared exactly or within a tolerance by near. Batching is checked without pixels, through the
 * context's counters: drawCallCount, flushCount by reason, handOverCount and vertexBufferIndex.
 * Composite operations are checked against Porter-Duff style formulas on premultiplied values, one
 * parameterised case per operation. Further groups cover default state and the save/restore stack,
 * transform order, clips across resizes and restores, patterns with and without repeat, and
 * multisampled canvases sampled by other canvases.
 */
#include "canvas/2d/QZCanvasContext2D.h"

#include "Canvas2DTestSupport.h"
#include "canvas/2d/QZFillablePattern.h"
#include "canvas/texture/QZTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace canvas2dtest;

namespace {

class QZCanvasContext2DTest : public Canvas2DFixture {};

TEST_F(QZCanvasContext2DTest, ThreeHundredRectanglesTakeTwoDrawCalls)
{
    auto context = makeContext(64, 64);
    const uint64_t before = context->drawCallCount();
    for (int i = 0; i < 300; ++i)
        fillRect(*context, 0, 0, 1, 1, {255, 0, 0, 255});
    // The loop fills the vertex buffer once, which flushes it as one draw; the remaining
    // rectangles stay queued.
    EXPECT_EQ(context->drawCallCount() - before, 1u);
    // 300 rectangles minus the 272 that filled the first batch leave 28 queued, at six vertices
    // each: 28 × 6 = 168.
    EXPECT_EQ(context->vertexBufferIndex(), 28 * 6);
    context->flushBuffers();
    EXPECT_EQ(context->drawCallCount() - before, 2u);
    // The explicit flush is not counted as BufferFull, so that count stays at the single overflow.
    EXPECT_EQ(context->flushCount(QZFlushReason::BufferFull), 1u);
    // A single full batch triggers no hand-over.
    EXPECT_EQ(context->handOverCount(), 0u);
}

// Long runs are handed to the driver every few full batches; what they draw
// is unchanged, later rectangles still over earlier ones.
TEST_F(QZCanvasContext2DTest, FullBatchesAreHandedToTheDriverAsTheyGo)
{
    auto context = makeContext(64, 64);
    // The batch size the previous test shows: 300 − 28 rectangles fill one buffer.
    constexpr int kRectsPerBatch = 272;
    // Two hand-over periods plus one more batch; since the rectangle count is an exact multiple of
    // 272, the last batch ends exactly full.
    constexpr int kBatches = 2 * QZCanvasContext2D::kFullBatchesPerHandOver + 1;
    for (int i = 0; i < kBatches * kRectsPerBatch; ++i) {
        // The first four batches are red; after them even indices draw blue and odd ones green, so
        // the parity of a column's last index decides its final colour.
        const RGBAColor color = i < 4 * kRectsPerBatch ? kRedColor : (i % 2 ? kGreenColor : kBlueColor);
        // Each rectangle is a full-height column one pixel wide, cycling through the 64 columns,
        // so later batches overdraw earlier ones.
        fillRect(*context, static_cast<float>(i % 64), 0, 1, 64, color);
    }
    // The last batch ends exactly full without being flushed, so only kBatches − 1 flushes are
    // counted as BufferFull.
    EXPECT_EQ(context->flushCount(QZFlushReason::BufferFull), static_cast<uint64_t>(kBatches - 1));
    // 2 × kFullBatchesPerHandOver batches were flushed: one hand-over for every
    // kFullBatchesPerHandOver of them.
    EXPECT_EQ(context->handOverCount(), 2u);
    // The last rectangle of each column: columns alternate green and blue.
    EXPECT_EQ(pixel(*context, 0, 10), kBluePixel);
    // The column is i % 64, so column 0 ends on an even i (blue) and columns 1 and 63 end on odd
    // ones (green).
    EXPECT_EQ(pixel(*context, 1, 40), kGreenPixel);
    EXPECT_EQ(pixel(*context, 63, 63), kGreenPixel);
}

TEST_F(QZCanvasContext2DTest, LighterAndSourceOverShareABatchAndCopyFlushes)
{
    auto context = makeContext(16, 16);
    const uint64_t before = context->drawCallCount();
    fillRect(*context, 0, 0, 4, 4, {255, 0, 0, 255});
    context->setGlobalCompositeOperation(kQZCompositeOpLighter);
    fillRect(*context, 4, 0, 4, 4, {0, 255, 0, 255});
    context->setGlobalCompositeOperation(kQZCompositeOpSourceOver);
    fillRect(*context, 8, 0, 4, 4, {0, 0, 255, 255});
    // With the source alpha forced to 0, source-over's s + d × (1 − 0) is exactly lighter's sum.
    // That lets the two share one open batch, and no draw has happened yet.
    EXPECT_EQ(context->drawCallCount(), before);
    context->setGlobalCompositeOperation(kQZCompositeOpCopy);
    // Copy needs a different blend, so setting it flushes the three queued rectangles as a single
    // draw.
    EXPECT_EQ(context->drawCallCount(), before + 1);
    // The flush is recorded under the blend change that caused it.
    EXPECT_EQ(context->flushCount(QZFlushReason::BlendChange), 1u);
    // The same program and texture set again cost nothing.
    context->setProgram(flat());
    context->setTexture(nullptr);
    fillRect(*context, 0, 0, 1, 1, {0, 0, 0, 255});
    context->setProgram(flat());
    // The rectangle drawn under copy is still queued: setting the same program again did not flush
    // it.
    EXPECT_EQ(context->drawCallCount(), before + 1);
}

// ---- Composite operations ------------------------------------------------------

struct CompositeCase {
    // Used as the test-name suffix by the instantiation below.
    const char* name;
    QZCompositeOp op;
    // Premultiplied source and destination (0..1) to the expected result.
    std::array<float, 4> (*expected)(std::array<float, 4> s, std::array<float, 4> d);
};

// Per channel, s × fs + d × fd, the form the Porter-Duff operations share; for source-over with
// source alpha 0.6, fs is 1 and fd is 0.4.
std::array<float, 4> combine(std::array<float, 4> s, float fs, std::array<float, 4> d, float fd)
{
    return {s[0] * fs + d[0] * fd, s[1] * fs + d[1] * fd, s[2] * fs + d[2] * fd, s[3] * fs + d[3] * fd};
}

const CompositeCase kCompositeCases[] = {
    {"SourceOver", kQZCompositeOpSourceOver, [](auto s, auto d) { return combine(s, 1, d, 1 - s[3]); }},
    // Colour added, destination alpha kept: the source arrives with alpha 0.
    {"Lighter", kQZCompositeOpLighter,
     [](auto s, auto d) { return std::array<float, 4>{s[0] + d[0], s[1] + d[1], s[2] + d[2], d[3]}; }},
    {"Darker", kQZCompositeOpDarker,
     [](auto s, auto d) {
         // Multiplies the colours where both exist and keeps the destination where the source is
         // transparent; the alpha channel uses the same expression.
         return std::array<float, 4>{s[0] * d[0] + d[0] * (1 - s[3]), s[1] * d[1] + d[1] * (1 - s[3]),
                                     s[2] * d[2] + d[2] * (1 - s[3]), s[3] * d[3] + d[3] * (1 - s[3])};
     }},
    {"DestinationOut", kQZCompositeOpDestinationOut, [](auto s, auto d) { return combine(s, 0, d, 1 - s[3]); }},
    {"DestinationOver", kQZCompositeOpDestinationOver, [](auto s, auto d) { return combine(s, 1 - d[3], d, 1); }},
    {"SourceAtop", kQZCompositeOpSourceAtop, [](auto s, auto d) { return combine(s, d[3], d, 1 - s[3]); }},
    {"Xor", kQZCompositeOpXor, [](auto s, auto d) { return combine(s, 1 - d[3], d, 1 - s[3]); }},
    {"Copy", kQZCompositeOpCopy, [](auto s, auto d) { return combine(s, 1, d, 0); }},
    {"SourceIn", kQZCompositeOpSourceIn, [](auto s, auto d) { return combine(s, d[3], d, 0); }},
    {"DestinationIn", kQZCompositeOpDestinationIn, [](auto s, auto d) { return combine(s, 0, d, s[3]); }},
    {"SourceOut", kQZCompositeOpSourceOut, [](auto s, auto d) { return combine(s, 1 - d[3], d, 0); }},
    {"DestinationAtop", kQZCompositeOpDestinationAtop, [](auto s, auto d) { return combine(s, 1 - d[3], d, s[3]); }},
};

// Runs the test body once for each entry of kCompositeCases.
class QZCanvasContext2DCompositeTest : public Canvas2DFixture, public ::testing::WithParamInterface<CompositeCase> {};

TEST_P(QZCanvasContext2DCompositeTest, BlendsKnownPixelsAsTheOperationDefines)
{
    const CompositeCase& c = GetParam();
    auto context = makeContext(16, 16);
    // Both colours are translucent, so neither an alpha nor its complement is 0 or 1, and every
    // term of the formulas counts.
    const RGBAColor destination{255, 64, 0, 128};
    const RGBAColor source{0, 128, 255, 153};
    fillRect(*context, 0, 0, 16, 16, destination);
    // The formulas take the vertex colour, the value GL actually blends, rather than the colour
    // passed in.
    const RGBAColor d = context->vertexColor(destination);
    context->setGlobalCompositeOperation(c.op);
    fillRect(*context, 4, 4, 8, 8, source);
    // Read only after the operation is set, since the vertex colour depends on it: under lighter
    // its alpha is 0.
    const RGBAColor s = context->vertexColor(source);
    context->flushBuffers();

    // Bytes to the 0..1 range the formulas work in.
    auto unit = [](RGBAColor v) {
        return std::array<float, 4>{v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f};
    };
    const std::array<float, 4> want = c.expected(unit(s), unit(d));
    Pixel expected{};
    for (size_t i = 0; i < 4; ++i)
        expected[i] = static_cast<int>(std::lround(std::clamp(want[i], 0.0f, 1.0f) * 255));
    const Pixel got = pixel(*context, 8, 8);
    EXPECT_TRUE(near(got, expected, 2)) << c.name << ": got " << describe(got) << ", expected " << describe(expected);
    // Outside the source the destination stays.
    const Pixel outside = pixel(*context, 1, 1);
    // (1, 1) lies outside the source rectangle 4..12, so it must still hold d as GL received it.
    EXPECT_TRUE(near(outside, {d.r, d.g, d.b, d.a})) << describe(outside);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(AllOperations, QZCanvasContext2DCompositeTest, ::testing::ValuesIn(kCompositeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Colour and state ----------------------------------------------------------

TEST_F(QZCanvasContext2DTest, AFreshStateDrawsOpaqueBlack)
{
    auto context = makeContext(8, 8);
    // The current state of a fresh context.
    const QZCanvasState& state = *context->state();
    EXPECT_EQ(state.globalAlpha, 1.0f);
    EXPECT_EQ(state.lineWidth, 1.0f);
    EXPECT_EQ(state.miterLimit, 10.0f);
    EXPECT_EQ(state.globalCompositeOperation, kQZCompositeOpSourceOver);
    EXPECT_EQ(state.fillColor, (RGBAColor{0, 0, 0, 255}));
    EXPECT_EQ(state.strokeColor, (RGBAColor{0, 0, 0, 255}));
    fillRect(*context, 0, 0, 8, 8, state.fillColor);
    // Filling with the default fill colour gives opaque black.
    EXPECT_EQ(pixel(*context, 4, 4), (Pixel{0, 0, 0, 255}));
}

TEST_F(QZCanvasContext2DTest, VertexColourFollowsGlobalAlphaAndTheAlphaFactor)
{
    auto context = makeContext(8, 8);
    context->state()->globalAlpha = 0.5f;
    // 255 × 0.5 = 127.5 truncates to 127; the colour is scaled along with the alpha.
    EXPECT_EQ(context->vertexColor({255, 0, 0, 255}), (RGBAColor{127, 0, 0, 127}));
    // White gets the same factor on every channel.
    EXPECT_EQ(context->vertexWhite(), (RGBAColor{127, 127, 127, 127}));
    context->setGlobalCompositeOperation(kQZCompositeOpLighter);
    // Lighter keeps the scaled colour but zeroes alpha, so the blend adds colour and leaves
    // destination alpha alone.
    EXPECT_EQ(context->vertexColor({255, 0, 0, 255}), (RGBAColor{127, 0, 0, 0}));
    EXPECT_EQ(context->vertexWhite(), (RGBAColor{127, 127, 127, 0}));
    // A bad alpha saturates instead of wrapping.
    context->state()->globalAlpha = std::nanf("");
    // A NaN alpha gives zero on every channel.
    EXPECT_EQ(context->vertexColor({255, 255, 255, 255}), (RGBAColor{0, 0, 0, 0}));
    // An alpha above 1 saturates at 255.
    context->state()->globalAlpha = 5;
    // Back to source-over, so the alpha channel is not zeroed.
    context->setGlobalCompositeOperation(kQZCompositeOpSourceOver);
    EXPECT_EQ(context->vertexColor({255, 255, 255, 255}), (RGBAColor{255, 255, 255, 255}));
}

TEST_F(QZCanvasContext2DTest, TheSixteenthSaveWarnsAndChangesNothing)
{
    auto context = makeContext(8, 8);
    // Fifteen saves, each after one more translate, fill the slots up to index 15.
    for (int i = 0; i < 15; ++i) {
        context->translate(1, 0);
        context->save();
    }
    EXPECT_FALSE(logged("Warning: QZ_CANVAS_STATE_STACK_SIZE (16) reached"));
    EXPECT_EQ(context->stateIndex(), 15);
    // The sixteenth save finds the stack full: it logs once and leaves the index at 15.
    context->save();
    EXPECT_EQ(loggedCount("Warning: QZ_CANVAS_STATE_STACK_SIZE (16) reached"), 1u);
    EXPECT_EQ(context->stateIndex(), 15);
    // Sixteen restores against fifteen effective saves: the last one finds index 0 and leaves it
    // there.
    for (int i = 0; i < 16; ++i)
        context->restore();
    EXPECT_EQ(context->stateIndex(), 0);
    EXPECT_EQ(context->state()->transform.tx, 1.0f); // the first translate came before the first save
}

TEST_F(QZCanvasContext2DTest, RestoreBringsBackTransformAndCompositeOperation)
{
    auto context = makeContext(16, 16);
    context->translate(4, 2);
    context->save();
    context->scale(2, 3);
    context->setGlobalCompositeOperation(kQZCompositeOpCopy);
    // The scale applies before the earlier translate, so only a and d change: (2, 0, 0, 3, 4, 2).
    EXPECT_EQ(context->state()->transform, (QZAffineTransform{2, 0, 0, 3, 4, 2}));
    context->restore();
    EXPECT_EQ(context->state()->transform, (QZAffineTransform{1, 0, 0, 1, 4, 2}));
    // Restore also brings back the composite operation saved with the state.
    EXPECT_EQ(context->globalCompositeOperation(), kQZCompositeOpSourceOver);
    // Source-over is in force again in GL too: a half-transparent rectangle
    // over red blends instead of replacing.
    context->setTransform(1, 0, 0, 1, 0, 0);
    fillRect(*context, 0, 0, 16, 16, {255, 0, 0, 255});
    fillRect(*context, 0, 0, 16, 16, {0, 0, 255, 128});
    // Blue at alpha 128 over red gives red 255 × (1 − 128/255) = 127, blue 128 and alpha 255; copy
    // would have left red at 0.
    EXPECT_TRUE(near(pixel(*context, 8, 8), {127, 0, 128, 255}, 2)) << describe(pixel(*context, 8, 8));
}

TEST_F(QZCanvasContext2DTest, TransformsApplyTheNewOperationFirst)
{
    auto context = makeContext(8, 8);
    context->translate(10, 0);
    context->scale(2, 2);
    // The newest operation applies first: (1, 1) is scaled to (2, 2), then translated to (12, 2).
    const QZVector2 p = context->state()->transform.apply({1, 1});
    EXPECT_EQ(p, (QZVector2{12, 2}));
    context->rotate(static_cast<float>(M_PI / 2));
    const QZVector2 q = context->state()->transform.apply({1, 0});
    // (1, 0) rotates to (0, 1), scales to (0, 2) and translates to (10, 2).
    EXPECT_NEAR(q.x, 10, 1e-5);
    EXPECT_NEAR(q.y, 2, 1e-5);
}

TEST_F(QZCanvasContext2DTest, ImageSmoothingOffBindsNearest)
{
    auto context = makeContext(8, 8);
    EXPECT_TRUE(context->imageSmoothingEnabled());
    context->setImageSmoothingEnabled(false);
    EXPECT_FALSE(context->imageSmoothingEnabled());
    // 4 × 4 texels of opaque white, four bytes each.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    auto texture = QZTexture::createWithWidth(4, 4, rgba);
    context->setProgram(textured());
    context->setTexture(texture);
    GLint filter = 0;
    // Reads the filter of whatever setTexture left bound to GL_TEXTURE_2D.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(QZCanvasContext2DTest, SetWidthWithTheSameValueClearsAndKeepsTheTransform)
{
    auto context = makeContext(16, 16);
    context->translate(3, 0);
    // With the translate of 3, x −3 lands at canvas 0, so the fill covers the canvas from 0 to 13
    // and reaches (8, 8).
    fillRect(*context, -3, 0, 16, 16, {255, 0, 0, 255});
    // Setting the width the canvas already has still clears it.
    context->setWidth(16);
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(context->state()->transform.tx, 3.0f);
    // A real resize keeps the transform as well.
    context->setWidth(20);
    EXPECT_EQ(context->bufferWidth(), 20);
    EXPECT_EQ(context->state()->transform.tx, 3.0f);
}

TEST_F(QZCanvasContext2DTest, AZeroWidthCanvasHasFiniteSizes)
{
    auto context = makeContext(0, 10);
    EXPECT_EQ(context->bufferWidth(), 0);
    // A zero width must not make the ratio infinite or NaN.
    EXPECT_TRUE(std::isfinite(context->backingStoreRatio()));
    fillRect(*context, 0, 0, 5, 5, {255, 0, 0, 255});
    // Reading a zero-width area gives width 0 and no bytes.
    QZImagePixels read = context->getImageData(0, 0, 0, 10);
    EXPECT_EQ(read.width, 0);
    EXPECT_TRUE(read.rgba.empty());
}

// ---- Clips ---------------------------------------------------------------------

TEST_F(QZCanvasContext2DTest, AClipLimitsDrawingAndSurvivesAResize)
{
    auto context = makeContext(32, 32);
    // The clip covers 8..16 on both axes.
    context->clip(std::make_shared<RectClip>(8, 8, 8, 8));
    fillRect(*context, 0, 0, 32, 32, {255, 0, 0, 255});
    EXPECT_EQ(pixel(*context, 10, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 2, 2), (Pixel{0, 0, 0, 0}));

    // A new size drops the depth buffer: the clip must hold again, neither
    // letting everything through nor blocking everything.
    context->setWidth(40);
    fillRect(*context, 0, 0, 40, 32, {0, 255, 0, 255});
    EXPECT_EQ(pixel(*context, 10, 10), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*context, 2, 2), (Pixel{0, 0, 0, 0}));
    // (36, 20) lies in the area the resize added, which is outside the clip.
    EXPECT_EQ(pixel(*context, 36, 20), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZCanvasContext2DTest, RestoreDrawsTheOuterClipAgain)
{
    auto context = makeContext(32, 32);
    auto outer = std::make_shared<RectClip>(0, 0, 16, 16);
    context->clip(outer);
    context->save();
    context->clip(std::make_shared<RectClip>(16, 16, 16, 16));
    context->restore();
    // The outer clip is drawn once when set, and once more when restore returns to it.
    EXPECT_EQ(outer->draws, 2);
    fillRect(*context, 0, 0, 32, 32, {0, 0, 255, 255});
    // (4, 4) is inside the outer clip 0..16 and outside the inner one 16..32, so only the outer
    // clip is in force.
    EXPECT_EQ(pixel(*context, 4, 4), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*context, 20, 20), (Pixel{0, 0, 0, 0}));

    context->save();
    context->resetClip();
    context->restore();
    // Restoring after resetClip draws the outer clip again, for a third draw.
    EXPECT_EQ(outer->draws, 3);
    fillRect(*context, 0, 0, 32, 32, {255, 0, 0, 255});
    // (20, 20) lies outside the restored outer clip, so the red fill leaves it transparent.
    EXPECT_EQ(pixel(*context, 20, 20), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZCanvasContext2DTest, ResetClipLetsEverythingThrough)
{
    auto context = makeContext(16, 16);
    context->clip(std::make_shared<RectClip>(0, 0, 4, 4));
    context->resetClip();
    // resetClip removes the clip path from the state.
    EXPECT_EQ(context->state()->clipPath, nullptr);
    fillRect(*context, 0, 0, 16, 16, {255, 0, 0, 255});
    EXPECT_EQ(pixel(*context, 10, 10), (Pixel{255, 0, 0, 255}));
}

// ---- Patterns ------------------------------------------------------------------

class SolidPattern : public QZFillablePattern {
public:
    // A pattern fixed to one texture and one repeat mode, for driving pushFilledRect directly.
    SolidPattern(std::shared_ptr<QZTexture> texture, QZPatternRepeat repeat) : texture_(std::move(texture)), repeat_(repeat) {}
    std::shared_ptr<QZTexture> texture() override { return texture_; }
    QZPatternRepeat repeat() const override { return repeat_; }

private:
    std::shared_ptr<QZTexture> texture_;
    QZPatternRepeat repeat_;
};

TEST_F(QZCanvasContext2DTest, ANonRepeatingPatternShowsOnceAndKeepsItsPixelsUnderCopy)
{
    auto context = makeContext(64, 64);
    // Blue first, so the pixels that copy turns transparent show up as changed.
    fillRect(*context, 0, 0, 64, 64, {0, 0, 255, 255});
    // 32 × 32 opaque green: the green and alpha bytes are set, red and blue stay 0.
    std::vector<uint8_t> green(32 * 32 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    SolidPattern pattern(QZTexture::createWithWidth(32, 32, green), kQZPatternNoRepeat);
    context->setGlobalCompositeOperation(kQZCompositeOpCopy);
    // The rectangle starts left of and above the pattern's origin, which the
    // transform moves to (16, 16).
    const QZAffineTransform moved = QZAffineTransform::translation(16, 16);
    // With the translation, the rectangle's x −16..48 becomes 0..64, so it covers the whole canvas
    // under copy; the pattern's single copy lands at 16..48.
    context->pushFilledRect(-16, -16, 64, 64, &pattern, context->vertexWhite(), moved);
    context->flushBuffers();

    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 0, 0, 0})) << "no wrapped copy above and left of the origin";
    // Left of the pattern, within its rows: no wrapped copy there either.
    EXPECT_EQ(pixel(*context, 8, 30), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 20, 20), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*context, 44, 44), (Pixel{0, 255, 0, 255}));
    // Inside the rectangle but past the pattern's end at 48: copy writes transparent over the
    // blue.
    EXPECT_EQ(pixel(*context, 52, 52), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 30, 52), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZCanvasContext2DTest, ARepeatingPatternFillsTheWholeRectangle)
{
    auto context = makeContext(64, 64);
    // 8 × 8 opaque red.
    std::vector<uint8_t> red(8 * 8 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    SolidPattern pattern(QZTexture::createWithWidth(8, 8, red), kQZPatternRepeat);
    context->pushFilledRect(0, 0, 64, 64, &pattern, context->vertexWhite(), QZAffineTransform::identity());
    // (60, 60) falls in the eighth tile along each axis, so the texture repeated.
    EXPECT_EQ(pixel(*context, 60, 60), (Pixel{255, 0, 0, 255}));
}

// ---- Multisampling -------------------------------------------------------------

TEST_F(QZCanvasContext2DTest, MultisampledPixelsAreReadFromTheResolve)
{
    // The third argument asks for a multisampled canvas.
    auto context = makeContext(16, 16, true);
    ASSERT_TRUE(context->msaaEnabled());
    ASSERT_NE(context->msaaFrameBuffer(), 0u);
    fillRect(*context, 0, 0, 16, 16, {255, 0, 0, 255});
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{255, 0, 0, 255}));
    // Drawing continues into the multisampled buffer afterwards.
    fillRect(*context, 0, 0, 16, 16, {0, 255, 0, 255});
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 255, 0, 255}));
}

TEST_F(QZCanvasContext2DTest, AMultisampledCanvasDrawnIntoAnotherShowsItsDrawing)
{
    auto source = makeContext(16, 16, true);
    fillRect(*source, 0, 0, 16, 16, {255, 0, 0, 255});
    auto target = makeContext(16, 16);
    // The resolve runs under the target's context: its scissor must not
    // clip it.
    glEnable(GL_SCISSOR_TEST);
    // A 1 × 1 scissor that, if it applied to the resolve, would keep all but one pixel out of the
    // texture.
    glScissor(0, 0, 1, 1);
    std::shared_ptr<QZTexture> texture = source->texture();
    // The target's scissor state is left as it was.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // Off again, so the target's own draw below is not clipped.
    glDisable(GL_SCISSOR_TEST);
    ASSERT_EQ(texture, source->renderTarget()) << "an offscreen canvas that is not current is sampled in place";
    target->setProgram(textured());
    target->setTexture(texture);
    // The whole texture, u and v 0..1, drawn over the whole target.
    target->pushTexturedRect(0, 0, 16, 16, 0, 0, 1, 1, target->vertexWhite(), QZAffineTransform::identity());
    EXPECT_EQ(pixel(*target, 8, 8), (Pixel{255, 0, 0, 255}));
    // (15, 15) is far outside the 1 × 1 scissor, so the resolve covered the whole canvas.
    EXPECT_EQ(pixel(*target, 15, 15), (Pixel{255, 0, 0, 255}));
}

TEST_F(QZCanvasContext2DTest, ACurrentOffscreenCanvasHandsOutSnapshots)
{
    auto context = makeContext(8, 8);
    fillRect(*context, 0, 0, 8, 4, {255, 0, 0, 255});
    std::shared_ptr<QZTexture> first = context->texture();
    std::shared_ptr<QZTexture> second = context->texture();
    ASSERT_TRUE(first && second);
    // Each call gives a new snapshot texture.
    EXPECT_NE(first, second);
    // Neither snapshot is the texture being drawn into.
    EXPECT_NE(first, context->renderTarget());
    std::vector<uint8_t> pixels = first->pixels();
    // 8 × 8 texels, four bytes each.
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    EXPECT_EQ(pixels[0], 255);     // canvas row 0, drawn
    EXPECT_EQ(pixels[6 * 32], 0); // canvas row 6, not drawn
}

} // namespace
