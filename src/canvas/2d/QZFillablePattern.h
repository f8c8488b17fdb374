#pragma once

#include "canvas/2d/QZFillable.h"

#include <cstdint>
#include <memory>

class QZTexture;

// Which axes a pattern repeats along; a bit per axis.
enum QZPatternRepeat : int32_t {
    kQZPatternNoRepeat = 0,
    kQZPatternRepeatX = 1,
    kQZPatternRepeatY = 2,
    kQZPatternRepeat = 3,
};

// What the 2D renderer needs of a pattern: its texture (whose size over its
// content scale is the pattern's size in canvas units) and its repetition.
class QZFillablePattern : public QZFillable {
public:
    virtual std::shared_ptr<QZTexture> texture() = 0;
    virtual QZPatternRepeat repeat() const = 0;
};
