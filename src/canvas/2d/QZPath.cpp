#include "canvas/2d/QZPath.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZStrokeBuilder.h"
#include "host/QZNumber.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Below this a cross product counts as zero when testing curve flatness.
constexpr float kCurveCollinearityEpsilon = 1.1920929e-7f;
// Points are in device space when curves are flattened, so the tolerance
// is in device pixels whatever the transform: half a pixel, squared.
constexpr float kCurveDistanceTolerance = 0.25f;
// Below this depth a piece ends with its midpoint even when not yet flat,
// so a huge curve gets at most 2^11 points and never collapses to a chord.
constexpr int kCurveRecursionLimit = 10;
constexpr float kTwoPiFloat = 6.2831855f;
constexpr double kTwoPi = 2 * M_PI;
constexpr int kMinArcSegments = 20;

float midpoint(float u, float v)
{
    return (u + v) * 0.5f;
}

// The points of an outline without the repeat of the first that closing
// left at the end.
size_t outlineLength(const std::vector<QZVector2>& points)
{
    return points.size() >= 2 && points.front() == points.back() ? points.size() - 1 : points.size();
}

} // namespace

QZPath::QZPath()
{
    reset();
}

std::shared_ptr<QZPath> QZPath::copy(QZFillRule rule) const
{
    auto copied = std::make_shared<QZPath>(*this);
    copied->lastPushed_ = {};
    copied->fillRule_ = rule;
    return copied;
}

void QZPath::reset()
{
    paths_.clear();
    currentPath_.points.clear();
    currentPath_.isClosed = false;
    longestSubpath_ = 0;
    currentPos_ = {};
    constexpr float infinity = std::numeric_limits<float>::infinity();
    minPos_ = {infinity, infinity};
    maxPos_ = {-infinity, -infinity};
}

void QZPath::push(QZVector2 point)
{
    if (point == lastPushed_ && !currentPath_.points.empty())
        return;
    lastPushed_ = point;
    minPos_ = {std::min(minPos_.x, point.x), std::min(minPos_.y, point.y)};
    maxPos_ = {std::max(maxPos_.x, point.x), std::max(maxPos_.y, point.y)};
    currentPath_.points.push_back(point);
}

void QZPath::moveTo(float x, float y)
{
    endSubPath();
    currentPos_ = transform_.apply({x, y});
    push(currentPos_);
}

void QZPath::lineTo(float x, float y)
{
    currentPos_ = transform_.apply({x, y});
    push(currentPos_);
}

void QZPath::close()
{
    currentPath_.isClosed = true;
    if (!currentPath_.points.empty()) {
        currentPos_ = currentPath_.points.front();
        push(currentPos_);
    }
    endSubPath();
}

void QZPath::endSubPath()
{
    if (currentPath_.points.size() >= 2) {
        paths_.push_back(currentPath_);
        longestSubpath_ = std::max(longestSubpath_, static_cast<uint32_t>(currentPath_.points.size()));
    }
    currentPath_.points.clear();
    currentPath_.isClosed = false;
}

bool QZPath::hasSomethingToDraw() const
{
    return !paths_.empty() || currentPath_.points.size() >= 2;
}

// ---- Curves --------------------------------------------------------------------

void QZPath::bezierCurveTo(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y)
{
    const QZVector2 p2 = transform_.apply({cpx1, cpy1});
    const QZVector2 p3 = transform_.apply({cpx2, cpy2});
    const QZVector2 p4 = transform_.apply({x, y});
    recursiveBezier(currentPos_.x, currentPos_.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, 0);
    currentPos_ = p4;
    push(p4);
}

void QZPath::recursiveBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             int level)
{
    const float x12 = midpoint(x1, x2), y12 = midpoint(y1, y2);
    const float x23 = midpoint(x2, x3), y23 = midpoint(y2, y3);
    const float x34 = midpoint(x3, x4), y34 = midpoint(y3, y4);
    const float x123 = midpoint(x12, x23), y123 = midpoint(y12, y23);
    const float x234 = midpoint(x23, x34), y234 = midpoint(y23, y34);
    const float x1234 = midpoint(x123, x234), y1234 = midpoint(y123, y234);

    // Level 0 always splits: a curve that ends where it starts (a loop)
    // would otherwise look flat.
    if (level > 0) {
        const float dx = x4 - x1;
        const float dy = y4 - y1;
        const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
        const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
        const float tolerance = kCurveDistanceTolerance;
        const float chord = tolerance * (dx * dx + dy * dy);
        bool flat = false;
        if (d2 > kCurveCollinearityEpsilon && d3 > kCurveCollinearityEpsilon)
            flat = (d2 + d3) * (d2 + d3) <= chord;
        else if (d2 > kCurveCollinearityEpsilon)
            flat = d2 * d2 <= chord;
        else if (d3 > kCurveCollinearityEpsilon)
            flat = d3 * d3 <= chord;
        else {
            const float ex = x1234 - (x1 + x4) * 0.5f;
            const float ey = y1234 - (y1 + y4) * 0.5f;
            flat = ex * ex + ey * ey <= tolerance;
        }
        if (flat || level > kCurveRecursionLimit) {
            push({x1234, y1234});
            return;
        }
    }
    recursiveBezier(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
    recursiveBezier(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
}

void QZPath::quadraticCurveTo(float cpx, float cpy, float x, float y)
{
    const QZVector2 p2 = transform_.apply({cpx, cpy});
    const QZVector2 p3 = transform_.apply({x, y});
    recursiveQuadratic(currentPos_.x, currentPos_.y, p2.x, p2.y, p3.x, p3.y, 0);
    currentPos_ = p3;
    push(p3);
}

void QZPath::recursiveQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, int level)
{
    const float x12 = midpoint(x1, x2), y12 = midpoint(y1, y2);
    const float x23 = midpoint(x2, x3), y23 = midpoint(y2, y3);
    const float x123 = midpoint(x12, x23), y123 = midpoint(y12, y23);
    const float dx = x3 - x1;
    const float dy = y3 - y1;
    const float d = std::fabs((x2 - x3) * dy - (y2 - y3) * dx);
    const float tolerance = kCurveDistanceTolerance;
    bool flat = false;
    if (d > kCurveCollinearityEpsilon) {
        flat = d * d <= tolerance * (dx * dx + dy * dy);
    } else {
        const float ex = x123 - (x1 + x3) * 0.5f;
        const float ey = y123 - (y1 + y3) * 0.5f;
        flat = ex * ex + ey * ey <= tolerance;
    }
    if (flat || level > kCurveRecursionLimit) {
        push({x123, y123});
        return;
    }
    recursiveQuadratic(x1, y1, x12, y12, x123, y123, level + 1);
    recursiveQuadratic(x123, y123, x23, y23, x3, y3, level + 1);
}

// ---- Arcs ----------------------------------------------------------------------

void QZPath::arc(float x, float y, float radius, float startAngle, float endAngle, bool antiClockwise)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || !std::isfinite(startAngle) ||
        !std::isfinite(endAngle) || radius < 0)
        return;

    float start = std::fmod(startAngle, kTwoPiFloat);
    float end = std::fmod(endAngle, kTwoPiFloat);
    // A sweep of a full turn or more in the drawing direction is a full
    // circle; reducing each angle on its own would leave only the excess.
    const double sweep = antiClockwise ? double{startAngle} - double{endAngle} : double{endAngle} - double{startAngle};
    if (sweep >= kTwoPi)
        end = start;
    if (!antiClockwise && end <= start)
        end = static_cast<float>(end + kTwoPi);
    else if (antiClockwise && start <= end)
        start = static_cast<float>(start + kTwoPi);
    const float span = end - start;

    // About 64 segments a turn for large radii, never fewer than 20; the
    // ratio s / (s + 200) keeps the count below that for any radius or
    // scale, and the checked conversion keeps a NaN ratio harmless.
    const float s = radius * std::sqrt(transform_.a * transform_.a + transform_.c * transform_.c) * 5;
    const float turns = static_cast<float>(static_cast<double>(std::fabs(span) * 64) / kTwoPi);
    const float v = s / (s + 200) * turns;
    int segments = v > kMinArcSegments ? QZCheckedInteger<int>(v) : kMinArcSegments;
    segments = std::min(segments, kMaxArcSegments);

    const float step = span / static_cast<float>(segments);
    float angle = start;
    for (int i = 0; i < segments; ++i) {
        currentPos_ = transform_.apply({x + radius * std::cos(angle), y + radius * std::sin(angle)});
        push(currentPos_);
        angle += step;
    }
    // A full turn ends exactly where it began.
    const float last = std::fabs(static_cast<double>(span)) < kTwoPi - 1.1920929e-7 ? angle : start;
    currentPos_ = transform_.apply({x + radius * std::cos(last), y + radius * std::sin(last)});
    push(currentPos_);
}

std::optional<QZAffineTransform> QZPath::inverseOf(const QZAffineTransform& t)
{
    const float determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0 || !std::isfinite(determinant) || !std::isfinite(t.tx) || !std::isfinite(t.ty))
        return std::nullopt;
    const float a = t.d / determinant;
    const float b = -t.b / determinant;
    const float c = -t.c / determinant;
    const float d = t.a / determinant;
    return QZAffineTransform{a, b, c, d, -(a * t.tx + c * t.ty), -(b * t.tx + d * t.ty)};
}

void QZPath::arcTo(float x1, float y1, float x2, float y2, float radius)
{
    if (!std::isfinite(radius) || radius < 0)
        return;
    const std::optional<QZAffineTransform> inverse = inverseOf(transform_);
    if (!inverse) {
        lineTo(x1, y1);
        return;
    }
    const QZVector2 p0 = inverse->apply(currentPos_);
    const float a1 = p0.y - y1;
    const float b1 = p0.x - x1;
    const float a2 = y2 - y1;
    const float b2 = x2 - x1;
    const float mm = std::fabs(a1 * b2 - b1 * a2);
    if (static_cast<double>(mm) < 1e-8 || radius == 0) {
        lineTo(x1, y1);
        return;
    }
    const float cc = a1 * a1 + b1 * b1;
    const float dd = a2 * a2 + b2 * b2;
    const float tt = a1 * a2 + b1 * b2;
    const float k1 = radius * std::sqrt(cc) / mm;
    const float k2 = radius * std::sqrt(dd) / mm;
    const float j1 = k1 * tt / cc;
    const float j2 = k2 * tt / dd;
    const float cx = k1 * b2 + k2 * b1;
    const float cy = k1 * a2 + k2 * a1;
    const float px = b1 * (k2 + j1);
    const float py = a1 * (k2 + j1);
    const float qx = b2 * (k1 + j2);
    const float qy = a2 * (k1 + j2);
    const float startAngle = std::atan2(py - cy, px - cx);
    const float endAngle = std::atan2(qy - cy, qx - cx);
    arc(cx + x1, cy + y1, radius, startAngle, endAngle, b1 * a2 > b2 * a1);
}

// ---- Fill and clip -------------------------------------------------------------

void QZPath::drawPolygonsToContext(QZCanvasContext2D& context, QZFillRule rule, QZPolygonTarget target)
{
    fillRule_ = rule;
    if (longestSubpath_ <= 2 && currentPath_.points.size() < 3) {
        if (target == QZPolygonTarget::Depth) {
            // A clip to nothing lets nothing through: an empty depth buffer
            // fails every later EQUAL test. Leaving the old depth buffer
            // would keep the previous region until the next context switch
            // and then block everything.
            context.flushBuffers();
            context.createStencilBufferOnce();
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDepthMask(GL_FALSE);
            glDepthFunc(GL_EQUAL);
        }
        return;
    }
    if (target == QZPolygonTarget::Colour && !context.state()->fillObject) {
        if (context.joinFillRun(*this, rule))
            return;
        const QZSubpath* sole = soleSubpath();
        if (sole && isConvex(sole->points)) {
            pushConvexFan(context, sole->points);
            return;
        }
        // A run counts on a stencil that holds nothing outside its fills.
        if (!context.stencilHoldsStrokeBits() && context.startFillRun(*this, rule))
            return;
    }
    context.flushBuffers();
    context.createStencilBufferOnce();

    beginCounting(rule);
    // Zero within the bounds whatever earlier strokes left there. Fills and
    // clips leave none: their cover resets the stencil wherever they counted.
    // So with no stroke bits set since the stencil was last cleared the
    // draw is left out, and with it a change of state that costs the
    // software driver a copy of its whole fragment state.
    if (context.stencilHoldsStrokeBits()) {
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        context.pushRect(minPos_.x, minPos_.y, maxPos_.x - minPos_.x, maxPos_.y - minPos_.y, {255, 255, 255, 255},
                         QZAffineTransform::identity());
        context.flushBuffers();
        setCountingOps(rule);
    }

    drawFans();
    context.bindVertexBuffer();
    beginCovering(target);
    cover(context, target);
    context.flushBuffers();
    endCovering(target);
}

void QZPath::beginCounting(QZFillRule rule)
{
    // Colour off, blending off, only positions read.
    glDisableVertexAttribArray(kQZVertexAttributeUv);
    glDisableVertexAttribArray(kQZVertexAttributeColor);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    setCountingOps(rule);
}

void QZPath::setCountingOps(QZFillRule rule)
{
    if (rule == QZFillRule::EvenOdd) {
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        return;
    }
    // Front-facing triangles add one and back-facing ones take one, in one
    // draw: two draws culling one side each count the same, but each state
    // change costs the software driver a copy of its whole fragment state
    // (33 KB), and a frame of fills made thousands.
    glStencilOpSeparate(GL_FRONT, GL_INCR_WRAP, GL_KEEP, GL_INCR_WRAP);
    glStencilOpSeparate(GL_BACK, GL_DECR_WRAP, GL_KEEP, GL_DECR_WRAP);
}

void QZPath::beginCovering(QZPolygonTarget target)
{
    if (target == QZPolygonTarget::Depth) {
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
    }
    // The cover draws where the count is not zero and sets it back to zero.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
}

void QZPath::endCovering(QZPolygonTarget target)
{
    glDisable(GL_STENCIL_TEST);
    if (target == QZPolygonTarget::Depth) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_EQUAL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
    }
}

const QZSubpath* QZPath::soleSubpath() const
{
    const QZSubpath* sole = currentPath_.points.size() >= 3 ? &currentPath_ : nullptr;
    for (const QZSubpath& subpath : paths_) {
        if (subpath.points.size() < 3)
            continue;
        if (sole)
            return nullptr;
        sole = &subpath;
    }
    return sole;
}

bool QZPath::isConvex(const std::vector<QZVector2>& points)
{
    const size_t count = outlineLength(points);
    if (count < 3)
        return false;

    // Every turn goes the same way, no edge doubles back, and the edges'
    // x and y directions change sign twice each around the outline: one
    // turn, so a star whose points all turn alike is refused. Doubles keep
    // a tiny concave turn from rounding into a convex one.
    int turnSign = 0;
    int xChanges = 0;
    int yChanges = 0;
    int firstXSign = 0, lastXSign = 0;
    int firstYSign = 0, lastYSign = 0;
    bool haveEdge = false;
    double firstDx = 0, firstDy = 0;
    double lastDx = 0, lastDy = 0;
    const auto sign = [](double value) { return (value > 0) - (value < 0); };
    const auto countChange = [](int s, int& first, int& last, int& changes) {
        if (s == 0)
            return;
        if (first == 0)
            first = s;
        else if (s != last)
            ++changes;
        last = s;
    };
    const auto turn = [&](double dx1, double dy1, double dx2, double dy2) {
        const double cross = dx1 * dy2 - dy1 * dx2;
        if (!std::isfinite(cross))
            return false;
        const int s = sign(cross);
        if (s == 0)
            return dx1 * dx2 + dy1 * dy2 > 0;
        if (turnSign != 0 && s != turnSign)
            return false;
        turnSign = s;
        return true;
    };
    for (size_t i = 0; i < count; ++i) {
        const QZVector2 from = points[i];
        const QZVector2 to = points[(i + 1) % count];
        const double dx = double{to.x} - double{from.x};
        const double dy = double{to.y} - double{from.y};
        if (dx == 0 && dy == 0)
            continue;
        if (haveEdge && !turn(lastDx, lastDy, dx, dy))
            return false;
        if (!haveEdge) {
            firstDx = dx;
            firstDy = dy;
            haveEdge = true;
        }
        lastDx = dx;
        lastDy = dy;
        countChange(sign(dx), firstXSign, lastXSign, xChanges);
        countChange(sign(dy), firstYSign, lastYSign, yChanges);
    }
    if (!haveEdge || !turn(lastDx, lastDy, firstDx, firstDy) || turnSign == 0)
        return false;
    xChanges += lastXSign != firstXSign;
    yChanges += lastYSign != firstYSign;
    return xChanges <= 2 && yChanges <= 2;
}

void QZPath::pushConvexFan(QZCanvasContext2D& context, const std::vector<QZVector2>& points) const
{
    const RGBAColor color = context.vertexColor(context.state()->fillColor);
    const size_t count = outlineLength(points);
    for (size_t i = 1; i + 1 < count; ++i) {
        context.pushTri(points[0].x, points[0].y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, color,
                        QZAffineTransform::identity());
    }
}

void QZPath::drawFans() const
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto drawFan = [](const QZSubpath& subpath) {
        if (subpath.points.size() < 3)
            return;
        // Straight from the subpath's memory, with no buffer object bound;
        // bindVertexBuffer afterwards points the attributes back at the batch.
        glVertexAttribPointer(kQZVertexAttributePos, 2, GL_FLOAT, GL_FALSE, 0, subpath.points.data());
        glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(subpath.points.size()));
    };
    for (const QZSubpath& subpath : paths_)
        drawFan(subpath);
    drawFan(currentPath_);
}

void QZPath::cover(QZCanvasContext2D& context, QZPolygonTarget target) const
{
    const QZCanvasState& state = *context.state();
    const float width = maxPos_.x - minPos_.x;
    const float height = maxPos_.y - minPos_.y;
    // A singular transform flattens the path onto a line: the stencil
    // holds no count then, and the plain cover below draws nothing.
    const std::optional<QZAffineTransform> inverse = inverseOf(transform_);
    if (target == QZPolygonTarget::Colour && state.fillObject && inverse) {
        // The fill object lives in user space: cover the user-space box of
        // the device-space bounds and draw it through the transform.
        const QZVector2 corners[] = {inverse->apply(minPos_), inverse->apply({maxPos_.x, minPos_.y}),
                                     inverse->apply({minPos_.x, maxPos_.y}), inverse->apply(maxPos_)};
        QZVector2 low = corners[0];
        QZVector2 high = corners[0];
        for (const QZVector2& corner : corners) {
            low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
            high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
        }
        context.pushFilledRect(low.x, low.y, high.x - low.x, high.y - low.y, state.fillObject.get(),
                               context.vertexWhite(), transform_);
        return;
    }
    context.pushRect(minPos_.x, minPos_.y, width, height, context.vertexColor(state.fillColor),
                     QZAffineTransform::identity());
}

// ---- Strokes -------------------------------------------------------------------

void QZPath::drawLinesToContext(QZCanvasContext2D& context) const
{
    QZStrokeBuilder(context, transform_).strokePath(*this);
}

void QZPath::drawArcToContext(QZCanvasContext2D& context, QZVector2 center, QZVector2 v1, QZVector2 v2,
                              RGBAColor color) const
{
    QZStrokeBuilder(context, transform_).drawRoundFan(center, v1, v2, color);
}
