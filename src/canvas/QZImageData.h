#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QZTexture;
struct QZImagePixels;

// A plain block of pixels with its size: width x height RGBA8, rows top row
// first, colour premultiplied by alpha. The 2D context reads and writes
// canvas pixels in this form; the script's ImageData wraps one.
//
// The factories refuse (log, give none) a buffer whose length is not
// width x height x 4, so every holder may index the pixels by the size.
class QZImageData {
public:
    // Sizes above this many bytes are refused: the script's data array could
    // not hold them.
    static size_t maxByteLength();
    // width x height x 4 in 64 bits; none (0 with ok false) for a negative size.
    static bool byteLengthFor(int width, int height, size_t& byteLength);

    static std::shared_ptr<QZImageData> create(int width, int height, std::vector<uint8_t> pixels);
    static std::shared_ptr<QZImageData> create(QZImagePixels pixels);
    // Zero-filled (transparent black) pixels of the size.
    static std::shared_ptr<QZImageData> createZeroFilled(int width, int height);

    QZImageData(const QZImageData&) = delete;
    QZImageData& operator=(const QZImageData&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    size_t byteLength() const { return pixels_.size(); }
    // Exactly byteLength() bytes.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }

    // A new texture uploaded from the current pixels at each call; nothing
    // is cached. Needs a GL context of the shared group current.
    std::shared_ptr<QZTexture> texture() const;

    // The pixels unpremultiplied into destination (byteLength bytes at
    // most, whole pixels only). Colours are clamped to 255, so pixels whose
    // colour exceeds their alpha (additive drawing) do not wrap around.
    void unpremultiplyTo(uint8_t* destination, size_t length) const;
    // Replaces the pixels with the unpremultiplied source premultiplied
    // (whole pixels within both lengths).
    void premultiplyFrom(const uint8_t* source, size_t length);

private:
    QZImageData(int width, int height, std::vector<uint8_t> pixels);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};
