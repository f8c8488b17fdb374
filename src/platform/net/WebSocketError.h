#pragma once

#include <string>

namespace platform {

// Why a WebSocket connection failed, with a text for log lines (never any
// user information of the URL).
struct WebSocketError {
    enum class Code {
        // Name resolution, TCP connect or the connection dropped.
        Network,
        TimedOut,
        // TLS handshake failed: an untrusted peer or a host-name mismatch.
        Tls,
        // The server did not answer as a WebSocket server.
        HandshakeRejected,
        // A frame or message the protocol does not allow, or too large.
        Protocol,
    };

    Code code = Code::Network;
    std::string description;
};

} // namespace platform
