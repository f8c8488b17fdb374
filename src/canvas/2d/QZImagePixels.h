#pragma once

#include <cstdint>
#include <vector>

// Pixels read back from a 2D context: width x height RGBA8, premultiplied
// as in the framebuffer.
struct QZImagePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
