#pragma once

#include "canvas/2d/QZClipRegion.h"
#include "canvas/QZVector2.h"
#include "canvas/QZVertex.h"
#include "canvas/RGBAColor.h"

#include <cstddef>
#include <vector>

class QZPath;

// Plain-colour fills that need the stencil, held back by the 2D context so
// that a run of them costs two draws: every fan counted into the stencil
// in one, every bounding box covered in the other. Each of those fills used
// to cost two draws and two changes of the software driver's whole fragment
// state, and a frame of many small fills was bound by that.
//
// A fill joins only when its bounds keep a pixel away from every other
// fill's in the run, so no cover meets another fill's count and their order
// cannot show. The context starts a new run when anything was batched since
// this one began, so nothing drawn in between changes places with a fill.
class QZFillRun {
public:
    // Bounds the disjointness test and the memory a run may hold.
    static constexpr size_t kMaxFills = 64;
    static constexpr size_t kMaxFanVertices = 98304;

    // The fan vertices a fill of this path adds: a path of more than
    // kMaxFanVertices is not copied into a run but counted from its points.
    static size_t fanVertexCount(const QZPath& path);

    bool empty() const { return bounds_.empty(); }
    QZFillRule rule() const { return rule_; }
    // Whether a fill of this path by this rule may join the run. An empty
    // run takes no fill through here: the context starts one with add.
    bool canJoin(const QZPath& path, QZFillRule rule) const;
    // The path's fans as triangles (the same triangles, facing as before)
    // and its bounding box in the given vertex colour.
    void add(const QZPath& path, QZFillRule rule, RGBAColor color);
    void clear();

    const std::vector<QZVector2>& fanVertices() const { return fanVertices_; }
    const std::vector<QZVertex>& coverVertices() const { return coverVertices_; }

private:
    struct Bounds {
        QZVector2 min;
        QZVector2 max;
    };

    void addFan(const std::vector<QZVector2>& points);

    QZFillRule rule_ = QZFillRule::NonZero;
    std::vector<Bounds> bounds_;
    std::vector<QZVector2> fanVertices_;
    std::vector<QZVertex> coverVertices_;
};
