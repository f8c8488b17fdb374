#pragma once

#include "platform/net/WebSocketError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class WebSocketClient;

// Receives a client's reports on the main thread. A client reports did open
// at most once, then messages, and ends with exactly one of did fail and
// did close; nothing follows the end, and nothing reaches a delegate once
// its client is gone. A delegate may close or let go of its client from any
// report.
class WebSocketClientDelegate {
public:
    virtual ~WebSocketClientDelegate() = default;

    virtual void webSocketDidOpen(WebSocketClient& client) = 0;
    virtual void webSocketDidFail(WebSocketClient& client, const WebSocketError& error) = 0;
    virtual void webSocketDidReceiveText(WebSocketClient& client, const std::string& text) = 0;
    virtual void webSocketDidReceiveBytes(WebSocketClient& client, const uint8_t* bytes, size_t length) = 0;
    // The reason is none when the close frame carried none; a close that
    // was never agreed by both sides is not clean (code 1006).
    virtual void webSocketDidClose(WebSocketClient& client, int code, const std::optional<std::string>& reason,
                                   bool wasClean) = 0;
};

} // namespace platform
