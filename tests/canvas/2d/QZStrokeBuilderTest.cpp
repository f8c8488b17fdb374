#include "canvas/2d/QZStrokeBuilder.h"

#include "Canvas2DTestSupport.h"
#include "canvas/2d/QZPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace canvas2dtest;

namespace {

constexpr int kButt = 0;
constexpr int kRound = 1;
constexpr int kSquare = 2;
constexpr int kMiter = 0;
constexpr int kBevel = 1;
constexpr int kRoundJoin = 2;

const Pixel kEmpty{0, 0, 0, 0};

class QZStrokeTest : public Canvas2DFixture {
protected:
    // Vertices one stroke of the current path adds to an empty batch.
    int strokeVertices(QZCanvasContext2D& context)
    {
        context.flushBuffers();
        context.stroke();
        return context.vertexBufferIndex();
    }
};

// ---- Caps ----------------------------------------------------------------------

struct CapCountCase {
    const char* name;
    float scale;
    float lineWidth;
    int cap;
    int vertices;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const CapCountCase& c, std::ostream* os)
{
    *os << c.name;
}

// One segment is 6 vertices; a square cap adds 6; a round cap adds 3 per
// triangle, ceil(hw x 3.14 x scale / 5) triangles, at most 256.
const CapCountCase kCapCountCases[] = {
    {"ButtWide", 1, 10, kButt, 6},
    {"SquareOnePixel", 1, 1, kSquare, 6},
    {"SquareTwoPixels", 1, 2, kSquare, 6},
    {"SquareAboveTwoPixels", 1, 2.5f, kSquare, 18},
    {"SquareScaledToTwoPixels", 2, 1, kSquare, 6},
    {"SquareScaledAboveTwoPixels", 2, 1.5f, kSquare, 18},
    {"RoundOnePixel", 1, 1, kRound, 6},
    {"RoundJustAboveTwoPixelsIsOneTriangleEach", 1, 2.5f, kRound, 12},
    {"RoundWide", 1, 20, kRound, 48},
    {"RoundWideByScale", 4, 5, kRound, 48},
    {"RoundHugeWidthIsBounded", 1, 1e30f, kRound, 6 + 2 * 3 * QZPath::kMaxArcSegments},
    {"RoundInfiniteFanIsBounded", 1, 3e38f, kRound, 6 + 2 * 3 * QZPath::kMaxArcSegments},
    {"RoundHugeScaleIsBounded", 1e18f, 1, kRound, 6 + 2 * 3 * QZPath::kMaxArcSegments},
};

class QZStrokeCapCountTest : public QZStrokeTest, public ::testing::WithParamInterface<CapCountCase> {};

TEST_P(QZStrokeCapCountTest, AddsCapsOnlyAboveTwoDevicePixels)
{
    const CapCountCase& c = GetParam();
    auto context = makeContext(64, 64);
    context->scale(c.scale, c.scale);
    context->setLineWidth(c.lineWidth);
    context->setLineCap(c.cap);
    context->moveTo(1, 1);
    context->lineTo(3, 1);
    EXPECT_EQ(strokeVertices(*context), c.vertices);
}

INSTANTIATE_TEST_SUITE_P(Table, QZStrokeCapCountTest, ::testing::ValuesIn(kCapCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Probe {
    int x;
    int y;
    bool filled;
};

struct CapPixelCase {
    const char* name;
    int cap;
    QZVector2 from;
    QZVector2 to;
    std::vector<Probe> probes;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const CapPixelCase& c, std::ostream* os)
{
    *os << c.name;
}

// A line of width 12 (hw 6); probes are pixel centres (x + 0.5, y + 0.5).
const CapPixelCase kCapPixelCases[] = {
    {"Butt",
     kButt,
     {30, 32},
     {70, 32},
     {{50, 32, true}, {69, 32, true}, {72, 32, false}, {73, 34, false}, {74, 36, false}, {27, 32, false}}},
    {"Round",
     kRound,
     {30, 32},
     {70, 32},
     {{50, 32, true}, {72, 32, true}, {73, 34, true}, {74, 36, false}, {27, 32, true}, {77, 32, false}}},
    {"Square",
     kSquare,
     {30, 32},
     {70, 32},
     {{50, 32, true}, {72, 32, true}, {73, 34, true}, {74, 36, true}, {27, 32, true}, {77, 32, false}}},
    // Not axis-aligned: the cap's edge points are not exact mirrors of
    // each other once rounded, and the fan must still bulge outwards.
    {"RoundDiagonal", kRound, {20, 20}, {60, 44}, {{40, 32, true}, {62, 45, true}, {17, 18, true}}},
    // Here rounding leaves both caps' edge points a hair off opposite, on
    // the side that would turn the fan inwards.
    {"RoundDiagonalRoundedApart", kRound, {10, 10}, {50, 31}, {{30, 20, true}, {52, 32, true}, {7, 8, true}}},
    {"ButtDiagonal", kButt, {20, 20}, {60, 44}, {{40, 32, true}, {62, 45, false}, {17, 18, false}}},
};

class QZStrokeCapPixelTest : public QZStrokeTest, public ::testing::WithParamInterface<CapPixelCase> {};

TEST_P(QZStrokeCapPixelTest, CoversTheExpectedPixels)
{
    const CapPixelCase& c = GetParam();
    auto context = makeContext(100, 64);
    context->state()->strokeColor = {255, 0, 0, 255};
    context->setLineWidth(12);
    context->setLineCap(c.cap);
    context->moveTo(c.from.x, c.from.y);
    context->lineTo(c.to.x, c.to.y);
    context->stroke();
    context->flushBuffers();
    for (const Probe& probe : c.probes) {
        const Pixel got = pixel(*context, probe.x, probe.y);
        EXPECT_EQ(got, probe.filled ? kRedPixel : kEmpty) << "at (" << probe.x << ", " << probe.y << "): " << describe(got);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QZStrokeCapPixelTest, ::testing::ValuesIn(kCapPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Joins ---------------------------------------------------------------------

struct JoinCase {
    const char* name;
    float turnDegrees;
    int join;
    float miterLimit;
    float lineWidth;
    // How far out along the corner's outer bisector the probe lies.
    float probeDistance;
    bool filled;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << c.name;
}

// A right angle: miter tip at hw x 1.41 = 14.1, bevel edge at hw x 0.71 =
// 7.1, round edge at hw = 10. A 170 degree turn with hw 4: the miter would
// reach 45.9 out, far beyond the default limit of 5 x lineWidth.
const JoinCase kJoinCases[] = {
    {"Miter90Tip", 90, kMiter, 10, 20, 12, true},
    {"Bevel90Tip", 90, kBevel, 10, 20, 12, false},
    {"Round90Tip", 90, kRoundJoin, 10, 20, 12, false},
    {"Miter90Middle", 90, kMiter, 10, 20, 8.5f, true},
    {"Bevel90Middle", 90, kBevel, 10, 20, 8.5f, false},
    {"Round90Middle", 90, kRoundJoin, 10, 20, 8.5f, true},
    {"Bevel90Inner", 90, kBevel, 10, 20, 5, true},
    // The limit compares lineWidth / |L + d|^2 (hw at a right angle) with
    // hw x miterLimit: a right angle bevels only below a limit of 1.
    {"Miter90OverALowLimitBevels", 90, kMiter, 0.9f, 20, 8.5f, false},
    {"Miter170DefaultLimitBevels", 170, kMiter, 10, 8, 15, false},
    {"Miter170HighLimitMiters", 170, kMiter, 100, 8, 15, true},
    {"Bevel170", 170, kBevel, 100, 8, 15, false},
    {"Round170", 170, kRoundJoin, 100, 8, 15, false},
};

class QZStrokeJoinTest : public QZStrokeTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(QZStrokeJoinTest, ShapesTheOuterCorner)
{
    const JoinCase& c = GetParam();
    auto context = makeContext(128, 128);
    context->state()->strokeColor = {255, 0, 0, 255};
    context->setLineWidth(c.lineWidth);
    context->setLineJoin(c.join);
    context->setMiterLimit(c.miterLimit);
    const float turn = c.turnDegrees * static_cast<float>(M_PI) / 180;
    const QZVector2 corner{64, 64};
    const QZVector2 d2{std::cos(turn), std::sin(turn)};
    context->moveTo(corner.x - 50, corner.y);
    context->lineTo(corner.x, corner.y);
    context->lineTo(corner.x + 50 * d2.x, corner.y + 50 * d2.y);
    context->stroke();
    context->flushBuffers();

    // The outer bisector points away from both segments: along (1, 0) - d2.
    const float bx = 1 - d2.x;
    const float by = -d2.y;
    const float length = std::hypot(bx, by);
    const float px = corner.x + c.probeDistance * bx / length;
    const float py = corner.y + c.probeDistance * by / length;
    const Pixel got = pixel(*context, static_cast<int>(px), static_cast<int>(py));
    EXPECT_EQ(got, c.filled ? kRedPixel : kEmpty) << "at (" << px << ", " << py << "): " << describe(got);
    EXPECT_EQ(pixel(*context, 40, 64), kRedPixel) << "the first segment";
}

INSTANTIATE_TEST_SUITE_P(Table, QZStrokeJoinTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZStrokeTest, AHugeRoundJoinIsBounded)
{
    auto context = makeContext(64, 64);
    context->setLineWidth(1e30f);
    context->setLineJoin(kRoundJoin);
    context->moveTo(1, 1);
    context->lineTo(3, 1);
    context->lineTo(3, 3);
    // Two segments and one fan of at most the bound.
    EXPECT_EQ(strokeVertices(*context), 12 + 3 * QZPath::kMaxArcSegments);
}

// ---- Closed subpaths and strokeRect ---------------------------------------------

struct RectJoinCase {
    const char* name;
    int join;
    bool farCornerFilled;
    bool bevelPointFilled;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const RectJoinCase& c, std::ostream* os)
{
    *os << c.name;
}

const RectJoinCase kRectJoinCases[] = {
    {"Miter", kMiter, true, true},
    {"Bevel", kBevel, false, true},
    {"Round", kRoundJoin, false, true},
};

class QZStrokeRectTest : public QZStrokeTest, public ::testing::WithParamInterface<RectJoinCase> {};

TEST_P(QZStrokeRectTest, EveryCornerIncludingTheFirstIsJoined)
{
    const RectJoinCase& c = GetParam();
    auto context = makeContext(64, 64);
    context->state()->strokeColor = {255, 0, 0, 255};
    context->setLineWidth(8);
    context->setLineJoin(c.join);
    context->strokeRect(10, 10, 40, 40);
    context->flushBuffers();

    struct Corner {
        float x, y, ox, oy;
    };
    const Corner corners[] = {{10, 10, -1, -1}, {50, 10, 1, -1}, {50, 50, 1, 1}, {10, 50, -1, 1}};
    for (const Corner& corner : corners) {
        // Pixel centres 3.5 (the square's corner region only a miter fills)
        // and 1.5 (the wedge between the two segment ends) out diagonally.
        const int farX = static_cast<int>(corner.x + corner.ox * 3.5f);
        const int farY = static_cast<int>(corner.y + corner.oy * 3.5f);
        const int nearX = static_cast<int>(corner.x + corner.ox * 1.5f);
        const int nearY = static_cast<int>(corner.y + corner.oy * 1.5f);
        EXPECT_EQ(pixel(*context, farX, farY), c.farCornerFilled ? kRedPixel : kEmpty)
            << "far side of corner (" << corner.x << ", " << corner.y << ")";
        EXPECT_EQ(pixel(*context, nearX, nearY), c.bevelPointFilled ? kRedPixel : kEmpty)
            << "wedge of corner (" << corner.x << ", " << corner.y << ")";
    }
    EXPECT_EQ(pixel(*context, 30, 10), kRedPixel);
    EXPECT_EQ(pixel(*context, 30, 30), kEmpty);
    EXPECT_EQ(pixel(*context, 2, 2), kEmpty);
}

INSTANTIATE_TEST_SUITE_P(Joins, QZStrokeRectTest, ::testing::ValuesIn(kRectJoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZStrokeTest, StrokeRectLeavesTheCurrentPathAlone)
{
    auto context = makeContext(64, 64);
    context->moveTo(1, 1);
    context->lineTo(5, 5);
    context->rect(20, 20, 4, 4);
    context->moveTo(7, 7);
    const std::vector<QZVector2> current = context->path()->currentPath().points;
    const size_t finished = context->path()->paths().size();
    context->setLineWidth(4);
    context->strokeRect(30, 30, 10, 10);
    EXPECT_EQ(context->path()->currentPath().points, current);
    EXPECT_EQ(context->path()->paths().size(), finished);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 35, 30), (Pixel{0, 0, 0, 255}));
}

TEST_F(QZStrokeTest, StrokeRectFollowsTheTransform)
{
    auto context = makeContext(64, 64);
    context->translate(10, 10);
    context->scale(2, 2);
    context->setLineWidth(2);
    context->strokeRect(0, 0, 10, 10);
    context->flushBuffers();
    // Device rectangle (10, 10) to (30, 30), 4 device pixels wide.
    EXPECT_EQ(pixel(*context, 20, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 20, 11), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 20, 13), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 20, 20), (Pixel{0, 0, 0, 0}));
}

// ---- Translucency and the stencil bits ------------------------------------------

TEST_F(QZStrokeTest, ATranslucentSelfCrossingStrokeHasUniformAlpha)
{
    auto context = makeContext(64, 64);
    context->state()->strokeColor = {255, 0, 0, 255};
    context->state()->globalAlpha = 0.5f;
    context->setLineWidth(6);
    context->moveTo(8, 8);
    context->lineTo(56, 56);
    context->lineTo(56, 8);
    context->lineTo(8, 56);
    context->stroke();
    context->flushBuffers();
    const Pixel once{127, 0, 0, 127};
    EXPECT_TRUE(near(pixel(*context, 20, 20), once)) << describe(pixel(*context, 20, 20));
    EXPECT_TRUE(near(pixel(*context, 32, 32), once)) << "crossing: " << describe(pixel(*context, 32, 32));
    EXPECT_TRUE(near(pixel(*context, 55, 55), once)) << "join: " << describe(pixel(*context, 55, 55));
}

TEST_F(QZStrokeTest, AnOpaqueSourceOverStrokeLeavesTheStencilAlone)
{
    auto context = makeContext(32, 32);
    context->moveTo(2, 2);
    context->lineTo(30, 30);
    context->stroke();
    EXPECT_EQ(context->stencilMask(), 1);
    EXPECT_EQ(context->stencilBuffer(), 0u);
    // The same stroke under another operation takes a bit.
    context->setGlobalCompositeOperation(kQZCompositeOpDestinationOver);
    context->stroke();
    EXPECT_EQ(context->stencilMask(), 2);
    EXPECT_NE(context->stencilBuffer(), 0u);
}

TEST_F(QZStrokeTest, TranslucentStrokesCycleThroughTheEightStencilBits)
{
    auto context = makeContext(32, 32);
    context->state()->strokeColor = {255, 0, 0, 255};
    context->state()->globalAlpha = 0.5f;
    context->setLineWidth(4);
    context->moveTo(2, 16);
    context->lineTo(30, 16);
    const uint8_t expected[] = {2, 4, 8, 16, 32, 64, 128, 1};
    for (uint8_t mask : expected) {
        context->stroke();
        EXPECT_EQ(context->stencilMask(), mask);
    }
    // Each of the eight drew: every one had a bit of its own.
    EXPECT_GT(pixel(*context, 16, 16)[3], 250);

    // After the eighth the stencil was cleared: bit 1 is free again.
    context->setWidth(32);
    context->stroke();
    context->flushBuffers();
    EXPECT_TRUE(near(pixel(*context, 16, 16), {127, 0, 0, 127})) << describe(pixel(*context, 16, 16));
    // Without a clear a used bit blocks a later stroke: bit 1 again.
    context->setWidth(32);
    context->setStencilMask(1);
    context->stroke();
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), kEmpty);
}

TEST_F(QZStrokeTest, AFillAfterATranslucentStrokeIsWhole)
{
    auto context = makeContext(32, 32);
    context->state()->globalAlpha = 0.5f;
    context->setLineWidth(4);
    context->moveTo(0, 16);
    context->lineTo(32, 16);
    context->stroke();
    context->state()->globalAlpha = 1;
    context->state()->fillColor = {0, 0, 255, 255};
    context->beginPath();
    context->rect(0, 0, 32, 32);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*context, 16, 4), (Pixel{0, 0, 255, 255}));
}

TEST_F(QZStrokeTest, AStrokeStaysInsideAPathClip)
{
    auto context = makeContext(32, 32);
    context->rect(0, 0, 16, 32);
    context->clip(QZFillRule::NonZero);
    context->beginPath();
    context->state()->globalAlpha = 0.5f;
    context->setLineWidth(4);
    context->moveTo(0, 16);
    context->lineTo(32, 16);
    context->stroke();
    context->flushBuffers();
    EXPECT_TRUE(near(pixel(*context, 8, 16), {0, 0, 0, 127}));
    EXPECT_EQ(pixel(*context, 24, 16), kEmpty);
}

TEST_F(QZStrokeTest, StrokingLeavesThePathForAFill)
{
    auto context = makeContext(32, 32);
    context->rect(4, 4, 24, 24);
    context->stroke();
    context->state()->fillColor = {255, 0, 0, 255};
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), kRedPixel);
}

// ---- Line settings -------------------------------------------------------------

TEST_F(QZStrokeTest, LineSettingsIgnoreValuesThatAreNotFiniteOrNotKnown)
{
    auto context = makeContext(8, 8);
    const float inf = std::numeric_limits<float>::infinity();
    context->setLineWidth(3);
    context->setLineWidth(std::nanf(""));
    context->setLineWidth(inf);
    context->setLineWidth(-inf);
    EXPECT_EQ(context->state()->lineWidth, 3.0f);
    context->setMiterLimit(4);
    context->setMiterLimit(std::nanf(""));
    context->setMiterLimit(inf);
    EXPECT_EQ(context->state()->miterLimit, 4.0f);
    context->setLineCap(kSquare);
    context->setLineCap(3);
    context->setLineCap(-1);
    EXPECT_EQ(context->state()->lineCap, kSquare);
    context->setLineJoin(kRoundJoin);
    context->setLineJoin(7);
    EXPECT_EQ(context->state()->lineJoin, kRoundJoin);
    // Save and restore carry them like the rest of the state.
    context->save();
    context->setLineWidth(9);
    context->restore();
    EXPECT_EQ(context->state()->lineWidth, 3.0f);
}

TEST_F(QZStrokeTest, LineWidthScalesWithTheTransform)
{
    auto context = makeContext(64, 64);
    context->scale(2, 2);
    context->setLineWidth(4);
    context->moveTo(0, 16);
    context->lineTo(32, 16);
    context->stroke();
    context->flushBuffers();
    // Device line at y = 32, 8 device pixels wide.
    EXPECT_EQ(pixel(*context, 32, 28), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 32, 35), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 32, 26), kEmpty);
    EXPECT_EQ(pixel(*context, 32, 37), kEmpty);
}

} // namespace
