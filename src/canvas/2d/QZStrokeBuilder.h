#pragma once

#include "canvas/2d/QZAffineTransform.h"
#include "canvas/QZVector2.h"
#include "canvas/RGBAColor.h"

#include <cstdint>
#include <vector>

class QZCanvasContext2D;
class QZPath;
struct QZSubpath;

// Builds the triangles of one stroke on the CPU and hands them to the 2D
// context's batch. Geometry is made in the user space of the path's
// transform (points are mapped back through its inverse), so the line width
// follows scale, rotation and shear, and every primitive is pushed through
// the transform again. Segments are quadrilaterals; joins and caps add
// triangles, small quadrilaterals or round fans.
//
// A stroke that is translucent, or drawn under another operation than
// source-over, marks the pixels it covers in one stencil bit so that
// overlapping pieces draw each pixel once; the bit moves on with every such
// stroke and the stencil buffer is cleared every eighth time.
//
// One builder serves one stroke; it reads the context's state when made.
class QZStrokeBuilder {
public:
    QZStrokeBuilder(QZCanvasContext2D& context, const QZAffineTransform& pathTransform);

    // Strokes every finished subpath, then the current one when it has two
    // points or more. The path is not changed.
    void strokePath(const QZPath& path);
    // A fan of triangles around `center` from v1 to v2 at half the line
    // width, one triangle per 5 device pixels of arc, at most
    // QZPath::kMaxArcSegments.
    void drawRoundFan(QZVector2 center, QZVector2 v1, QZVector2 v2, RGBAColor color);

    // Caps are drawn only when the line is wider than this many device
    // pixels.
    static constexpr float kMinimumCapWidth = 2.0f;

private:
    // Where the current segment starts and what the subpath remembered.
    struct SubpathState {
        QZVector2 a, b;           // start edge points of the current segment
        QZVector2 firstA, firstB; // edge points of the subpath's first corner
        QZVector2 direction;      // unit direction of the previous segment
        bool firstJoinOverLimit = false;
    };

    void beginStencil();
    void endStencil();
    void strokeSubpath(const QZSubpath& subpath);
    void drawStartCap(QZVector2 point, QZVector2 direction, const SubpathState& s);
    void drawJoin(QZVector2 point, QZVector2 next, QZVector2 direction, bool firstJoinOfClosedMiter,
                  SubpathState& s);
    void drawEnd(QZVector2 last, QZVector2 before, bool closed, bool closedMiter, SubpathState& s);
    void drawWedge(QZVector2 center, QZVector2 from, QZVector2 to);
    // A round join where the path turns exactly back: a half disc centred
    // on the vertex, bulging along the incoming direction.
    void drawReversalDisc(QZVector2 center, QZVector2 incoming);
    QZVector2 sideOffset(QZVector2 direction) const;

    QZCanvasContext2D& context_;
    QZAffineTransform transform_;
    QZAffineTransform inverse_;
    bool invertible_ = false;
    float lineWidth_ = 1;
    float halfWidth_ = 0.5f;
    float miterLimitLength_ = 5;
    float scale_ = 1;
    int32_t lineCap_ = 0;
    int32_t lineJoin_ = 0;
    bool addCaps_ = false;
    bool useStencil_ = false;
    uint8_t stencilBit_ = 1;
    RGBAColor color_;
    std::vector<QZVector2> points_; // the subpath being stroked, in user space
};
