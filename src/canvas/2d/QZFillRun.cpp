/*
 * Batches stencil fills. fanVertexCount counts a path's triangles from its points. canJoin admits
 * a path only under the run's rule, within the fill and vertex limits, and with bounds a pixel
 * clear of every other fill. add appends the fans and a cover rectangle; clear empties the run.
 */
#include "canvas/2d/QZFillRun.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZPath.h"

namespace {

// Bounds a pixel apart share no pixel, so no sample either, wherever the
// samples of a multisampled pixel lie.
constexpr float kSeparation = 1;

size_t subpathFanVertexCount(const QZSubpath& subpath)
{
    // A fan of n points has n - 2 triangles: 5 points give 9 vertices; fewer than 3 give none.
    return subpath.points.size() < 3 ? 0 : (subpath.points.size() - 2) * 3;
}

} // namespace

size_t QZFillRun::fanVertexCount(const QZPath& path)
{
    // The open subpath counts too, as add copies it.
    size_t count = subpathFanVertexCount(path.currentPath());
    for (const QZSubpath& subpath : path.paths())
        count += subpathFanVertexCount(subpath);
    return count;
}

bool QZFillRun::canJoin(const QZPath& path, QZFillRule rule) const
{
    if (empty() || rule != rule_ || bounds_.size() >= kMaxFills)
        return false;
    // Counted from the points, so an oversized path is refused before any copying.
    if (fanVertices_.size() + fanVertexCount(path) > kMaxFanVertices)
        return false;
    const QZVector2 min = path.minPos();
    const QZVector2 max = path.maxPos();
    for (const Bounds& other : bounds_) {
        // With max.x = 10, another min.x of 11.5 is apart (11 < 11.5), but 11 is not.
        const bool apart = max.x + kSeparation < other.min.x || other.max.x + kSeparation < min.x ||
                           max.y + kSeparation < other.min.y || other.max.y + kSeparation < min.y;
        if (!apart)
            return false;
    }
    return true;
}

void QZFillRun::add(const QZPath& path, QZFillRule rule, RGBAColor color)
{
    rule_ = rule;
    const QZVector2 min = path.minPos();
    const QZVector2 max = path.maxPos();
    bounds_.push_back({min, max});
    for (const QZSubpath& subpath : path.paths())
        addFan(subpath.points);
    addFan(path.currentPath().points);
    const size_t first = coverVertices_.size();
    coverVertices_.resize(first + 6);
    // Six vertices, two triangles, cover the bounding box in the fill colour, untransformed.
    QZCanvasContext2D::writeRect(&coverVertices_[first], min.x, min.y, max.x - min.x, max.y - min.y, 0, 0, 0, 0,
                                 color, QZAffineTransform::identity());
}

void QZFillRun::addFan(const std::vector<QZVector2>& points)
{
    // Every triangle shares points[0].
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        fanVertices_.push_back(points[0]);
        fanVertices_.push_back(points[i]);
        fanVertices_.push_back(points[i + 1]);
    }
}

void QZFillRun::clear()
{
    // rule_ is kept; the next add sets it again.
    bounds_.clear();
    fanVertices_.clear();
    coverVertices_.clear();
}
