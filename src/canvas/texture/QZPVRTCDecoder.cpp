/*
 * Decodes one PVRTC level into RGBA8 bytes, rows top first. decode rejects null data, bit depths
 * other than 2 and 4, sides that are not powers of two, and data shorter than QZPVRFile::levelSize
 * counts. It then hands the level to LevelDecoder, which works in two passes. computeModulation
 * reads each block into a per-pixel modulation grid. run then blends, for each pixel, colours A
 * and B of the four nearest blocks and mixes the pair by that modulation.
 */
#include "canvas/texture/QZPVRTCDecoder.h"

#include "canvas/texture/QZPVRFile.h"

#include <algorithm>

namespace {

constexpr uint32_t kBlockHeight = 4;
constexpr int kPunchThrough = -1; // modulation value: transparent pixel

// value & (value - 1) clears the lowest set bit, so the result is zero only when one bit is set: 8
// & 7 is 0, but 12 & 11 is 8. Zero needs its own test.
bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The widening helpers repeat the top bits in the low ones, so the largest input becomes the
// largest output: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
int expand5(int value)
{
    return (value << 3) | (value >> 2);
}

int expand4To5(int value)
{
    return (value << 1) | (value >> 3);
}

int expand3To5(int value)
{
    return (value << 2) | (value >> 1);
}

// Multiplying by 17 gives the same result: 15 gives 255, 7 gives 119.
int expand4To8(int value)
{
    return (value << 4) | value;
}

struct Block {
    uint32_t modulation = 0;
    uint32_t color = 0;
};

// data_ is read, not owned, and must stay valid until run returns. Per-pixel state covers the
// whole block grid, which can be larger than the level: a 4 x 4 level at 2 bits per pixel still
// gets 2 x 2 blocks of 8 x 4, a 16 x 8 grid.
class LevelDecoder {
public:
    LevelDecoder(const uint8_t* data, uint32_t width, uint32_t height, int bitsPerPixel)
        : data_(data), width_(width), height_(height), blockWidth_(bitsPerPixel == 2 ? 8 : 4),
          gridWidth_(std::max<uint32_t>(width / blockWidth_, 2)), gridHeight_(std::max<uint32_t>(height / kBlockHeight, 2)),
          twoBits_(bitsPerPixel == 2)
    {
    }

    std::vector<uint8_t> run()
    {
        computeModulation();
        std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
        for (uint32_t y = 0; y < height_; ++y) {
            for (uint32_t x = 0; x < width_; ++x)
                writePixel(x, y, out.data() + (static_cast<size_t>(y) * width_ + x) * 4);
        }
        return out;
    }

private:
    // Pixels of the whole grid (at least 2 blocks each way, so small levels
    // still have neighbours to blend with).
    uint32_t gridPixelWidth() const { return gridWidth_ * blockWidth_; }
    uint32_t gridPixelHeight() const { return gridHeight_ * kBlockHeight; }

    // The modulo wraps, so blendedColors may ask for the column or row past the last one and get
    // the first. decode has already checked that the data holds levelSize bytes, which counts the
    // same gridWidth_ x gridHeight_ blocks of 8 bytes.
    Block blockAt(uint32_t bx, uint32_t by) const
    {
        const size_t index = QZPVRTCDecoder::mortonIndex(bx % gridWidth_, by % gridHeight_, gridWidth_, gridHeight_);
        const uint8_t* at = data_ + index * 8;
        return {QZPVRFile::readWord(at), QZPVRFile::readWord(at + 4)};
    }

    int8_t& modulationAt(uint32_t x, uint32_t y) { return modulation_[static_cast<size_t>(y) * gridPixelWidth() + x]; }

    // The modulation value (out of 8) of every pixel of the grid, or
    // kPunchThrough. Two passes for 2 bits per pixel: the interpolated mode
    // stores only every other pixel and fills the rest from neighbours,
    // which may lie in the next block.
    void computeModulation()
    {
        modulation_.assign(static_cast<size_t>(gridPixelWidth()) * gridPixelHeight(), 0);
        interpolated_.assign(modulation_.size(), 0);
        for (uint32_t by = 0; by < gridHeight_; ++by) {
            for (uint32_t bx = 0; bx < gridWidth_; ++bx) {
                const Block block = blockAt(bx, by);
                if (twoBits_)
                    storeTwoBitModulation(block, bx, by);
                else
                    storeFourBitModulation(block, bx, by);
            }
        }
        // This pass runs only after every block is stored, since a filled pixel's neighbours may
        // sit in the next block.
        if (twoBits_)
            fillInterpolatedModulation();
    }

    // Each pixel takes two bits, at bit 2 x (py x 4 + px), so pixel (2, 1) reads bits 12 and 13.
    // When the colour word's bit 0 is set, code 1 means halfway and code 2 a transparent pixel.
    void storeFourBitModulation(const Block& block, uint32_t bx, uint32_t by)
    {
        static constexpr int kDirect[4] = {0, 3, 5, 8};
        static constexpr int kPunchThroughMode[4] = {0, 4, kPunchThrough, 8};
        const bool punchThroughMode = block.color & 1;
        for (uint32_t py = 0; py < kBlockHeight; ++py) {
            for (uint32_t px = 0; px < 4; ++px) {
                const uint32_t bits = (block.modulation >> (2 * (py * 4 + px))) & 3;
                modulationAt(bx * 4 + px, by * kBlockHeight + py) =
                    static_cast<int8_t>(punchThroughMode ? kPunchThroughMode[bits] : kDirect[bits]);
            }
        }
    }

    // Bit 0 of the colour word picks the mode. Direct mode gives each of the 32 pixels one bit, at
    // py x 8 + px, meaning 0 or 8. Interpolated mode stores 2 bits for each pixel whose px + py is
    // even, as sample py x 4 + px / 2; pixel (3, 1), for example, is sample 5, bits 10 and 11. It
    // marks each odd pixel with the kind of average it needs.
    void storeTwoBitModulation(const Block& block, uint32_t bx, uint32_t by)
    {
        static constexpr int kStored[4] = {0, 3, 5, 8};
        const bool interpolatedMode = block.color & 1;
        for (uint32_t py = 0; py < kBlockHeight; ++py) {
            for (uint32_t px = 0; px < 8; ++px) {
                const uint32_t x = bx * 8 + px;
                const uint32_t y = by * kBlockHeight + py;
                if (!interpolatedMode) {
                    modulationAt(x, y) = ((block.modulation >> (py * 8 + px)) & 1) ? 8 : 0;
                    continue;
                }
                if ((px + py) % 2 == 0) {
                    const uint32_t sample = py * 4 + px / 2;
                    modulationAt(x, y) = static_cast<int8_t>(kStored[(block.modulation >> (2 * sample)) & 3]);
                    continue;
                }
                // Bit 0 of the modulation chooses both neighbour pairs; when
                // it is set, bit 20 chooses the vertical pair alone over the
                // horizontal one.
                const bool both = !(block.modulation & 1);
                const bool vertical = block.modulation & (1u << 20);
                interpolated_[static_cast<size_t>(y) * gridPixelWidth() + x] = both ? 3 : (vertical ? 2 : 1);
            }
        }
    }

    // Neighbours wrap at the grid's edges. Blocks are an even number of pixels wide and tall, so
    // all four neighbours of a marked pixel are stored ones, and the filling order does not
    // matter. With left 8, right 8, up 0 and down 3, kind 3 gives (19 + 2) / 4 = 5 and kind 1
    // gives (16 + 1) / 2 = 8.
    void fillInterpolatedModulation()
    {
        const uint32_t w = gridPixelWidth();
        const uint32_t h = gridPixelHeight();
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const int kind = interpolated_[static_cast<size_t>(y) * w + x];
                if (!kind)
                    continue;
                // Neighbours of a pixel left out always lie on stored places.
                const int left = modulationAt((x + w - 1) % w, y);
                const int right = modulationAt((x + 1) % w, y);
                const int up = modulationAt(x, (y + h - 1) % h);
                const int down = modulationAt(x, (y + 1) % h);
                if (kind == 3)
                    modulationAt(x, y) = static_cast<int8_t>((left + right + up + down + 2) / 4);
                else if (kind == 2)
                    modulationAt(x, y) = static_cast<int8_t>((up + down + 1) / 2);
                else
                    modulationAt(x, y) = static_cast<int8_t>((left + right + 1) / 2);
            }
        }
    }

    // Blends the colours of the four blocks around the pixel; the block
    // colour is exact at the block's centre.
    void blendedColors(uint32_t x, uint32_t y, QZPVRTCDecoder::Color& a, QZPVRTCDecoder::Color& b) const
    {
        // Shifting by half a block makes the block centres the sample points. (bx, by) is the
        // block centred at or above-left of the pixel, and (fx, fy) is the distance past that
        // centre. At 4 bits on a 16 x 16 grid, pixel (6, 1) gives sx 4, sy 15, block (1, 3) and fy
        // 3. That means weight 4 for block (1, 3) and 12 for block (1, 4), which wraps to row 0,
        // out of 16.
        const uint32_t w = gridPixelWidth();
        const uint32_t h = gridPixelHeight();
        const uint32_t sx = (x + w - blockWidth_ / 2) % w;
        const uint32_t sy = (y + h - kBlockHeight / 2) % h;
        const uint32_t bx = sx / blockWidth_;
        const uint32_t by = sy / kBlockHeight;
        const int fx = static_cast<int>(sx % blockWidth_);
        const int fy = static_cast<int>(sy % kBlockHeight);
        const int bw = static_cast<int>(blockWidth_);
        const int bh = static_cast<int>(kBlockHeight);
        const struct {
            uint32_t bx, by;
            int weight;
        } corners[] = {
            {bx, by, (bw - fx) * (bh - fy)},
            {bx + 1, by, fx * (bh - fy)},
            {bx, by + 1, (bw - fx) * fy},
            {bx + 1, by + 1, fx * fy},
        };
        const int total = bw * bh;
        int sums[8] = {};
        for (const auto& corner : corners) {
            if (!corner.weight)
                continue;
            const Block block = blockAt(corner.bx, corner.by);
            const QZPVRTCDecoder::Color ca = QZPVRTCDecoder::colorA(block.color);
            const QZPVRTCDecoder::Color cb = QZPVRTCDecoder::colorB(block.color);
            const int values[8] = {ca.r, ca.g, ca.b, ca.a, cb.r, cb.g, cb.b, cb.a};
            for (int i = 0; i < 8; ++i)
                sums[i] += values[i] * corner.weight;
        }
        a = {(sums[0] + total / 2) / total, (sums[1] + total / 2) / total, (sums[2] + total / 2) / total,
             (sums[3] + total / 2) / total};
        b = {(sums[4] + total / 2) / total, (sums[5] + total / 2) / total, (sums[6] + total / 2) / total,
             (sums[7] + total / 2) / total};
    }

    // A weight w out of 8 mixes A and B as (A x (8 - w) + B x w + 4) / 8, rounded to nearest: A 0,
    // B 255 and w 3 give 769 / 8 = 96.
    void writePixel(uint32_t x, uint32_t y, uint8_t* out)
    {
        const int weight = modulationAt(x % gridPixelWidth(), y % gridPixelHeight());
        if (weight == kPunchThrough) {
            // Transparent black: the 2D renderer takes texels as premultiplied.
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        QZPVRTCDecoder::Color a;
        QZPVRTCDecoder::Color b;
        blendedColors(x, y, a, b);
        const auto mix = [weight](int from, int to) { return static_cast<uint8_t>((from * (8 - weight) + to * weight + 4) / 8); };
        out[0] = mix(a.r, b.r);
        out[1] = mix(a.g, b.g);
        out[2] = mix(a.b, b.b);
        out[3] = mix(a.a, b.a);
    }

    const uint8_t* data_;
    uint32_t width_;
    uint32_t height_;
    uint32_t blockWidth_;
    uint32_t gridWidth_;
    uint32_t gridHeight_;
    bool twoBits_;
    std::vector<int8_t> modulation_; // out of 8, or kPunchThrough
    std::vector<uint8_t> interpolated_; // 0 stored, 1 horizontal, 2 vertical, 3 both
};

} // namespace

// Colour A is the low 16 bits. With bit 15 set it is opaque: 5 bits red, 5 green and 4 blue at
// bits 1 to 4, since bit 0 is the block's mode bit. Otherwise it has 3 bits of alpha at bits 12 to
// 14, then 4, 4 and 3 bits of colour. The alpha is doubled before widening, so it tops out at 14 x
// 17 = 238.
QZPVRTCDecoder::Color QZPVRTCDecoder::colorA(uint32_t colorWord)
{
    const int v = static_cast<int>(colorWord & 0xFFFF);
    if (v & 0x8000)
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(expand4To5((v >> 1) & 15)), 255};
    return {expand5(expand4To5((v >> 8) & 15)), expand5(expand4To5((v >> 4) & 15)), expand5(expand3To5((v >> 1) & 7)),
            expand4To8(((v >> 12) & 7) << 1)};
}

// Colour B is the high 16 bits and holds no mode bit, so its blue keeps 5 bits when opaque and 4
// when not.
QZPVRTCDecoder::Color QZPVRTCDecoder::colorB(uint32_t colorWord)
{
    const int v = static_cast<int>(colorWord >> 16);
    if (v & 0x8000)
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255};
    return {expand5(expand4To5((v >> 8) & 15)), expand5(expand4To5((v >> 4) & 15)), expand5(expand4To5(v & 15)),
            expand4To8(((v >> 12) & 7) << 1)};
}

// The low bits of x and y are interleaved only as far as the shorter side, with y in the even
// places: in a 4 x 4 grid, (1, 2) gives 2 + 4 = 6. The longer side's remaining bits count whole
// squares: in an 8 x 2 grid, (5, 1) gives 3 + 2 x 4 = 11.
size_t QZPVRTCDecoder::mortonIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight)
{
    const uint32_t side = std::min(gridWidth, gridHeight);
    size_t index = 0;
    int bit = 0;
    for (uint32_t mask = 1; mask < side; mask <<= 1) {
        if (y & mask)
            index |= size_t{1} << bit;
        if (x & mask)
            index |= size_t{1} << (bit + 1);
        bit += 2;
    }
    // The longer side's remaining bits go above the interleaved square.
    const uint32_t rest = gridWidth > gridHeight ? x / side : (gridHeight > gridWidth ? y / side : 0);
    return index + static_cast<size_t>(rest) * side * side;
}

// Any rejected input gives an empty vector, and the length check is done in 64 bits.
std::vector<uint8_t> QZPVRTCDecoder::decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                                            int bitsPerPixel)
{
    if (!data || (bitsPerPixel != 2 && bitsPerPixel != 4) || !isPowerOfTwo(width) || !isPowerOfTwo(height))
        return {};
    if (QZPVRFile::levelSize(width, height, bitsPerPixel) > size)
        return {};
    return LevelDecoder(data, width, height, bitsPerPixel).run();
}
