#pragma once

#include "canvas/QZVector2.h"

#include <cmath>

// Maps user coordinates to canvas coordinates, in single precision:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct QZAffineTransform {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float tx = 0;
    float ty = 0;

    static constexpr QZAffineTransform identity() { return {}; }
    static QZAffineTransform rotation(float angle)
    {
        const float cosine = std::cos(angle);
        const float sine = std::sin(angle);
        return {cosine, sine, -sine, cosine, 0, 0};
    }
    static constexpr QZAffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr QZAffineTransform scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }

    // Exactly the identity: primitives then skip the arithmetic.
    constexpr bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    // `first` applied before this transform.
    constexpr QZAffineTransform concatenatedAfter(const QZAffineTransform& first) const
    {
        return {first.a * a + first.b * c,
                first.a * b + first.b * d,
                first.c * a + first.d * c,
                first.c * b + first.d * d,
                first.tx * a + first.ty * c + tx,
                first.tx * b + first.ty * d + ty};
    }

    constexpr QZVector2 apply(QZVector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    friend constexpr bool operator==(const QZAffineTransform&, const QZAffineTransform&) = default;
};
