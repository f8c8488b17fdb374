#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct CapturedFrame;
}

// One RGBA8 pixel as GL reads it back.
using Pixel = std::array<uint8_t, 4>;

// Every channel within the tolerance (blending and scaling round).
bool near(const Pixel& a, const Pixel& b, int tolerance = 1);
// "(r, g, b, a)", for failure messages.
std::string describe(const Pixel& pixel);

// The pixel at (x, y) of the bound framebuffer: GL rows, y = 0 at the bottom.
Pixel readPixel(int x, int y);
// The pixel at (x, y) of a captured frame: rows from the top.
Pixel capturedPixel(const platform::CapturedFrame& frame, int x, int y);
// The pixel the screen showed last (the last captured frame) at a point of
// a screen `widthInPoints` wide.
Pixel capturedScreenPixel(float x, float y, float widthInPoints = 320);

// How many pixels of column x of a captured frame are within the tolerance
// of the colour: how far down the screen something of that colour reaches.
int capturedRowsNear(const platform::CapturedFrame& frame, int x, const Pixel& colour, int tolerance = 1);

// Fails the test unless what covers `rows[i]` rows of a column at the i-th
// refresh slides from `from` rows to `to`: it answers within two refreshes,
// never goes back, shows at least half of `refreshes` (the slide's length)
// between the two, and covers `to` at the last.
void expectSlide(const std::vector<int>& rows, int from, int to, int refreshes);

// Fails the test unless every channel of `actual` is within the tolerance
// of `expected` (exact by default); `where` names the place in the message.
void expectPixel(const Pixel& actual, const Pixel& expected, std::string_view where = {}, int tolerance = 0);
