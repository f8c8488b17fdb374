/*
 * Tests QZPath geometry and the path operations of the 2D context: point lists, curve flattening
 * and arc segment counts, then fills, fill rules, fill routes and clips drawn into small canvases
 * and read back pixel by pixel. Path points are stored in device space, transformed as they are
 * added, and bounds grow with every point. A fill of one convex outline with a plain colour goes
 * into the vertex batch as a fan. Other fills count in the stencil and may wait in a QZFillRun, so
 * pixel checks come after flushBuffers. PrintTo overloads make gtest print a failing case by its
 * name.
 */
#include "canvas/2d/QZPath.h"

#include "Canvas2DTestSupport.h"
#include "canvas/2d/QZFillRun.h"
#include "canvas/2d/QZFillablePattern.h"
#include "canvas/texture/QZTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace canvas2dtest;

namespace {

using Points = std::vector<QZVector2>;

// The float nearest to 2 pi, used as the end angle of full circles.
constexpr float kTwoPi = 6.2831855f;

std::string describePoints(const Points& points)
{
    // Prints each point as "(x, y) " with std::to_string's six decimals, so failures show the
    // actual points.
    std::string text;
    for (const QZVector2& p : points)
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return text;
}

// ---- Point lists ---------------------------------------------------------------

struct PointListCase {
    const char* name;
    std::function<void(QZPath&)> build;
    std::vector<Points> finished; // the finished subpaths
    Points current;               // the subpath being built
    QZVector2 currentPos;
    // The lower corner of the path's bounds. It can include points that no longer appear in any
    // subpath.
    QZVector2 minPos;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PointListCase& c, std::ostream* os)
{
    *os << c.name;
}

const PointListCase kPointListCases[] = {
    {"MoveToTwiceDropsTheFirstPointButKeepsItsBounds",
     [](QZPath& p) {
         p.moveTo(10, 10);
         // The second moveTo replaces the lone point of the first subpath, but minPos stays at
         // (10, 10) because the bounds took that point in when it was added.
         p.moveTo(20, 20);
     },
     {},
     {{20, 20}},
     {20, 20},
     {10, 10}},
    {"LineToTheSamePointTwiceAppendsItOnce",
     [](QZPath& p) {
         p.moveTo(0, 0);
         p.lineTo(5, 0);
         // A lineTo to the current point adds nothing, so (5, 0) appears once.
         p.lineTo(5, 0);
         p.lineTo(5, 5);
     },
     {},
     {{0, 0}, {5, 0}, {5, 5}},
     {5, 5},
     {0, 0}},
    {"ClosePathRepeatsTheFirstPointAndEndsTheSubpath",
     [](QZPath& p) {
         p.moveTo(1, 1);
         p.lineTo(9, 1);
         p.lineTo(9, 9);
         // close appends the first point (1, 1), moves the subpath into paths() as closed and
         // leaves the current subpath empty, with currentPos back at the start.
         p.close();
     },
     {{{1, 1}, {9, 1}, {9, 9}, {1, 1}}},
     {},
     {1, 1},
     {1, 1}},
    {"ClosePathThenLineToStartsAtTheNewPoint",
     [](QZPath& p) {
         p.moveTo(1, 1);
         p.lineTo(9, 1);
         p.lineTo(9, 9);
         p.close();
         // After a close, lineTo begins the new subpath at its own point (20, 20) rather than at
         // the closed subpath's start.
         p.lineTo(20, 20);
         p.lineTo(30, 20);
     },
     {{{1, 1}, {9, 1}, {9, 9}, {1, 1}}},
     {{20, 20}, {30, 20}},
     {30, 20},
     {1, 1}},
    {"ASingleMovedPointClosesToNothing",
     [](QZPath& p) {
         p.moveTo(4, 4);
         // A subpath of one point is dropped on close: no finished subpath is kept, but currentPos
         // stays at (4, 4).
         p.close();
     },
     {},
     {},
     {4, 4},
     {4, 4}},
    {"ClosingOnTheFirstPointDoesNotRepeatIt",
     [](QZPath& p) {
         p.moveTo(0, 0);
         p.lineTo(8, 0);
         p.lineTo(0, 8);
         p.lineTo(0, 0);
         // The last point already equals the first, so close marks the subpath closed without
         // appending (0, 0) again.
         p.close();
     },
     {{{0, 0}, {8, 0}, {0, 8}, {0, 0}}},
     {},
     {0, 0},
     {0, 0}},
    {"PointsAreTransformedWhenAddedAndStayWhenTheTransformChanges",
     [](QZPath& p) {
         p.setTransform({2, 0, 0, 2, 10, 0});
         // Under {2, 0, 0, 2, 10, 0}, (1, 1) is stored as (2 + 10, 2) = (12, 2). Resetting the
         // transform afterwards leaves that point as stored.
         p.moveTo(1, 1);
         p.setTransform(QZAffineTransform::identity());
         p.lineTo(1, 1);
     },
     {},
     {{12, 2}, {1, 1}},
     {1, 1},
     {1, 1}},
    {"LineToWithoutSubpathStartsOne",
     [](QZPath& p) {
         // A lineTo with no subpath started behaves as a moveTo to that point.
         p.lineTo(3, 4);
         p.lineTo(5, 6);
     },
     {},
     {{3, 4}, {5, 6}},
     {5, 6},
     {3, 4}},
};

class QZPathPointListTest : public ::testing::TestWithParam<PointListCase> {};

TEST_P(QZPathPointListTest, KeepsTheExpectedPoints)
{
    const PointListCase& c = GetParam();
    QZPath path;
    c.build(path);
    // Every finished subpath must be closed, and the subpath still being built must be open.
    ASSERT_EQ(path.paths().size(), c.finished.size());
    for (size_t i = 0; i < c.finished.size(); ++i) {
        EXPECT_EQ(path.paths()[i].points, c.finished[i]) << describePoints(path.paths()[i].points);
        EXPECT_TRUE(path.paths()[i].isClosed);
    }
    EXPECT_EQ(path.currentPath().points, c.current) << describePoints(path.currentPath().points);
    EXPECT_FALSE(path.currentPath().isClosed);
    EXPECT_EQ(path.currentPos(), c.currentPos);
    EXPECT_EQ(path.minPos(), c.minPos);
}

INSTANTIATE_TEST_SUITE_P(Rules, QZPathPointListTest, ::testing::ValuesIn(kPointListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZPathTest, ResetEmptiesThePathAndKeepsTheTransform)
{
    QZPath path;
    path.setTransform(QZAffineTransform::translation(5, 0));
    path.moveTo(0, 0);
    path.lineTo(1, 0);
    path.lineTo(1, 1);
    path.close();
    // reset clears the subpaths and returns the bounds to +infinity / -infinity with no points. It
    // keeps the transform, so moveTo(0, 0) then lands at (5, 0).
    path.reset();
    EXPECT_TRUE(path.paths().empty());
    EXPECT_TRUE(path.currentPath().points.empty());
    EXPECT_EQ(path.longestSubpath(), 0u);
    EXPECT_EQ(path.minPos().x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(path.maxPos().x, -std::numeric_limits<float>::infinity());
    path.moveTo(0, 0);
    EXPECT_EQ(path.currentPos(), (QZVector2{5, 0}));
}

TEST(QZPathTest, ACopyKeepsTheGeometryAndTheRuleItWasMadeFor)
{
    QZPath path;
    path.setTransform(QZAffineTransform::scale(2, 2));
    path.moveTo(1, 1);
    path.lineTo(4, 1);
    path.lineTo(4, 4);
    path.close();
    path.moveTo(7, 7);
    path.lineTo(8, 8);
    // Under scale 2, the closed subpath holds (2, 2), (8, 2), (8, 8), (2, 2), four points, while
    // the open one holds two. Hence longestSubpath is 4.
    std::shared_ptr<QZPath> copied = path.copy(QZFillRule::EvenOdd);
    EXPECT_EQ(copied->fillRule(), QZFillRule::EvenOdd);
    EXPECT_EQ(copied->transform(), path.transform());
    ASSERT_EQ(copied->paths().size(), 1u);
    EXPECT_EQ(copied->paths()[0].points, path.paths()[0].points);
    EXPECT_EQ(copied->currentPath().points, path.currentPath().points);
    EXPECT_EQ(copied->minPos(), path.minPos());
    EXPECT_EQ(copied->maxPos(), path.maxPos());
    EXPECT_EQ(copied->longestSubpath(), 4u);
    // The copy is independent.
    path.reset();
    EXPECT_EQ(copied->paths().size(), 1u);
}

// ---- Curves --------------------------------------------------------------------

TEST(QZPathTest, ACubicLoopIsSubdividedNotCollapsed)
{
    QZPath path;
    path.moveTo(10, 10);
    // The end equals the start, so a chord-based flatness check alone would see no curve. At t =
    // 0.5 the cubic's x is 47.5, which the maxPos check relies on.
    path.bezierCurveTo(60, 10, 60, 60, 10, 10);
    EXPECT_GT(path.currentPath().points.size(), 4u);
    EXPECT_EQ(path.currentPath().points.back(), (QZVector2{10, 10}));
    EXPECT_GT(path.maxPos().x, 40);
}

TEST(QZPathTest, CurvesAfterClosePathStartFromTheClosedSubpathsFirstPoint)
{
    QZPath path;
    path.moveTo(0, 0);
    path.lineTo(100, 0);
    path.lineTo(100, 100);
    path.close();
    // A straight "curve" from (0, 0) to (0, 100): every flattened point lies
    // on that line when it starts from the first point.
    path.quadraticCurveTo(0, 50, 0, 100);
    path.bezierCurveTo(0, 120, 0, 140, 0, 160);
    ASSERT_FALSE(path.currentPath().points.empty());
    for (const QZVector2& p : path.currentPath().points)
        EXPECT_EQ(p.x, 0) << describePoints(path.currentPath().points);
    EXPECT_EQ(path.currentPath().points.back(), (QZVector2{0, 160}));
}

// Points are flattened in device space: the same on-screen curve gets the
// same points whatever the transform's scale, and never collapses to its
// chord.
TEST(QZPathTest, FlatteningDoesNotDependOnTheTransformScale)
{
    for (const float scale : {1.0f, 10.0f, 1000.0f}) {
        QZPath path;
        path.setTransform({scale, 0, 0, scale, 0, 0});
        path.moveTo(0, 0);
        // Control points are divided by the scale so the device-space curve is the same for every
        // scale. Its cubic part has y = 300 t (1 - t), which peaks at 75 when t = 0.5.
        path.bezierCurveTo(0, 100 / scale, 100 / scale, 100 / scale, 100 / scale, 0);
        path.quadraticCurveTo(150 / scale, 100 / scale, 200 / scale, 0);
        const std::vector<QZVector2>& points = path.currentPath().points;
        // At least 21 points whatever the scale; a curve collapsed to its chords would give far
        // fewer.
        EXPECT_GT(points.size(), 20u) << scale;
        EXPECT_NEAR(path.maxPos().y, 75, 0.5f) << scale;
        for (const QZVector2& p : points) {
            EXPECT_GE(p.y, -0.01f) << scale;
            EXPECT_LE(p.y, 75.01f) << scale;
        }
    }
}

TEST(QZPathTest, AHugeCurveGetsABoundedNumberOfPoints)
{
    QZPath path;
    path.moveTo(0, 0);
    // The cubic's true peak in y is 0.75 x 1e7 = 7.5e6, so the flattened points must still reach
    // past 7e6 while their count stays bounded.
    path.bezierCurveTo(0, 1e7f, 1e7f, 1e7f, 1e7f, 0);
    EXPECT_LE(path.currentPath().points.size(), 4097u);
    EXPECT_GT(path.maxPos().y, 7e6f);
}

// ---- Arcs ----------------------------------------------------------------------

struct ArcCase {
    const char* name;
    float radius;
    float scale;
    float start;
    float end;
    bool antiClockwise;
    size_t points;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ArcCase& c, std::ostream* os)
{
    *os << c.name;
}

// Segment count: s = radius x scale x 5, trunc(s / (s + 200) x |span| x 64 /
// 2pi) when above 20, else 20; one point more than segments.
const ArcCase kArcCases[] = {
    {"SmallFullCircleHasTwentySegments", 10, 1, 0, kTwoPi, false, 21},
    {"EqualAnglesGiveAFullCircle", 10, 1, 1, 1, false, 21},
    {"EqualAnglesAnticlockwiseGiveAFullCircle", 10, 1, 1, 1, true, 21},
    {"LargeFullCircle", 1000, 1, 0, kTwoPi, false, 62},
    {"LargeHalfCircle", 1000, 1, 0, 3.14159265f, false, 31},
    {"MediumFullCircle", 100, 1, 0, kTwoPi, false, 46},
    {"ScaleCountsLikeRadius", 100, 10, 0, kTwoPi, false, 62},
    {"ZeroRadiusCollapsesToOnePoint", 0, 1, 0, kTwoPi, false, 1},
    {"HugeRadiusIsBounded", 1e30f, 1, 0, kTwoPi, false, 65},
    {"HugeScaleIsBounded", 1, 1e15f, 0, kTwoPi, false, 65},
    // s overflows to infinity and s / (s + 200) is NaN: the minimum count.
    {"OverflowingRatioFallsBackToTwenty", 3e38f, 1, 0, kTwoPi, false, 21},
};

class QZPathArcTest : public ::testing::TestWithParam<ArcCase> {};

TEST_P(QZPathArcTest, HasTheExpectedNumberOfPoints)
{
    const ArcCase& c = GetParam();
    QZPath path;
    path.setTransform(QZAffineTransform::scale(c.scale, c.scale));
    // Worked counts for the segment formula: radius 1000 gives s = 5000 and 5000 / 5200 x 64 =
    // 61.5, so 61 segments and 62 points. Radius 100 gives 500 / 700 x 64 = 45.7, so 46 points.
    // Radius 10 gives 12.8, below 20, so 20 segments and 21 points.
    path.arc(0, 0, c.radius, c.start, c.end, c.antiClockwise);
    const Points& points = path.currentPath().points;
    // With radius 0 all points coincide and are dropped as repeats.
    EXPECT_EQ(points.size(), c.points) << c.name;
    // However large the radius or scale, the ratio s / (s + 200) stays below 1, so a full turn
    // gives at most kMaxArcSegments segments.
    EXPECT_LE(points.size(), static_cast<size_t>(QZPath::kMaxArcSegments) + 1);
    for (const QZVector2& p : points) {
        EXPECT_FALSE(std::isnan(p.x));
        EXPECT_FALSE(std::isnan(p.y));
    }
}

INSTANTIATE_TEST_SUITE_P(SegmentCounts, QZPathArcTest, ::testing::ValuesIn(kArcCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZPathTest, AFullCircleEndsExactlyWhereItBegan)
{
    QZPath path;
    path.arc(50, 50, 10, 0, kTwoPi, false);
    const Points& points = path.currentPath().points;
    ASSERT_EQ(points.size(), 21u);
    // The floats are compared for exact equality, so the last point must land exactly on the
    // first, here (60, 50) at angle 0.
    EXPECT_EQ(points.front(), points.back());
    EXPECT_EQ(points.front(), (QZVector2{60, 50}));
}

TEST(QZPathTest, ArcDirectionFollowsTheFlag)
{
    // A quarter turn from 0 to pi/2: clockwise (in canvas terms) passes
    // through positive y, anticlockwise goes the long way round through
    // negative y.
    QZPath clockwise;
    clockwise.arc(0, 0, 10, 0, 1.5707964f, false);
    QZPath anticlockwise;
    anticlockwise.arc(0, 0, 10, 0, 1.5707964f, true);
    // Canvas y grows downward, so the clockwise quarter stays at y >= 0. The anticlockwise arc
    // sweeps three quarters and passes (0, -10).
    EXPECT_GE(clockwise.minPos().y, -0.001f);
    EXPECT_LT(anticlockwise.minPos().y, -9.9f);
}

TEST(QZPathTest, NegativeOrNonFiniteArcsAddNothing)
{
    QZPath path;
    path.moveTo(1, 1);
    // Each call is rejected whole: a negative radius, an infinite radius, a NaN start angle and an
    // arcTo with a negative radius. Only the moveTo point remains.
    path.arc(0, 0, -5, 0, 1, false);
    path.arc(0, 0, std::numeric_limits<float>::infinity(), 0, 1, false);
    path.arc(0, 0, 5, std::nanf(""), 1, false);
    path.arcTo(10, 0, 10, 10, -1);
    EXPECT_EQ(path.currentPath().points.size(), 1u);
}

TEST(QZPathTest, ArcToWithCollinearPointsOrZeroRadiusIsAStraightLine)
{
    QZPath collinear;
    collinear.moveTo(0, 0);
    // With collinear points or a zero radius, only a straight line to the corner point (10, 0) is
    // added.
    collinear.arcTo(10, 0, 20, 0, 5);
    EXPECT_EQ(collinear.currentPath().points, (Points{{0, 0}, {10, 0}}));
    QZPath zero;
    zero.moveTo(0, 0);
    zero.arcTo(10, 0, 10, 10, 0);
    EXPECT_EQ(zero.currentPath().points, (Points{{0, 0}, {10, 0}}));
}

TEST(QZPathTest, ArcToRoundsTheCornerWithTheRadius)
{
    QZPath path;
    path.moveTo(0, 0);
    path.arcTo(100, 0, 100, 100, 20);
    const Points& points = path.currentPath().points;
    ASSERT_GT(points.size(), 3u);
    // Tangent points (80, 0) and (100, 20), centre (80, 20).
    EXPECT_NEAR(points[1].x, 80, 0.01);
    EXPECT_NEAR(points[1].y, 0, 0.01);
    EXPECT_NEAR(points.back().x, 100, 0.01);
    EXPECT_NEAR(points.back().y, 20, 0.01);
    // Every point after the first must lie 20 from the centre (80, 20). points[1] is the first
    // tangent point, where the straight part ends.
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_NEAR(std::hypot(points[i].x - 80, points[i].y - 20), 20, 0.01);
}

TEST(QZPathTest, ArcToUnderATransformWorksInUserSpace)
{
    QZPath path;
    // Under scale 2 plus (10, 10), user tangent point (40, 0) becomes (90, 10) and (50, 10)
    // becomes (110, 30), as the checks expect.
    path.setTransform({2, 0, 0, 2, 10, 10});
    path.moveTo(0, 0);
    path.arcTo(50, 0, 50, 50, 10);
    // Device-space tangent points: user (40, 0) and (50, 10).
    const Points& points = path.currentPath().points;
    ASSERT_GT(points.size(), 3u);
    EXPECT_NEAR(points[1].x, 90, 0.01);
    EXPECT_NEAR(points[1].y, 10, 0.01);
    EXPECT_NEAR(points.back().x, 110, 0.01);
    EXPECT_NEAR(points.back().y, 30, 0.01);
}

// ---- Context path operations ---------------------------------------------------

class QZPathContextTest : public Canvas2DFixture {
protected:
    void square(QZCanvasContext2D& context, float x, float y, float size, bool clockwise)
    {
        context.moveTo(x, y);
        if (clockwise) {
            context.lineTo(x + size, y);
            context.lineTo(x + size, y + size);
            context.lineTo(x, y + size);
        } else {
            context.lineTo(x, y + size);
            context.lineTo(x + size, y + size);
            context.lineTo(x + size, y);
        }
        context.closePath();
    }
};

TEST_F(QZPathContextTest, ThePathFollowsTheStateTransform)
{
    auto context = makeContext(16, 16);
    context->translate(5, 5);
    context->moveTo(1, 1);
    context->save();
    context->scale(2, 2);
    context->lineTo(1, 1);
    context->restore();
    context->lineTo(2, 1);
    // Points are stored as transformed when added: translate gives (6, 6), the saved scale gives
    // (5 + 2, 5 + 2) = (7, 7), and after restore (2, 1) gives (7, 6).
    EXPECT_EQ(context->path()->currentPath().points, (Points{{6, 6}, {7, 7}, {7, 6}}));
}

TEST_F(QZPathContextTest, RectIsAClosedSubpath)
{
    auto context = makeContext(16, 16);
    context->rect(1, 2, 3, 4);
    ASSERT_EQ(context->path()->paths().size(), 1u);
    EXPECT_TRUE(context->path()->paths()[0].isClosed);
    // rect adds a closed subpath of five points, going right, down and left, then back to the
    // start.
    EXPECT_EQ(context->path()->paths()[0].points, (Points{{1, 2}, {4, 2}, {4, 6}, {1, 6}, {1, 2}}));
}

TEST_F(QZPathContextTest, NonFiniteArgumentsAreIgnored)
{
    auto context = makeContext(16, 16);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    context->moveTo(1, 1);
    context->lineTo(nan, 2);
    context->lineTo(2, inf);
    context->bezierCurveTo(1, 1, 1, nan, 3, 3);
    context->quadraticCurveTo(inf, 1, 3, 3);
    context->rect(0, 0, nan, 1);
    context->arcTo(1, 2, 3, 4, nan);
    context->arc(1, 1, 1, 0, inf, false);
    // A non-finite argument makes the whole call add nothing, including the rect with a NaN width.
    EXPECT_EQ(context->path()->currentPath().points, (Points{{1, 1}}));
    EXPECT_TRUE(context->path()->paths().empty());
}

TEST_F(QZPathContextTest, ANegativeRadiusIsReportedAndIgnored)
{
    auto context = makeContext(16, 16);
    context->moveTo(1, 1);
    context->arc(5, 5, -2, 0, 1, false);
    context->arcTo(5, 5, 9, 9, -3);
    // Each negative radius is logged with its value, and neither call adds a point.
    EXPECT_TRUE(logged("Error: arc radius is negative (-2)")) << logText();
    EXPECT_TRUE(logged("Error: arcTo radius is negative (-3)")) << logText();
    EXPECT_EQ(context->path()->currentPath().points.size(), 1u);
}

// ---- Fill rules ----------------------------------------------------------------

struct FillRuleCase {
    const char* name;
    bool sameOrientation;
    QZFillRule rule;
    bool overlapFilled;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FillRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The squares overlap in 24..40. With the same orientation the winding there is 2, so only
// non-zero fills it. With opposite orientations it is 0, so neither rule fills it.
const FillRuleCase kFillRuleCases[] = {
    {"SameOrientationNonZero", true, QZFillRule::NonZero, true},
    {"SameOrientationEvenOdd", true, QZFillRule::EvenOdd, false},
    {"OppositeOrientationNonZero", false, QZFillRule::NonZero, false},
    {"OppositeOrientationEvenOdd", false, QZFillRule::EvenOdd, false},
};

class QZPathFillRuleTest : public QZPathContextTest, public ::testing::WithParamInterface<FillRuleCase> {};

TEST_P(QZPathFillRuleTest, OverlappingSquares)
{
    const FillRuleCase& c = GetParam();
    auto context = makeContext(64, 64);
    context->state()->fillColor = {255, 0, 0, 255};
    square(*context, 8, 8, 32, true);
    square(*context, 24, 24, 32, c.sameOrientation);
    context->fill(c.rule);
    context->flushBuffers();
    const Pixel red{255, 0, 0, 255};
    const Pixel empty{0, 0, 0, 0};
    EXPECT_EQ(pixel(*context, 12, 12), red);
    EXPECT_EQ(pixel(*context, 50, 50), red);
    EXPECT_EQ(pixel(*context, 32, 32), c.overlapFilled ? red : empty);
    EXPECT_EQ(pixel(*context, 4, 4), empty);
    EXPECT_EQ(pixel(*context, 12, 50), empty);
    // (12, 50) and (50, 12) lie in neither square, in the two corners that the overlapping squares
    // leave out.
    EXPECT_EQ(pixel(*context, 50, 12), empty);

    // The cover put the stencil back to zero: the same fill again, now in
    // another colour, gives the same shape.
    context->state()->fillColor = {0, 0, 255, 255};
    context->fill(c.rule);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 12, 12), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*context, 32, 32), (c.overlapFilled ? Pixel{0, 0, 255, 255} : empty));
}

INSTANTIATE_TEST_SUITE_P(Table, QZPathFillRuleTest, ::testing::ValuesIn(kFillRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZPathContextTest, AnOpenTriangleFillsLikeAClosedOne)
{
    auto open = makeContext(32, 32);
    open->moveTo(2, 2);
    open->lineTo(30, 2);
    open->lineTo(2, 30);
    open->fill(QZFillRule::NonZero);
    open->flushBuffers();
    EXPECT_EQ(pixel(*open, 6, 6), (Pixel{0, 0, 0, 255}));
    // The fill closes the open triangle implicitly: (26, 26) lies past the edge x + y = 32 and
    // stays empty.
    EXPECT_EQ(pixel(*open, 26, 26), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(open->path()->paths().size(), 0u) << "filling leaves the path as it is";
    EXPECT_EQ(open->path()->currentPath().points.size(), 3u);
}

TEST_F(QZPathContextTest, AWindingOf256WrapsToOutside)
{
    auto context = makeContext(16, 16);
    for (int i = 0; i < 256; ++i)
        context->rect(2, 2, 12, 12);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 0, 0, 0}));
    // beginPath drops the 256 rectangles, so the second fill counts only the 255 new ones.
    context->beginPath();
    for (int i = 0; i < 255; ++i)
        context->rect(2, 2, 12, 12);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 8, 8), (Pixel{0, 0, 0, 255}));
}

// A translucent stroke leaves its stencil bit where it drew. A fill whose
// bounds take in part of that stroke, outside the path itself, must not
// count the bit: there the stroke's colour alone shows. A fill on a stencil
// no stroke has touched skips zeroing its bounds, one draw fewer.
TEST_F(QZPathContextTest, FillsCountNothingThatStrokesLeftInTheStencil)
{
    auto context = makeContext(32, 32);
    // Concave, so that it counts in the stencil: a corner folded in at (8, 8).
    const auto notchedTriangle = [&] {
        context->moveTo(2, 2);
        context->lineTo(30, 2);
        context->lineTo(8, 8);
        context->lineTo(2, 30);
    };
    const uint64_t before = context->drawCallCount();
    notchedTriangle();
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    // Batched draws only (the fans are drawn straight): the cover alone.
    EXPECT_EQ(context->drawCallCount() - before, 1u);

    context->beginPath();
    context->state()->strokeColor = {0, 0, 255, 255};
    context->state()->globalAlpha = 0.5f;
    context->state()->lineWidth = 4;
    // The stroke, 4 wide with half alpha, covers about y 26..30 between x 20 and 28. It lies
    // mostly outside the triangle, which bounds the second fill.
    context->moveTo(20, 28);
    context->lineTo(28, 28);
    context->stroke();
    context->state()->globalAlpha = 1;
    context->beginPath();
    context->state()->fillColor = {255, 0, 0, 255};
    notchedTriangle();
    const uint64_t beforeSecond = context->drawCallCount();
    context->fill(QZFillRule::NonZero);
    EXPECT_EQ(context->drawCallCount() - beforeSecond, 2u) << "the bounds zeroed, then the cover";
    context->flushBuffers();
    // (24, 28) lies in the stroke but outside the triangle, so only half-alpha blue shows there.
    // Red there would mean the fill counted the stroke's stencil bit.
    EXPECT_TRUE(near(pixel(*context, 24, 28), {0, 0, 127, 127})) << describe(pixel(*context, 24, 28));
    EXPECT_EQ(pixel(*context, 5, 3), (Pixel{255, 0, 0, 255}));
}

TEST_F(QZPathContextTest, ATranslucentFillBlendsOnce)
{
    auto context = makeContext(32, 32);
    context->state()->fillColor = {0, 0, 255, 255};
    context->state()->globalAlpha = 0.5f;
    square(*context, 4, 4, 20, true);
    square(*context, 8, 8, 20, true);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    // One layer of (0, 0, 127, 127), also where the squares overlap.
    EXPECT_TRUE(near(pixel(*context, 6, 6), {0, 0, 127, 127})) << describe(pixel(*context, 6, 6));
    // (16, 16) lies in both squares, yet it gets the same single half-alpha layer as (6, 6), which
    // lies in one square only.
    EXPECT_TRUE(near(pixel(*context, 16, 16), {0, 0, 127, 127})) << describe(pixel(*context, 16, 16));
}

// ---- Fill routes ---------------------------------------------------------------

void outline(QZCanvasContext2D& context, const Points& points)
{
    // Needs at least one point. Adds no closePath, so the fill closes the outline.
    context.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        context.lineTo(points[i].x, points[i].y);
}

// A chevron pointing right, its notch at (12, 16) from the offset.
void chevron(QZCanvasContext2D& context, float x, float y)
{
    // Tip at (28, 16), notch at (12, 16). Its bounds span x + 4 to x + 28 and y + 4 to y + 28.
    outline(context, {{x + 4, y + 4}, {x + 28, y + 16}, {x + 4, y + 28}, {x + 12, y + 16}});
}

struct FillRouteCase {
    const char* name;
    std::function<void(QZCanvasContext2D&)> build;
    bool convex;      // goes into the batch as its fan
    QZVector2 inside; // covered once
    QZVector2 outside;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FillRouteCase& c, std::ostream* os)
{
    *os << c.name;
}

// A pentagram: every corner turns the same way, but the outline goes round
// twice.
Points pentagram()
{
    Points points;
    for (int i = 0; i < 5; ++i) {
        // The index 2i mod 5 visits corners 0, 2, 4, 1, 3, so each edge skips one corner and draws
        // a star of radius 12 about (16, 16), starting at the top (16, 4).
        const float angle = -kTwoPi / 4 + kTwoPi * static_cast<float>(i * 2 % 5) / 5;
        points.push_back({16 + 12 * std::cos(angle), 16 + 12 * std::sin(angle)});
    }
    return points;
}

// Convex cases: both square orientations, a circle, and a square with extra points along its top
// edge. Every other case is concave, self-crossing, doubles back along an edge or has two
// subpaths.
const FillRouteCase kFillRouteCases[] = {
    {"ClockwiseSquare", [](QZCanvasContext2D& c) { outline(c, {{4, 4}, {28, 4}, {28, 28}, {4, 28}}); }, true,
     {16, 16}, {30, 30}},
    {"ClosedAnticlockwiseSquare",
     [](QZCanvasContext2D& c) {
         outline(c, {{4, 4}, {4, 28}, {28, 28}, {28, 4}});
         c.closePath();
     },
     true, {16, 16}, {30, 30}},
    {"Circle", [](QZCanvasContext2D& c) { c.arc(16, 16, 12, 0, kTwoPi, false); }, true, {16, 16}, {4, 4}},
    {"PointsInTheMiddleOfAnEdge",
     [](QZCanvasContext2D& c) { outline(c, {{4, 4}, {10, 4}, {16, 4}, {28, 4}, {28, 28}, {4, 28}}); }, true,
     {16, 16}, {30, 30}},
    {"Chevron", [](QZCanvasContext2D& c) { chevron(c, 0, 0); }, false, {20, 16}, {6, 16}},
    {"Pentagram", [](QZCanvasContext2D& c) { outline(c, pentagram()); }, false, {16, 16}, {6, 6}},
    {"BowTie", [](QZCanvasContext2D& c) { outline(c, {{4, 4}, {28, 28}, {28, 4}, {4, 28}}); }, false, {24, 16},
     {16, 6}},
    {"EdgeDoublingBack", [](QZCanvasContext2D& c) { outline(c, {{4, 4}, {28, 4}, {12, 4}, {12, 28}}); }, false,
     {9, 8}, {20, 10}},
    {"TwoConvexSubpaths",
     [](QZCanvasContext2D& c) {
         c.rect(4, 4, 8, 8);
         c.rect(20, 20, 8, 8);
     },
     false, {8, 8}, {16, 16}},
};

class QZPathFillRouteTest : public QZPathContextTest, public ::testing::WithParamInterface<FillRouteCase> {};

// A plain-colour fill of one convex outline goes into the batch as its fan;
// every other fill counts in the stencil. Either way a translucent fill
// covers each pixel inside it once and nothing outside.
TEST_P(QZPathFillRouteTest, CoversEachPixelInsideOnce)
{
    const FillRouteCase& c = GetParam();
    auto context = makeContext(32, 32);
    context->state()->fillColor = {0, 0, 255, 255};
    context->state()->globalAlpha = 0.5f;
    c.build(*context);
    ASSERT_EQ(context->vertexBufferIndex(), 0);
    context->fill(QZFillRule::NonZero);
    // Only the fan route adds vertices to the batch during fill; the stencil route leaves the
    // vertex buffer index at 0.
    EXPECT_EQ(context->vertexBufferIndex() > 0, c.convex);
    context->flushBuffers();
    const Pixel inside = pixel(*context, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y));
    EXPECT_TRUE(near(inside, {0, 0, 127, 127})) << describe(inside);
    EXPECT_EQ(pixel(*context, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), (Pixel{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Table, QZPathFillRouteTest, ::testing::ValuesIn(kFillRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Concave fills wait in a run and are counted and covered together while
// their bounds lie apart. One that overlaps, or anything batched in
// between, starts a new run: what was drawn later stays on top.
TEST_F(QZPathContextTest, AFillRunKeepsTheDrawingOrder)
{
    auto context = makeContext(64, 64);
    const auto fillChevron = [&](float x, float y, RGBAColor color) {
        context->state()->fillColor = color;
        context->beginPath();
        chevron(*context, x, y);
        context->fill(QZFillRule::NonZero);
    };
    const uint64_t before = context->drawCallCount();
    // Red (x 4..28) and green (36..60) have bounds that lie apart, so they share a run. Blue
    // (12..36) overlaps both and starts a new run.
    fillChevron(0, 0, {255, 0, 0, 255});
    fillChevron(32, 0, {0, 255, 0, 255});
    fillChevron(8, 0, {0, 0, 255, 255});
    // The rectangles are batched, which ends blue's run. The white chevron that follows must then
    // draw after them.
    fillRect(*context, 32, 0, 32, 8, {255, 255, 0, 255});
    fillRect(*context, 32, 32, 32, 32, {255, 255, 0, 255});
    fillChevron(32, 32, {255, 255, 255, 255});
    context->flushBuffers();

    EXPECT_EQ(context->drawCallCount() - before, 4u) << "red and green, blue, the rectangles, white";
    EXPECT_EQ(pixel(*context, 10, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 24, 16), (Pixel{0, 0, 255, 255})) << "blue over red";
    EXPECT_EQ(pixel(*context, 52, 16), (Pixel{0, 255, 0, 255}));
    // (39, 6) lies inside the green chevron and in the first yellow rectangle, which was drawn
    // later. (38, 48) lies in the second rectangle but in the white chevron's notch.
    EXPECT_EQ(pixel(*context, 39, 6), (Pixel{255, 255, 0, 255})) << "the rectangle over green";
    EXPECT_EQ(pixel(*context, 52, 48), (Pixel{255, 255, 255, 255})) << "white over the rectangle";
    EXPECT_EQ(pixel(*context, 38, 48), (Pixel{255, 255, 0, 255}));
}

// A path too large to copy into a run is counted from its own points, at
// once, and fills the same.
TEST_F(QZPathContextTest, APathTooLargeForARunIsCountedStraightAway)
{
    auto context = makeContext(32, 32);
    context->moveTo(4, 4);
    context->lineTo(28, 16);
    // The lower edge is cut into enough collinear points that the fan vertex count passes
    // kMaxFanVertices, as the assert checks.
    const int steps = static_cast<int>(QZFillRun::kMaxFanVertices / 3) + 16;
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        context->lineTo(28 - 24 * t, 16 + 12 * t);
    }
    // Ending at (12, 16) gives the shape a chevron's notch, so (6, 16) must stay empty.
    context->lineTo(12, 16);
    ASSERT_GT(QZFillRun::fanVertexCount(*context->path()), QZFillRun::kMaxFanVertices);
    const uint64_t before = context->drawCallCount();
    context->fill(QZFillRule::NonZero);
    EXPECT_EQ(context->drawCallCount() - before, 1u) << "the cover, drawn before fill returns";
    EXPECT_EQ(pixel(*context, 20, 16), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 6, 16), (Pixel{0, 0, 0, 0}));
}

// A clip made while fills wait draws them first: the clip limits only what
// comes after it.
TEST_F(QZPathContextTest, AClipAfterAWaitingFillDoesNotLimitIt)
{
    auto context = makeContext(64, 32);
    chevron(*context, 0, 0);
    context->fill(QZFillRule::NonZero);
    context->beginPath();
    context->rect(32, 0, 32, 32);
    // The clip makes the waiting first chevron draw before the clip takes effect, so (20, 16)
    // stays filled although it lies outside the clip.
    context->clip(QZFillRule::NonZero);
    context->beginPath();
    chevron(*context, 32, 0);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 20, 16), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 52, 16), (Pixel{0, 0, 0, 255}));
}

TEST_F(QZPathContextTest, ACircleFillsInsideItsRadius)
{
    auto context = makeContext(64, 64);
    context->arc(32, 32, 20, 0, kTwoPi, false);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 32, 32), (Pixel{0, 0, 0, 255}));
    // (32, 50) is 18 from the centre and inside the circle. (47, 47) is about 21.2 away and
    // outside it.
    EXPECT_EQ(pixel(*context, 32, 50), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 47, 47), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 2, 2), (Pixel{0, 0, 0, 0}));
}

// A minimal pattern fill object that returns a fixed texture and repeats along both axes.
class SolidTestPattern : public QZFillablePattern {
public:
    explicit SolidTestPattern(std::shared_ptr<QZTexture> texture) : texture_(std::move(texture)) {}
    std::shared_ptr<QZTexture> texture() override { return texture_; }
    QZPatternRepeat repeat() const override { return kQZPatternRepeat; }

private:
    std::shared_ptr<QZTexture> texture_;
};

TEST_F(QZPathContextTest, APatternFillUnderRotationPaintsOnlyInsideThePath)
{
    auto context = makeContext(64, 64);
    std::vector<uint8_t> green(8 * 8 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        // The vector starts zeroed, so setting only green and alpha gives opaque green.
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    context->setFillObject(std::make_shared<SolidTestPattern>(QZTexture::createWithWidth(8, 8, green)));
    context->translate(32, 32);
    context->rotate(0.7853982f);
    context->rect(-12, -12, 24, 24);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    // The rotated square reaches 16.97 from the centre along the axes.
    EXPECT_EQ(pixel(*context, 32, 32), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*context, 32, 17), (Pixel{0, 255, 0, 255}));
    // (32, 17) is 15 from the centre and (46, 32) is 14, both within 16.97.
    EXPECT_EQ(pixel(*context, 46, 32), (Pixel{0, 255, 0, 255}));
    // Corners of the device-space bounding box lie outside the path.
    EXPECT_EQ(pixel(*context, 18, 18), (Pixel{0, 0, 0, 0}));
    // Offset (-14, -14) from the centre is about 19.8 from the centre along the turned square's
    // own axis, past its half-size 12.
    EXPECT_EQ(pixel(*context, 45, 45), (Pixel{0, 0, 0, 0}));
}

// ---- Clips ---------------------------------------------------------------------

TEST_F(QZPathContextTest, APathClipLimitsDrawing)
{
    auto context = makeContext(64, 64);
    context->arc(32, 32, 16, 0, kTwoPi, false);
    context->clip(QZFillRule::NonZero);
    fillRect(*context, 0, 0, 64, 64, {255, 0, 0, 255});
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 32, 32), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 4, 4), (Pixel{0, 0, 0, 0}));
    // (45, 45) is about 18.4 from the centre, outside the radius 16.
    EXPECT_EQ(pixel(*context, 45, 45), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZPathContextTest, TwoClipsIntersect)
{
    auto context = makeContext(64, 64);
    context->rect(0, 0, 40, 40);
    context->clip(QZFillRule::NonZero);
    context->beginPath();
    context->rect(24, 24, 40, 40);
    context->clip(QZFillRule::NonZero);
    fillRect(*context, 0, 0, 64, 64, {0, 255, 0, 255});
    context->flushBuffers();
    // (32, 32) lies in both rectangles; (10, 10) only in the first, (50, 50) only in the second,
    // and (10, 50) in neither.
    EXPECT_EQ(pixel(*context, 32, 32), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*context, 10, 10), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 50, 50), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*context, 10, 50), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZPathContextTest, AFillUnderAClipStaysInsideIt)
{
    auto context = makeContext(64, 64);
    context->rect(0, 0, 32, 64);
    context->clip(QZFillRule::NonZero);
    context->beginPath();
    context->arc(32, 32, 20, 0, kTwoPi, false);
    context->fill(QZFillRule::NonZero);
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 28, 32), (Pixel{0, 0, 0, 255}));
    // The circle spans x 12..52, but the clip stops the fill at x 32.
    EXPECT_EQ(pixel(*context, 36, 32), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZPathContextTest, RestoreRedrawsAPathClipWithItsOwnRule)
{
    auto context = makeContext(64, 64);
    square(*context, 8, 8, 32, true);
    square(*context, 24, 24, 32, true);
    context->clip(QZFillRule::EvenOdd);
    context->save();
    context->beginPath();
    context->rect(0, 0, 10, 10);
    context->clip(QZFillRule::NonZero);
    // restore must rebuild the outer clip with its own even-odd rule; using the inner clip's
    // non-zero rule would let the overlap at (32, 32) through.
    context->restore();
    fillRect(*context, 0, 0, 64, 64, {255, 0, 0, 255});
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 12, 12), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 50, 50), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*context, 32, 32), (Pixel{0, 0, 0, 0})) << "the overlap stays outside an even-odd clip";
    EXPECT_EQ(pixel(*context, 4, 4), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZPathContextTest, AClipToAnEmptyPathLetsNothingThrough)
{
    auto context = makeContext(32, 32);
    // Clipping to a path with no points leaves no area, so nothing is drawn until resetClip.
    context->clip(QZFillRule::NonZero);
    fillRect(*context, 0, 0, 32, 32, {255, 0, 0, 255});
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), (Pixel{0, 0, 0, 0}));
    // Also after the context was made current again.
    context->prepare();
    fillRect(*context, 0, 0, 32, 32, {255, 0, 0, 255});
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), (Pixel{0, 0, 0, 0}));
    context->resetClip();
    fillRect(*context, 0, 0, 32, 32, {255, 0, 0, 255});
    context->flushBuffers();
    EXPECT_EQ(pixel(*context, 16, 16), (Pixel{255, 0, 0, 255}));
}

TEST_F(QZPathContextTest, ClipKeepsTheCurrentPath)
{
    auto context = makeContext(32, 32);
    context->rect(0, 0, 16, 16);
    context->clip(QZFillRule::NonZero);
    ASSERT_EQ(context->path()->paths().size(), 1u);
    ASSERT_NE(context->state()->clipPath, nullptr);
    // The clip is stored as its own path object, so the beginPath below leaves the clip and its
    // non-zero rule unchanged.
    EXPECT_NE(context->state()->clipPath.get(), context->path().get());
    context->beginPath();
    EXPECT_EQ(context->state()->clipPath->fillRule(), QZFillRule::NonZero);
}

} // namespace
