#pragma once

#include "canvas/2d/QZFillable.h"
#include "canvas/QZVector2.h"

#include <cstdint>
#include <memory>

class QZTexture;

enum class QZGradientType : int32_t { Linear = 0, Radial = 1 };

// What the 2D renderer needs of a gradient: its geometry in canvas units and
// the texture whose width holds the colour ramp.
class QZFillableGradient : public QZFillable {
public:
    virtual QZGradientType type() const = 0;
    virtual QZVector2 p1() const = 0;
    virtual QZVector2 p2() const = 0;
    virtual float r1() const = 0;
    virtual float r2() const = 0;
    virtual std::shared_ptr<QZTexture> texture() = 0;
};
