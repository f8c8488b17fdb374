#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// PNG through libpng: straight (not premultiplied) RGBA8 rows, row 0 first.
class PngCodec {
public:
    static bool encode(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);
    static bool writeFile(const std::string& path, const uint8_t* rgba, int width, int height);
};

} // namespace platform
