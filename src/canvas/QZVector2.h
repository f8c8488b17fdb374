#pragma once

// A point or direction of the 2D renderer, in single precision.
struct QZVector2 {
    float x = 0;
    float y = 0;

    friend constexpr bool operator==(const QZVector2&, const QZVector2&) = default;
};

static_assert(sizeof(QZVector2) == 8, "vertices hold two packed floats");
