#pragma once

#include <optional>
#include <string>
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
};

} // namespace platform
