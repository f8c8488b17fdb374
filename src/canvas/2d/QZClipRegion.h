#pragma once

#include <cstdint>

class QZCanvasContext2D;

enum class QZFillRule : int32_t { NonZero = 0, EvenOdd = 1 };
enum class QZPolygonTarget : int32_t { Colour = 0, Depth = 1 };

// A clip of the state stack: a region that can draw itself into the 2D
// context's depth buffer again (after a restore or a resize cleared it).
// Drawing into the depth target leaves the depth function at EQUAL, so later
// drawing lands only inside the region.
class QZClipRegion {
public:
    virtual ~QZClipRegion() = default;
    virtual QZFillRule fillRule() const = 0;
    virtual void drawPolygonsToContext(QZCanvasContext2D& context, QZFillRule rule, QZPolygonTarget target) = 0;
};
