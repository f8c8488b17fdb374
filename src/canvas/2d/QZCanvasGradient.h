#pragma once

#include "canvas/2d/QZFillableGradient.h"
#include "canvas/QZVector2.h"
#include "canvas/RGBAColor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QZTexture;

// One colour stop: its offset, how many stops the gradient had when it was
// added (ties at one offset keep that order), and its colour premultiplied.
struct QZColorStop {
    float pos = 0;
    uint32_t order = 0;
    RGBAColor color;
};

// A linear or radial gradient as the script made it: geometry in the
// script's coordinates (the 2D context applies its transform when drawing)
// and the colour stops in the order they were added. The stops are baked
// into a 1024 x 1 ramp texture when the renderer first asks for it; every
// new stop drops the baked texture, so stops added between two draws cost
// one bake. Main thread only; texture() needs a context of the shared group
// current.
class QZCanvasGradient final : public QZFillableGradient {
public:
    static constexpr int kRampWidth = 1024;
    static constexpr int kRampBytes = kRampWidth * 4;
    using RampPixels = std::array<uint8_t, kRampBytes>;

    static std::shared_ptr<QZCanvasGradient> createLinear(QZVector2 p1, QZVector2 p2);
    static std::shared_ptr<QZCanvasGradient> createRadial(QZVector2 p1, float r1, QZVector2 p2, float r2);

    // Appends a stop with the colour premultiplied, without a range check
    // (the binding checks 0..1). A NaN or infinite offset has no place on
    // the ramp and is dropped: false. Drops the baked texture.
    bool addStop(RGBAColor color, float offset);

    const std::vector<QZColorStop>& colorStops() const { return colorStops_; }
    // Whether a baked texture is held now.
    bool isBaked() const { return texture_ != nullptr; }

    // QZFillableGradient
    QZGradientType type() const override { return type_; }
    QZVector2 p1() const override { return p1_; }
    QZVector2 p2() const override { return p2_; }
    float r1() const override { return r1_; }
    float r2() const override { return r2_; }
    // The baked ramp, baked first when there is none.
    std::shared_ptr<QZTexture> texture() override;

    // Red, green and blue times alpha / 255 in single precision, truncated;
    // alpha kept.
    static RGBAColor premultiply(RGBAColor color);
    // The stops ordered by offset, ties by the order they were added; stops
    // with a NaN or infinite offset are left out.
    static std::vector<QZColorStop> sortedStops(std::span<const QZColorStop> stops);
    // The ramp's RGBA bytes for the stops (in any order): colours are
    // interpolated between stops, the first stop's colour fills the part
    // before it and the last stop's the part after; no stops give a
    // transparent row.
    static RampPixels bake(std::span<const QZColorStop> stops);

private:
    QZCanvasGradient(QZGradientType type, QZVector2 p1, float r1, QZVector2 p2, float r2);

    QZGradientType type_;
    QZVector2 p1_;
    QZVector2 p2_;
    float r1_ = 0;
    float r2_ = 0;
    std::vector<QZColorStop> colorStops_;
    std::shared_ptr<QZTexture> texture_;
};
