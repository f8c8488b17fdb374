#include "canvas/2d/QZCanvasGradient.h"

#include "canvas/texture/QZTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels run as floats; a byte takes the value truncated toward zero.
// Rounding drift of the running sums never leaves the byte range, but the
// clamp keeps the conversion defined whatever it is given.
uint8_t truncatedByte(float value)
{
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

void writePixel(QZCanvasGradient::RampPixels& row, int at, RGBAColor color)
{
    row[at] = color.r;
    row[at + 1] = color.g;
    row[at + 2] = color.b;
    row[at + 3] = color.a;
}

// The byte index where a stop's segment ends: offset x row length, in
// single precision, truncated, within the row.
int segmentEnd(float pos)
{
    const float end = pos * static_cast<float>(QZCanvasGradient::kRampBytes);
    if (!(end > 0))
        return 0;
    if (end >= QZCanvasGradient::kRampBytes)
        return QZCanvasGradient::kRampBytes;
    return static_cast<int>(end);
}

// Pixels from byte `start` while below `end`, from `from` toward `to` in
// (end - start) / 4 equal steps. A span shorter than a pixel writes one
// pixel of `from`.
void writeSegment(QZCanvasGradient::RampPixels& row, int start, int end, RGBAColor from, RGBAColor to)
{
    const int steps = (end - start) / 4;
    std::array<float, 4> running = {static_cast<float>(from.r), static_cast<float>(from.g),
                                    static_cast<float>(from.b), static_cast<float>(from.a)};
    std::array<float, 4> step = {0, 0, 0, 0};
    if (steps > 0) {
        const std::array<float, 4> target = {static_cast<float>(to.r), static_cast<float>(to.g),
                                             static_cast<float>(to.b), static_cast<float>(to.a)};
        for (size_t c = 0; c < 4; ++c)
            step[c] = (target[c] - running[c]) / static_cast<float>(steps);
    }
    for (int at = start; at < end; at += 4) {
        writePixel(row, at,
                   {truncatedByte(running[0]), truncatedByte(running[1]), truncatedByte(running[2]),
                    truncatedByte(running[3])});
        for (size_t c = 0; c < 4; ++c)
            running[c] += step[c];
    }
}

} // namespace

QZCanvasGradient::QZCanvasGradient(QZGradientType type, QZVector2 p1, float r1, QZVector2 p2, float r2)
    : type_(type), p1_(p1), p2_(p2), r1_(r1), r2_(r2)
{
    colorStops_.reserve(4);
}

std::shared_ptr<QZCanvasGradient> QZCanvasGradient::createLinear(QZVector2 p1, QZVector2 p2)
{
    return std::shared_ptr<QZCanvasGradient>(new QZCanvasGradient(QZGradientType::Linear, p1, 0, p2, 0));
}

std::shared_ptr<QZCanvasGradient> QZCanvasGradient::createRadial(QZVector2 p1, float r1, QZVector2 p2, float r2)
{
    return std::shared_ptr<QZCanvasGradient>(new QZCanvasGradient(QZGradientType::Radial, p1, r1, p2, r2));
}

bool QZCanvasGradient::addStop(RGBAColor color, float offset)
{
    // A NaN offset would pass any range check and leave the sort without a
    // consistent order.
    if (!std::isfinite(offset))
        return false;
    colorStops_.push_back({offset, static_cast<uint32_t>(colorStops_.size()), premultiply(color)});
    texture_.reset();
    return true;
}

std::shared_ptr<QZTexture> QZCanvasGradient::texture()
{
    if (!texture_) {
        // A new texture each bake: a batch still waiting to be drawn keeps
        // the ramp it was made with.
        const RampPixels pixels = bake(colorStops_);
        texture_ = QZTexture::createWithWidth(kRampWidth, 1, pixels);
    }
    return texture_;
}

RGBAColor QZCanvasGradient::premultiply(RGBAColor color)
{
    const float k = static_cast<float>(color.a) / 255.0f;
    return {truncatedByte(static_cast<float>(color.r) * k), truncatedByte(static_cast<float>(color.g) * k),
            truncatedByte(static_cast<float>(color.b) * k), color.a};
}

std::vector<QZColorStop> QZCanvasGradient::sortedStops(std::span<const QZColorStop> stops)
{
    std::vector<QZColorStop> sorted;
    sorted.reserve(stops.size());
    std::copy_if(stops.begin(), stops.end(), std::back_inserter(sorted),
                 [](const QZColorStop& stop) { return std::isfinite(stop.pos); });
    // Equal orders do not occur in a gradient's own stops; the stable sort
    // keeps the given order for them too.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QZColorStop& a, const QZColorStop& b) {
        if (a.pos != b.pos)
            return a.pos < b.pos;
        return a.order < b.order;
    });
    return sorted;
}

QZCanvasGradient::RampPixels QZCanvasGradient::bake(std::span<const QZColorStop> stops)
{
    RampPixels row{};
    const std::vector<QZColorStop> sorted = sortedStops(stops);
    if (sorted.empty())
        return row;

    RGBAColor current = sorted.front().color;
    int start = 0;
    for (const QZColorStop& stop : sorted) {
        const int end = segmentEnd(stop.pos);
        if (end > start) {
            writeSegment(row, start, end, current, stop.color);
            start = (end + 3) / 4 * 4;
        }
        if (start >= kRampBytes) {
            // The running sums stop short of the stop's colour: the row
            // ends on it exactly.
            writePixel(row, kRampBytes - 4, stop.color);
            return row;
        }
        current = stop.color;
    }
    for (int at = start; at < kRampBytes; at += 4)
        writePixel(row, at, current);
    return row;
}
