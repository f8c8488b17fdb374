/*
 * Resizes in two separable passes. spansFor gives each target column, and then each target row, a
 * first source index and a run of weights. scale turns the source into premultiplied floats,
 * blends across into an intermediate buffer of target width by source height, then blends down and
 * rounds each sum to a byte. A source with no size or too few bytes yields a fully transparent
 * bitmap of the requested size.
 */
#include "platform/media/BitmapScaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Per target column (or row): the source range it covers and each source
// pixel's weight in it.
struct Span {
    int first = 0;
    // Weights apply to consecutive source pixels starting at first; in the shrinking case they sum
    // to 1, since each is a share of the box length.
    std::vector<float> weights;
};

std::vector<Span> spansFor(int sourceSize, int targetSize)
{
    std::vector<Span> spans(static_cast<size_t>(targetSize));
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        Span& span = spans[static_cast<size_t>(t)];
        // Equal sizes also take this branch: ratio 1 makes each box [t, t+1), a single weight of
        // 1, so the pixels are copied unchanged.
        if (ratio >= 1) {
            // Shrinking: the box [t * ratio, (t + 1) * ratio).
            const double start = t * ratio;
            const double end = std::min<double>(sourceSize, (t + 1) * ratio);
            span.first = static_cast<int>(std::floor(start));
            // Example, 4 source pixels to 3: ratio 1.333, and t = 1 covers [1.333, 2.667), so
            // first is 1 and last is 2, each covering 0.667 of a box 1.333 long, giving weights
            // 0.5 and 0.5.
            const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int s = span.first; s <= last; ++s) {
                const double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
                span.weights.push_back(static_cast<float>(covered / (end - start)));
            }
        } else {
            // Growing: the two nearest source centres.
            const double centre = std::clamp((t + 0.5) * ratio - 0.5, 0.0, sourceSize - 1.0);
            span.first = static_cast<int>(std::floor(centre));
            const float fraction = static_cast<float>(centre - span.first);
            span.weights.push_back(1 - fraction);
            // At the last source pixel only one weight is pushed, so the blend never reads past
            // the row or column.
            if (span.first + 1 < sourceSize)
                span.weights.push_back(fraction);
        }
    }
    return spans;
}

} // namespace

Bitmap BitmapScaler::scale(const Bitmap& source, int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    Bitmap result;
    result.width = width;
    result.height = height;
    result.scale = 1;
    result.premultiplied = true;
    result.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // The result buffer is already zero-filled here, so an early return gives transparent pixels
    // at the clamped size.
    if (source.width <= 0 || source.height <= 0
        || source.rgba.size() < static_cast<size_t>(source.width) * source.height * 4)
        return result;

    // Premultiplied floats of the source, then one pass across, one down.
    const size_t sourcePixels = static_cast<size_t>(source.width) * source.height;
    std::vector<float> pixels(sourcePixels * 4);
    for (size_t i = 0; i < sourcePixels; ++i) {
        const uint8_t* p = &source.rgba[i * 4];
        // Straight alpha scales each colour by alpha/255 while alpha stays on 0..255; colour 200
        // at alpha 128 becomes 100.4.
        const float k = source.premultiplied ? 1.0f : p[3] / 255.0f;
        pixels[i * 4] = p[0] * k;
        pixels[i * 4 + 1] = p[1] * k;
        pixels[i * 4 + 2] = p[2] * k;
        pixels[i * 4 + 3] = p[3];
    }
    const std::vector<Span> across = spansFor(source.width, width);
    // The intermediate already has the target width, so the vertical pass reads only width columns
    // per source row.
    std::vector<float> rows(static_cast<size_t>(width) * source.height * 4, 0);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Span& span = across[static_cast<size_t>(x)];
            float* out = &rows[(static_cast<size_t>(y) * width + x) * 4];
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const float* in = &pixels[(static_cast<size_t>(y) * source.width + span.first + k) * 4];
                for (int c = 0; c < 4; ++c)
                    out[c] += in[c] * span.weights[k];
            }
        }
    }
    const std::vector<Span> down = spansFor(source.height, height);
    for (int y = 0; y < height; ++y) {
        const Span& span = down[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const float* in = &rows[((span.first + k) * static_cast<size_t>(width) + x) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += in[c] * span.weights[k];
            }
            uint8_t* out = &result.rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Alpha is rounded first so that each colour can then be clamped to it.
            out[3] = static_cast<uint8_t>(std::clamp(std::lround(sum[3]), 0L, 255L));
            // Rounding must not lift a colour above its alpha.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, static_cast<long>(out[3])));
        }
    }
    return result;
}

} // namespace platform
