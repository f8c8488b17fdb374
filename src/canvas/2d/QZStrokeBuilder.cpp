#include "canvas/2d/QZStrokeBuilder.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZPath.h"
#include "host/QZNumber.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int32_t kLineCapRound = 1;
constexpr int32_t kLineCapSquare = 2;
constexpr int32_t kLineJoinMiter = 0;
constexpr int32_t kLineJoinRound = 2;
// A cap's half turn, a sliver short of pi.
constexpr float kHalfTurn = 3.14f;
// Device pixels of arc per fan triangle.
constexpr float kFanPixelsPerTriangle = 5;
// Unit directions whose cross product is below this are taken as exactly
// opposite: the edge points of a cap are formed as P - E and P + E, and
// rounding may keep them from being exact mirrors.
constexpr float kOppositeTolerance = 1e-5f;
constexpr uint8_t kLastStencilBit = 0x80;

QZVector2 operator+(QZVector2 u, QZVector2 v)
{
    return {u.x + v.x, u.y + v.y};
}

QZVector2 operator-(QZVector2 u, QZVector2 v)
{
    return {u.x - v.x, u.y - v.y};
}

QZVector2 operator*(QZVector2 v, float k)
{
    return {v.x * k, v.y * k};
}

float dot(QZVector2 u, QZVector2 v)
{
    return u.x * v.x + u.y * v.y;
}

// A quarter turn: the side of a direction.
QZVector2 perp(QZVector2 v)
{
    return {-v.y, v.x};
}

// The opposite quarter turn.
QZVector2 rot(QZVector2 v)
{
    return {v.y, -v.x};
}

// Unit length; a zero vector stays as it is.
QZVector2 normalized(QZVector2 v)
{
    // hypot: a huge line width must not overflow into a zero direction.
    const float length = std::hypot(v.x, v.y);
    if (length == 0)
        return v;
    return {v.x / length, v.y / length};
}

float distanceSquaredToSegment(QZVector2 point, QZVector2 u, QZVector2 v)
{
    const QZVector2 along = v - u;
    const float lengthSquared = dot(along, along);
    if (lengthSquared == 0)
        return dot(point - u, point - u);
    const float t = dot(point - u, along) / lengthSquared;
    if (t < 0)
        return dot(point - u, point - u);
    if (t > 1)
        return dot(point - v, point - v);
    const QZVector2 nearest = u + along * t;
    return dot(point - nearest, point - nearest);
}

// Unit directions that turn back on themselves exactly (or within rounding).
bool isReversal(QZVector2 incoming, QZVector2 outgoing)
{
    const float cross = incoming.y * outgoing.x - incoming.x * outgoing.y;
    return std::fabs(cross) < kOppositeTolerance && dot(incoming, outgoing) < 0;
}

bool isSingleBit(uint8_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

QZStrokeBuilder::QZStrokeBuilder(QZCanvasContext2D& context, const QZAffineTransform& pathTransform)
    : context_(context), transform_(pathTransform)
{
    const QZCanvasState& state = *context.state();
    if (const auto inverse = QZPath::inverseOf(pathTransform)) {
        inverse_ = *inverse;
        invertible_ = true;
    }
    lineWidth_ = state.lineWidth;
    halfWidth_ = lineWidth_ * 0.5f;
    miterLimitLength_ = halfWidth_ * state.miterLimit;
    scale_ = context.transformScale();
    lineCap_ = state.lineCap;
    lineJoin_ = state.lineJoin;
    addCaps_ = scale_ * lineWidth_ > kMinimumCapWidth && (lineCap_ == kLineCapRound || lineCap_ == kLineCapSquare);
    color_ = context.vertexColor(state.strokeColor);
    useStencil_ = color_.a != 255 || state.globalCompositeOperation != kQZCompositeOpSourceOver;
}

void QZStrokeBuilder::strokePath(const QZPath& path)
{
    // A singular transform leaves no user space to build in; what it would
    // draw has no area anyway.
    if (!invertible_ || !path.hasSomethingToDraw())
        return;
    beginStencil();
    for (const QZSubpath& subpath : path.paths())
        strokeSubpath(subpath);
    if (path.currentPath().points.size() >= 2)
        strokeSubpath(path.currentPath());
    endStencil();
}

void QZStrokeBuilder::beginStencil()
{
    if (!useStencil_)
        return;
    context_.flushBuffers();
    context_.createStencilBufferOnce();
    stencilBit_ = context_.stencilMask();
    if (!isSingleBit(stencilBit_)) {
        stencilBit_ = 1;
        context_.setStencilMask(stencilBit_);
    }
    // Draw only where the bit is still clear, and set it.
    glEnable(GL_STENCIL_TEST);
    glStencilMask(stencilBit_);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilFunc(GL_NOTEQUAL, stencilBit_, stencilBit_);
}

void QZStrokeBuilder::endStencil()
{
    if (!useStencil_)
        return;
    context_.flushBuffers();
    glDisable(GL_STENCIL_TEST);
    if (stencilBit_ == kLastStencilBit) {
        // Every bit has been used since the last clear.
        context_.setStencilMask(1);
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
    } else {
        context_.setStencilMask(static_cast<uint8_t>(stencilBit_ << 1));
    }
}

QZVector2 QZStrokeBuilder::sideOffset(QZVector2 direction) const
{
    return perp(direction) * halfWidth_;
}

void QZStrokeBuilder::strokeSubpath(const QZSubpath& subpath)
{
    points_.clear();
    points_.reserve(subpath.points.size());
    for (const QZVector2& point : subpath.points)
        points_.push_back(inverse_.apply(point));
    const size_t count = points_.size();
    if (count < 2)
        return;

    const bool closed = subpath.isClosed;
    // A closed subpath's last point repeats its first: with miter joins the
    // corner at the first point is mitered too, its predecessor being the
    // second-to-last point.
    const bool closedMiter = closed && lineJoin_ == kLineJoinMiter && count >= 3;
    SubpathState s;
    QZVector2 previous = closedMiter ? points_[count - 2] : points_[0];
    bool firstSegment = true;
    bool firstJoinPending = closedMiter;
    for (size_t i = closedMiter ? 0 : 1; i < count; ++i) {
        const QZVector2 point = points_[i];
        const QZVector2 direction = normalized(point - previous);
        if (firstSegment) {
            const QZVector2 side = sideOffset(direction);
            s.a = previous - side;
            s.b = previous + side;
            s.firstA = s.a;
            s.firstB = s.b;
            if (addCaps_ && !closed)
                drawStartCap(previous, direction, s);
            firstSegment = false;
        } else {
            drawJoin(previous, point, direction, firstJoinPending, s);
            firstJoinPending = false;
        }
        s.direction = direction;
        previous = point;
    }
    drawEnd(points_[count - 1], points_[count - 2], closed, closedMiter, s);
}

void QZStrokeBuilder::drawStartCap(QZVector2 point, QZVector2 direction, const SubpathState& s)
{
    if (lineCap_ == kLineCapSquare) {
        const QZVector2 back = direction * halfWidth_;
        context_.pushQuad(s.b - back, s.a - back, s.b, s.a, color_, transform_);
    } else {
        drawRoundFan(point, s.a, s.b, color_);
    }
}

void QZStrokeBuilder::drawJoin(QZVector2 point, QZVector2 next, QZVector2 direction, bool firstJoinOfClosedMiter,
                               SubpathState& s)
{
    const QZVector2 oldA = s.a;
    const QZVector2 oldB = s.b;
    const QZVector2 previousSide = sideOffset(s.direction);
    const QZVector2 side = sideOffset(direction);

    bool mitered = false;
    if (lineJoin_ == kLineJoinMiter) {
        const QZVector2 t = s.direction + direction;
        const float length = lineWidth_ / dot(t, t);
        // A reversal gives an infinite (or NaN) length: over the limit.
        if (length < miterLimitLength_) {
            const QZVector2 offset = perp(t) * length;
            s.a = point - offset;
            s.b = point + offset;
            mitered = true;
        }
    }
    if (!mitered) {
        s.a = point - previousSide;
        s.b = point + previousSide;
    }

    if (firstJoinOfClosedMiter) {
        // Drawn last: the closing segment ends on these points.
        s.firstA = s.a;
        s.firstB = s.b;
        if (!mitered)
            std::swap(s.a, s.b);
        s.firstJoinOverLimit = !mitered;
        return;
    }

    if (!mitered) {
        // The wedge on the outer side of the corner.
        const QZVector2 from =
            distanceSquaredToSegment(s.b, point, next) > distanceSquaredToSegment(s.a, point, next) ? s.b : s.a;
        const QZVector2 back = point - s.direction;
        const QZVector2 plus = point + side;
        const QZVector2 minus = point - side;
        const QZVector2 to =
            distanceSquaredToSegment(plus, point, back) > distanceSquaredToSegment(minus, point, back) ? plus : minus;
        if (lineJoin_ == kLineJoinRound && isReversal(s.direction, direction))
            drawReversalDisc(point, s.direction);
        else
            drawWedge(point, from, to);
    }
    context_.pushQuad(oldB, oldA, s.b, s.a, color_, transform_);
    if (!mitered) {
        s.a = point - side;
        s.b = point + side;
    }
}

void QZStrokeBuilder::drawEnd(QZVector2 last, QZVector2 before, bool closed, bool closedMiter, SubpathState& s)
{
    const QZVector2 previousSide = sideOffset(s.direction);
    QZVector2 endA = last - previousSide;
    QZVector2 endB = last + previousSide;
    if (closedMiter && !s.firstJoinOverLimit) {
        endA = s.firstA;
        endB = s.firstB;
    }
    const QZVector2 firstDirection = normalized(rot(s.firstB - s.firstA));
    if (closed && lineJoin_ == kLineJoinRound && isReversal(s.direction, firstDirection)) {
        drawReversalDisc(last, s.direction);
    } else if (closed && (lineJoin_ != kLineJoinMiter || s.firstJoinOverLimit)) {
        const QZVector2 ahead = last + rot(s.firstB - s.firstA);
        const QZVector2 to =
            distanceSquaredToSegment(endA, last, ahead) > distanceSquaredToSegment(endB, last, ahead) ? endA : endB;
        const QZVector2 from =
            distanceSquaredToSegment(s.firstB, before, last) > distanceSquaredToSegment(s.firstA, before, last)
                ? s.firstB
                : s.firstA;
        drawWedge(last, from, to);
    }
    context_.pushQuad(endB, endA, s.b, s.a, color_, transform_);
    if (!addCaps_ || closed)
        return;
    if (lineCap_ == kLineCapSquare) {
        const QZVector2 ahead = s.direction * halfWidth_;
        context_.pushQuad(endB + ahead, endA + ahead, endB, endA, color_, transform_);
    } else {
        drawRoundFan(last, endB, endA, color_);
    }
}

void QZStrokeBuilder::drawWedge(QZVector2 center, QZVector2 from, QZVector2 to)
{
    if (lineJoin_ == kLineJoinRound)
        drawRoundFan(center, from, to, color_);
    else
        context_.pushTri(from.x, from.y, center.x, center.y, to.x, to.y, color_, transform_);
}

void QZStrokeBuilder::drawReversalDisc(QZVector2 center, QZVector2 incoming)
{
    // The two sides of the wedge are the same line here, so which way the
    // fan turns is not told by them: the half disc goes beyond the vertex,
    // along the direction the path came in.
    const QZVector2 side = sideOffset(incoming);
    const QZVector2 ahead = incoming * halfWidth_;
    const auto halfTurn = static_cast<float>(M_PI);
    int segments = QZCheckedInteger<int>(std::ceil(halfWidth_ * halfTurn * scale_ / kFanPixelsPerTriangle));
    segments = std::clamp(segments, 2, QZPath::kMaxArcSegments);
    QZVector2 previous = center + side;
    for (int i = 1; i <= segments; ++i) {
        const float theta = halfTurn * static_cast<float>(i) / static_cast<float>(segments);
        const QZVector2 next = center + side * std::cos(theta) + ahead * std::sin(theta);
        context_.pushTri(previous.x, previous.y, center.x, center.y, next.x, next.y, color_, transform_);
        previous = next;
    }
}

void QZStrokeBuilder::drawRoundFan(QZVector2 center, QZVector2 v1, QZVector2 v2, RGBAColor color)
{
    const QZVector2 d1 = normalized(v1 - center);
    const QZVector2 d2 = normalized(v2 - center);
    const float start = static_cast<float>(M_PI / 2 - std::atan2(static_cast<double>(d1.x), -static_cast<double>(d1.y)));
    const float cross = d1.y * d2.x - d1.x * d2.y;
    const float cosine = dot(d1, d2);
    const bool opposite = (d1.x == -d2.x && d1.y == -d2.y) || (std::fabs(cross) < kOppositeTolerance && cosine < 0);
    const float angle = opposite ? kHalfTurn : std::acos(std::clamp(cosine, -1.0f, 1.0f));

    // One triangle per few device pixels of arc, bounded so that a huge
    // width or scale cannot make millions; NaN gives none.
    int segments = QZCheckedInteger<int>(std::ceil(halfWidth_ * angle * scale_ / kFanPixelsPerTriangle));
    if (segments == 3 && std::fabs(angle) > static_cast<float>(M_PI / 2))
        segments = 4;
    segments = std::min(segments, QZPath::kMaxArcSegments);
    if (segments < 1)
        return;
    if (segments == 1) {
        context_.pushTri(v1.x, v1.y, center.x, center.y, v2.x, v2.y, color, transform_);
        return;
    }

    const float direction = opposite || cross >= 0 ? 1.0f : -1.0f;
    const float step = direction * angle / static_cast<float>(segments);
    const auto fanPoint = [&](float theta) -> QZVector2 {
        return {center.x + halfWidth_ * std::cos(theta), center.y - halfWidth_ * std::sin(theta)};
    };
    float theta = start;
    QZVector2 previous = fanPoint(theta);
    for (int i = 0; i < segments; ++i) {
        theta += step;
        const QZVector2 next = fanPoint(theta);
        context_.pushTri(previous.x, previous.y, center.x, center.y, next.x, next.y, color, transform_);
        previous = next;
    }
}
