#pragma once

#include "platform/net/WebSocketError.h"
#include "platform/net/WebSocketRequest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class WebSocketClientDelegate;
class WebSocketConnection;

// One RFC 6455 connection, seen from the main thread. The handshake, the
// framing and the I/O run on the WebSocket network thread; every report is
// handed to the main run loop and reaches the delegate only while this
// client still exists and has not ended. Main thread only.
class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
public:
    enum class State { Idle, Connecting, Open, Closing, Ended };

    // RFC 6455's code for a connection that ended without a close
    // handshake; it never travels in a frame.
    static constexpr int kCloseAbnormal = 1006;

    static std::shared_ptr<WebSocketClient> create(WebSocketRequest request);
    // Reports stop. A connection still running is closed normally when it
    // was open, else dropped; the network thread finishes that on its own.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    const WebSocketRequest& request() const { return request_; }
    State state() const { return state_; }

    // Not held.
    void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate) { delegate_ = std::move(delegate); }

    // Starts the connection; nothing is reported before this returns.
    // Only from Idle.
    void open();
    // Starts a normal close (code 1000) after what was sent before it. While
    // connecting, the attempt is dropped instead and the end is reported as
    // an unclean close (1006); a late handshake never makes it open.
    void close();
    // Each one message, queued behind the ones before; only while open.
    void sendText(std::string text);
    void sendBytes(const uint8_t* bytes, size_t length);

private:
    friend class WebSocketConnection;

    explicit WebSocketClient(WebSocketRequest request);

    // Deliveries, on the main run loop.
    void deliverOpen();
    void deliverText(const std::string& text);
    void deliverBytes(const std::string& bytes);
    void deliverClose(int code, const std::optional<std::string>& reason, bool wasClean);
    void deliverFailure(const WebSocketError& error);
    // Ends the client: no report follows; the connection is let go.
    bool end();

    WebSocketRequest request_;
    std::weak_ptr<WebSocketClientDelegate> delegate_;
    State state_ = State::Idle;
    // Messages are delivered only to a client that reported did open.
    bool opened_ = false;
    std::shared_ptr<WebSocketConnection> connection_;
};

} // namespace platform
