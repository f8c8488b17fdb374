#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The legacy PVR (version 2) container of PVRTC textures: little-endian
// 32-bit header words, then the levels one after the other. Only the words
// below are read. Every offset is checked against the file's length before
// anything reads the data.
class QZPVRFile {
public:
    // Bytes of the header words read: length, height, width, mipmap count,
    // flags.
    static constexpr size_t kHeaderFieldsLength = 20;
    static constexpr uint32_t kFormatPVRTC2 = 24;
    static constexpr uint32_t kFormatPVRTC4 = 25;

    struct Header {
        uint32_t headerLength = 0; // the image data begins here
        uint32_t height = 0;
        uint32_t width = 0;
        uint32_t mipmapCount = 0; // levels after the first
        uint32_t pixelFormat = 0; // the flags word's low byte
    };

    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        size_t offset = 0; // from the start of the file
        size_t size = 0;
    };

    // The little-endian 32-bit word at bytes; the texture data is made of
    // them too.
    static uint32_t readWord(const uint8_t* bytes);

    // None when the file is too short to hold the header words.
    static std::optional<Header> readHeader(const uint8_t* bytes, size_t size);

    // 4 or 2 for the PVRTC formats, 0 for any other.
    static int bitsPerPixel(uint32_t pixelFormat);

    // Bytes of one level: blocks across (width / 4 at 4 bits, width / 8 at 2)
    // and down (height / 4), at least 2 each, 8 bytes a block.
    static uint64_t levelSize(uint32_t width, uint32_t height, int bitsPerPixel);

    // The place of every level (mipmap count + 1 of them, halving the size
    // each time, never below 1). None when the format is not PVRTC or a
    // level does not lie wholly inside the file.
    static std::optional<std::vector<Level>> levels(const Header& header, size_t fileSize);
};
