#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The head of a response. Header fields are kept the way a dictionary keyed
// case-insensitively sees them: one entry per name, in the order the names
// first came, repeated fields joined with ", ".
struct UrlResponse {
    static constexpr int64_t kUnknownLength = -1;

    std::string url;   // after redirects
    bool isHttp = false;
    long statusCode = 0;
    std::string reasonPhrase;
    std::vector<std::pair<std::string, std::string>> headers;
    // The byte count the body will have; kUnknownLength when the response
    // does not tell (chunked, compressed, closed by the server).
    int64_t expectedContentLength = kUnknownLength;
    std::string mimeType;
    // The charset parameter of Content-Type, none when absent.
    std::optional<std::string> textEncodingName;

    // Case-insensitive; none when the field is absent.
    std::optional<std::string> headerValue(std::string_view name) const
    {
        for (const auto& [key, value] : headers) {
            if (equalsIgnoringCase(key, name))
                return value;
        }
        return std::nullopt;
    }

    static bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i];
            char y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = static_cast<char>(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    }
};

} // namespace platform
