/*
 * Loads a whole file of up to kMaxBytes through platform::FileReader and accepts it only when it
 * is valid UTF-8. problem repeats the same read and returns the reason instead of logging it.
 */
#include "host/QZTextFile.h"

#include "platform/system/FileReader.h"

#include <cstdint>

std::optional<std::string> QZTextFile::readUTF8(const std::string& path)
{
    std::string bytes;
    const platform::FileReader::Result read = platform::FileReader::read(path, kMaxBytes, bytes);
    if (!read.ok()) {
        platform::FileReader::logFault(path, read);
        return std::nullopt;
    }
    // Invalid UTF-8 gives none with no log line here.
    if (!isValidUTF8(bytes))
        return std::nullopt;
    return bytes;
}

std::string QZTextFile::problem(const std::string& path)
{
    std::string bytes;
    const platform::FileReader::Result read = platform::FileReader::read(path, kMaxBytes, bytes);
    // The reader's own reason text is passed through unchanged.
    if (!read.ok())
        return read.reason;
    if (!isValidUTF8(bytes))
        return "it is not UTF-8 text";
    return {};
}

bool QZTextFile::isValidUTF8(std::string_view bytes)
{
    // Strict decoding: overlong forms, surrogates and values above U+10FFFF are all rejected.
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        size_t length;
        uint32_t codePoint;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            // A continuation byte in lead position fails here, as does any byte from F8 to FF.
            return false;
        }
        // A lead byte without enough bytes after it fails before any continuation byte is read.
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The smallest code point for each length, so overlong forms fail: C0 80 decodes to 0,
        // below 0x80 for two bytes.
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000; both are rejected.
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
