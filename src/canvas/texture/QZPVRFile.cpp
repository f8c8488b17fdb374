/*
 * Reads the little-endian header fields of a PVR texture file and splits the data after the header
 * into mipmap levels sized for 2- or 4-bit PVRTC. levels needs the header from readHeader and the
 * size of the whole file.
 */
#include "canvas/texture/QZPVRFile.h"

#include <algorithm>

uint32_t QZPVRFile::readWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
}

std::optional<QZPVRFile::Header> QZPVRFile::readHeader(const uint8_t* bytes, size_t size)
{
    if (!bytes || size < kHeaderFieldsLength)
        return std::nullopt;
    Header header;
    header.headerLength = readWord(bytes);
    header.height = readWord(bytes + 4);
    header.width = readWord(bytes + 8);
    header.mipmapCount = readWord(bytes + 12);
    // Only the low byte of the format word names the pixel format.
    header.pixelFormat = readWord(bytes + 16) & 0xFF;
    return header;
}

int QZPVRFile::bitsPerPixel(uint32_t pixelFormat)
{
    if (pixelFormat == kFormatPVRTC4)
        return 4;
    if (pixelFormat == kFormatPVRTC2)
        return 2;
    return 0;
}

uint64_t QZPVRFile::levelSize(uint32_t width, uint32_t height, int bitsPerPixel)
{
    const uint64_t blockWidth = bitsPerPixel == 2 ? 8 : 4;
    // Blocks are 8x4 pixels at 2 bits and 4x4 pixels at 4 bits, each 8 bytes, with at least 2 by 2
    // blocks: a 16x16 4-bit level is 4*4*8 = 128 bytes, and a 4x4 level is 2*2*8 = 32.
    const uint64_t across = std::max<uint64_t>(width / blockWidth, 2);
    const uint64_t down = std::max<uint64_t>(height / 4, 2);
    return across * down * 8;
}

std::optional<std::vector<QZPVRFile::Level>> QZPVRFile::levels(const Header& header, size_t fileSize)
{
    const int bits = bitsPerPixel(header.pixelFormat);
    if (bits == 0 || header.headerLength > fileSize)
        return std::nullopt;
    std::vector<Level> levels;
    uint64_t offset = header.headerLength;
    uint32_t width = header.width;
    uint32_t height = header.height;
    // Every level takes at least 32 bytes, so a huge mipmap count runs out of
    // file long before it runs out of levels.
    for (uint64_t level = 0; level <= header.mipmapCount; ++level) {
        const uint64_t size = levelSize(width, height, bits);
        // offset never exceeds fileSize here, so this subtraction cannot wrap.
        if (size > fileSize - offset)
            return std::nullopt;
        levels.push_back({width, height, static_cast<size_t>(offset), static_cast<size_t>(size)});
        offset += size;
        width = std::max<uint32_t>(width / 2, 1);
        height = std::max<uint32_t>(height / 2, 1);
    }
    return levels;
}
