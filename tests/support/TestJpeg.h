#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A baseline JPEG of one colour, made with the JPEG library directly so that
// decoder tests do not depend on the code they test.
std::vector<uint8_t> solidJpeg(int width, int height, std::array<uint8_t, 3> rgb, int quality);
