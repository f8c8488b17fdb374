#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where a WebSocket client connects: made only from a URL that parses and
// whose scheme is ws, wss, http or https (any letter case; http maps to ws
// and https to wss), so a client never sees any other. User information in
// the URL is dropped: it is neither sent nor shown. A URL that holds what no
// address may (a NUL, a space, a control character, a line separator)
// parses as none, with the line every taker of an address gives for it
// (Url::refusesAddress).
struct WebSocketRequest {
    // The connect-and-handshake time-out a request starts with.
    static constexpr double kDefaultTimeoutSeconds = 30.0;

    bool secure = false;
    // As written in the URL, lower case; an IPv6 literal without brackets.
    std::string host;
    uint16_t port = 0;
    // The path and query sent in the handshake ("/" when the URL has none).
    std::string target;
    // Resolve, connect, TLS and the opening handshake must end within this.
    double timeoutSeconds = kDefaultTimeoutSeconds;

    static std::optional<WebSocketRequest> withUrl(std::string_view text);

    // The Host header: the host, bracketed when it is IPv6, with the port
    // when it is not the scheme's default.
    std::string hostHeader() const;
    // "ws://host:port/target" without user information, as a log line
    // shows an address (Url::redactedOnOneLine).
    std::string displayUrl() const;
};

} // namespace platform
