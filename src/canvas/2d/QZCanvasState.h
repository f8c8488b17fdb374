#pragma once

#include "canvas/2d/QZAffineTransform.h"
#include "canvas/2d/QZCompositeOp.h"
#include "canvas/RGBAColor.h"
#include "canvas/text/QZFontDescriptor.h"

#include <cstdint>
#include <memory>

class QZClipRegion;
class QZFillable;

// One record of the 2D context's state stack. Saving copies the record, so
// the copy shares the held fill object and clip with the record below.
struct QZCanvasState {
    QZAffineTransform transform;
    QZCompositeOp globalCompositeOperation = kQZCompositeOpSourceOver;
    RGBAColor fillColor{0, 0, 0, 255};
    std::shared_ptr<QZFillable> fillObject;
    RGBAColor strokeColor{0, 0, 0, 255};
    float globalAlpha = 1;
    float lineWidth = 1;
    int32_t lineCap = 0;  // butt, round, square
    int32_t lineJoin = 0; // miter, bevel, round
    float miterLimit = 10;
    int32_t textAlign = 0;    // start, end, left, center, right
    int32_t textBaseline = 0; // alphabetic, middle, top, hanging, bottom, ideographic
    std::shared_ptr<QZClipRegion> clipPath;
    std::shared_ptr<const QZFontDescriptor> font = QZFontDescriptor::defaultFont();
};
