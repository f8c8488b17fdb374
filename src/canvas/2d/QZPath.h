#pragma once

#include "canvas/2d/QZAffineTransform.h"
#include "canvas/2d/QZClipRegion.h"
#include "canvas/QZVector2.h"
#include "canvas/RGBAColor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QZCanvasContext2D;

// One polyline of a path, in device space.
struct QZSubpath {
    std::vector<QZVector2> points;
    // Ended by close: the last point then repeats the first.
    bool isClosed = false;
};

// The 2D context's current path and, as copies, the clip regions of its
// state stack. Points are mapped by the path's transform as they are added
// and curves and arcs are flattened on the spot, so the path holds only
// device-space polylines. A fill is drawn into the stencil buffer (one
// triangle fan per subpath, no triangulation) and then covered by the
// bounding box; a clip covers into the depth buffer instead. A plain-colour
// fill of one convex subpath skips the stencil: its fan goes into the batch.
// Other plain-colour fills wait in the context's fill run (QZFillRun) to be
// counted and covered with their neighbours. Strokes are built on the CPU
// (QZStrokeBuilder) and go into the context's batch.
//
// Drawing expects the context to be current with its flat program
// selected. Main thread only.
class QZPath : public QZClipRegion {
public:
    // Arcs and round joins never get more segments than this, however large
    // the radius, the line width or the transform's scale.
    static constexpr int kMaxArcSegments = 256;

    QZPath();

    // A copy that keeps the geometry and the transform; the copy draws with
    // the given rule when it is drawn as a clip again.
    std::shared_ptr<QZPath> copy(QZFillRule rule = QZFillRule::NonZero) const;

    const QZAffineTransform& transform() const { return transform_; }
    void setTransform(const QZAffineTransform& transform) { transform_ = transform; }
    QZFillRule fillRule() const override { return fillRule_; }

    // Empties the path; the transform stays.
    void reset();
    // Appends a device-space point, dropping an exact repeat of the last one.
    void push(QZVector2 point);
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void close();
    void endSubPath();
    // Flattened in device space to within half a device pixel, whatever
    // the transform's scale.
    void bezierCurveTo(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y);
    void quadraticCurveTo(float cpx, float cpy, float x, float y);
    // A radius below zero, or any number that is not finite, adds nothing
    // (the caller reports it).
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool antiClockwise);
    void arcTo(float x1, float y1, float x2, float y2, float radius);

    // Fill (colour target) or clip (depth target).
    void drawPolygonsToContext(QZCanvasContext2D& context, QZFillRule rule, QZPolygonTarget target) override;
    // Strokes every subpath with the context's state; the path is unchanged.
    void drawLinesToContext(QZCanvasContext2D& context) const;
    // A round join or cap: a fan around `center` from v1 to v2 (user space).
    void drawArcToContext(QZCanvasContext2D& context, QZVector2 center, QZVector2 v1, QZVector2 v2,
                          RGBAColor color) const;

    QZVector2 currentPos() const { return currentPos_; }
    QZVector2 minPos() const { return minPos_; }
    QZVector2 maxPos() const { return maxPos_; }
    uint32_t longestSubpath() const { return longestSubpath_; }
    const std::vector<QZSubpath>& paths() const { return paths_; }
    const QZSubpath& currentPath() const { return currentPath_; }
    // Finished subpaths plus a current one of 2 points or more.
    bool hasSomethingToDraw() const;

    // The inverse of a transform; none when it is singular or not finite.
    static std::optional<QZAffineTransform> inverseOf(const QZAffineTransform& transform);

    // The GL state of a fill's two steps, for this path and for a fill run:
    // counting the fans into the stencil by the rule (colour, blending and
    // the uv and colour attributes off), then covering where the count is
    // not zero, which zeroes it. Ending turns the stencil test off and, for
    // a clip, leaves the depth function at EQUAL.
    static void beginCounting(QZFillRule rule);
    static void beginCovering(QZPolygonTarget target);
    static void endCovering(QZPolygonTarget target);

private:
    void recursiveBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int level);
    void recursiveQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, int level);
    // The one subpath a fill would draw (three points or more), or none
    // when there are several.
    const QZSubpath* soleSubpath() const;
    // Whether the outline, closed from its last point to its first, is a
    // convex polygon with area. Its fan then covers each pixel once.
    static bool isConvex(const std::vector<QZVector2>& points);
    // The fan of a convex outline into the batch in the fill colour: what
    // the stencil and the cover would draw, without either.
    void pushConvexFan(QZCanvasContext2D& context, const std::vector<QZVector2>& points) const;
    static void setCountingOps(QZFillRule rule);
    void drawFans() const;
    void cover(QZCanvasContext2D& context, QZPolygonTarget target) const;

    QZVector2 currentPos_;
    QZVector2 lastPushed_;
    QZVector2 minPos_;
    QZVector2 maxPos_;
    QZFillRule fillRule_ = QZFillRule::NonZero;
    uint32_t longestSubpath_ = 0;
    QZAffineTransform transform_;
    QZSubpath currentPath_;
    std::vector<QZSubpath> paths_;
};
