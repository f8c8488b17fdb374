#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// What to load: an "http:", "https:" or "file:" URL with its method, header
// fields (sent in this order) and body.
struct UrlRequest {
    std::string url;
    // Sent as written, case included.
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    // None: no body at all; an empty string: a body of 0 bytes.
    std::optional<std::string> body;
    // The whole transfer's limit in seconds; 0 (or less) leaves the
    // session's defaults (kDefaultTimeoutSeconds to connect and as the
    // longest silence).
    double timeoutSeconds = 0;

    static constexpr double kDefaultTimeoutSeconds = 60;

    // A method and a header name are HTTP tokens; a header value holds no
    // CR, LF or NUL. Anything else would let its writer add header fields,
    // or a second request, of its own.
    static bool isToken(std::string_view text);
    static bool isSafeHeaderValue(std::string_view value);
};

} // namespace platform
