#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes bytes in a named character set (IANA names as HTTP declares them:
// "UTF-8", "ISO-8859-1", "windows-1252", "US-ASCII" ...) to UTF-16.
class TextDecoder {
public:
    static bool isKnownEncoding(std::string_view name);
    // None when the encoding is unknown or any byte sequence is not valid in
    // it: no replacement characters are made up.
    static std::optional<std::u16string> decode(const uint8_t* bytes, size_t length, std::string_view encoding);
};

} // namespace platform
