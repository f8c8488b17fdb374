#pragma once

#include <cstdint>

// A colour as four unsigned bytes, red first. The 2D state, gradient stops
// and every vertex carry it; vertices hold it premultiplied.
struct RGBAColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    // The same four bytes as one 32-bit word, red in the low byte.
    constexpr uint32_t word() const
    {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }
    static constexpr RGBAColor fromWord(uint32_t word)
    {
        return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>((word >> 8) & 0xFF),
                static_cast<uint8_t>((word >> 16) & 0xFF), static_cast<uint8_t>((word >> 24) & 0xFF)};
    }

    friend constexpr bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

static_assert(sizeof(RGBAColor) == 4, "vertices and GL read the colour as four packed bytes");
