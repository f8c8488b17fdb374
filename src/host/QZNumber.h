#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// The one checked conversion from script numbers (doubles) to integers:
// NaN gives 0, the fraction is dropped (towards zero), values beyond the
// target's range saturate at its ends, infinities included. Every
// number-to-integer conversion of the engine goes through it.
template <typename Int>
constexpr Int QZCheckedInteger(double value)
{
    static_assert(std::is_integral_v<Int>, "integers only");
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    // For wide types max() rounds up to 2^bits, itself out of range: the
    // >= test below keeps that value away from the cast.
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= low)
        return std::numeric_limits<Int>::min();
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// A float of a script number: NaN stays NaN; values beyond the float range
// become the infinities (never undefined).
inline float QZCheckedFloat(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (value > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (value < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
