/*
 * Compares, reads and formats RGBA8 pixels for rendering tests. It reads one pixel from the bound
 * framebuffer, indexes the top-down rows of a captured frame and maps screen points onto captured
 * pixels. It also checks that the rows a colour covers in one column slide steadily from one
 * height to another.
 */
#include "support/Pixel.h"

#include "platform/gl/GLLayer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

bool near(const Pixel& a, const Pixel& b, int tolerance)
{
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts to int let the difference of two unsigned bytes go negative before abs.
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    }
    return true;
}

std::string describe(const Pixel& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) +
           ", " + std::to_string(pixel[3]) + ")";
}

Pixel readPixel(int x, int y)
{
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

Pixel capturedPixel(const platform::CapturedFrame& frame, int x, int y)
{
    // Four bytes per pixel in rows of frame.width pixels: in a frame 640 wide, (2, 1) starts at (1
    // × 640 + 2) × 4 = 2568.
    const size_t at = (static_cast<size_t>(y) * frame.width + x) * 4;
    return {frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2], frame.pixels[at + 3]};
}

Pixel capturedScreenPixel(float x, float y, float widthInPoints)
{
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    // A frame 640 pixels wide over 320 points gives scale 2, so point (10.5, 3) reads pixel (21,
    // 6), the product truncated.
    const float scale = static_cast<float>(frame.width) / widthInPoints;
    return capturedPixel(frame, static_cast<int>(x * scale), static_cast<int>(y * scale));
}

int capturedRowsNear(const platform::CapturedFrame& frame, int x, const Pixel& colour, int tolerance)
{
    int rows = 0;
    for (int y = 0; y < frame.height; ++y)
        rows += near(capturedPixel(frame, x, y), colour, tolerance);
    return rows;
}

void expectSlide(const std::vector<int>& rows, int from, int to, int refreshes)
{
    std::ostringstream seen;
    for (int row : rows)
        seen << row << " ";
    SCOPED_TRACE("rows at each refresh: " + seen.str());
    ASSERT_GE(rows.size(), 2u);
    // Passes when either of the first two refreshes already differs from `from`.
    EXPECT_TRUE(rows[0] != from || rows[1] != from) << "the screen answers within two refreshes";
    int between = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Counts refreshes strictly between the two heights: rows 0, 10, 20, 30 going from 0 to 30
        // give 2, enough for a slide of 4 refreshes.
        between += rows[i] != from && rows[i] != to;
        if (i > 0) {
            // Equal neighbours pass; only a step in the wrong direction fails.
            EXPECT_TRUE(to > from ? rows[i] >= rows[i - 1] : rows[i] <= rows[i - 1]) << "back at " << i;
        }
    }
    EXPECT_GE(between, refreshes / 2) << "frames on the way";
    EXPECT_EQ(rows.back(), to);
}

void expectPixel(const Pixel& actual, const Pixel& expected, std::string_view where, int tolerance)
{
    if (!near(actual, expected, tolerance))
        ADD_FAILURE() << where << (where.empty() ? "" : ": ") << "pixel " << describe(actual) << ", expected "
                      << describe(expected) << " within " << tolerance;
}
