#pragma once

#include "platform/net/WebSocketError.h"
#include "platform/net/WebSocketRequest.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class WebSocketClient;

// The network-thread side of one WebSocket client: resolve, connect, TLS,
// the opening handshake under one time-out, then a read loop and a write
// queue with one write outstanding. Its pending I/O holds it, so the client
// may let go of it at any time; it reports to the client through the main
// run loop and never touches the client itself.
class WebSocketConnection {
public:
    enum class MessageKind { Text, Binary };

    // The largest message taken from a peer; a larger one fails the
    // connection.
    static constexpr size_t kMaxMessageBytes = size_t(64) << 20;
    // How long a close handshake may take once the connection was open.
    static constexpr double kCloseTimeoutSeconds = 10.0;

    static std::shared_ptr<WebSocketConnection> start(const WebSocketRequest& request,
                                                      std::weak_ptr<WebSocketClient> client);
    virtual ~WebSocketConnection();

    // Thread-safe: each hands its work to the network thread.
    virtual void send(MessageKind kind, std::string payload) = 0;
    virtual void close() = 0;
    // The client went: report nothing more; close an open connection
    // normally, drop one that is still connecting.
    virtual void abandon() = 0;

    // Connections not yet freed (tests: a dropped client's connection ends
    // on its own).
    static size_t liveCount();

protected:
    WebSocketConnection();

    // Reports, from the network thread to the client on the main run loop.
    static void reportOpen(const std::weak_ptr<WebSocketClient>& client);
    static void reportMessage(const std::weak_ptr<WebSocketClient>& client, MessageKind kind, std::string payload);
    static void reportClose(const std::weak_ptr<WebSocketClient>& client, int code, std::optional<std::string> reason,
                            bool wasClean);
    static void reportFailure(const std::weak_ptr<WebSocketClient>& client, WebSocketError error);
};

} // namespace platform
