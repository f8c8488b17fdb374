#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// PVRTC (version 1) in software: the GL here has no PVRTC, so each level is
// decoded to straight RGBA8 rows (first row first) and uploaded as such.
//
// A level is a grid of 64-bit blocks in Morton order (the y bit lowest),
// 4 x 4 pixels at 4 bits per pixel, 8 x 4 at 2 bits; each block holds 32 bits
// of modulation and then two colours A and B with a mode bit. The pixel's
// colours A and B are bilinear blends of the four nearest blocks' colours
// (block colours sit at the blocks' centres, the grid wraps), and its
// modulation value blends between them.
class QZPVRTCDecoder {
public:
    // Straight RGBA8, width x height x 4 bytes; empty when the size is not a
    // power of two or the data is shorter than the level needs.
    static std::vector<uint8_t> decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                                       int bitsPerPixel);

    // The 32-bit colour word's two colours, widened to 8 bits a component.
    struct Color {
        int r = 0;
        int g = 0;
        int b = 0;
        int a = 0;
    };
    static Color colorA(uint32_t colorWord);
    static Color colorB(uint32_t colorWord);

    // Index of the block at (x, y) in a grid of powers of two.
    static size_t mortonIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight);
};
