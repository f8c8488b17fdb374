#pragma once

// Helpers of the text tests: whole-canvas read-back and ink counting.

#include "../2d/Canvas2DTestSupport.h"
#include "canvas/text/QZFontDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace texttest {

// The alpha of every pixel, canvas row 0 first.
struct AlphaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;

    int at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return alpha[static_cast<size_t>(y) * width + x];
    }
    // Pixels of at least half coverage in the rectangle (clipped).
    int inkIn(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                count += at(x, y) >= 128 ? 1 : 0;
        }
        return count;
    }
    int inkInRow(int y) const { return inkIn(0, y, width, y + 1); }
};

inline AlphaImage readAlpha(QZCanvasContext2D& context)
{
    QZImagePixels pixels = context.getImageDataHD(0, 0, context.bufferWidth(), context.bufferHeight());
    AlphaImage image;
    image.width = pixels.width;
    image.height = pixels.height;
    image.alpha.resize(static_cast<size_t>(pixels.width) * pixels.height);
    for (size_t i = 0; i < image.alpha.size(); ++i)
        image.alpha[i] = pixels.rgba[i * 4 + 3];
    return image;
}

} // namespace texttest
