#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Pixels of an image in memory: RGBA with 8 bits a component, rows of
// width x 4 bytes, top row first. `scale` is pixels per point.
struct Bitmap {
    int width = 0;
    int height = 0;
    float scale = 1;
    bool premultiplied = false;
    std::vector<uint8_t> rgba;
};

} // namespace platform
