#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// "data:[<media type>][;base64],<data>" URIs: the bytes they carry. Base64
// data may hold white space; other data is percent-decoded.
class DataUri {
public:
    static bool isDataUri(std::string_view text);
    // None when the text is not a well-formed data URI.
    static std::optional<std::vector<uint8_t>> decode(std::string_view uri);
};

} // namespace platform
