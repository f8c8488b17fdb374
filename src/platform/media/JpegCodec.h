#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// JPEG through libjpeg-turbo: RGBA8 rows, row 0 first; alpha is dropped.
class JpegCodec {
public:
    // Quality 0 to 1 (clamped; NaN gives the default 0.9).
    static bool encode(const uint8_t* rgba, int width, int height, float quality, std::vector<uint8_t>& out);
};

} // namespace platform
