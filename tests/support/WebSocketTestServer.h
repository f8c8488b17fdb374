#pragma once

// A WebSocket server on 127.0.0.1 (any free port) for network tests, on a
// thread of its own, plain or TLS. It echoes every message, and obeys text
// commands:
//   "!close <code> [reason]"  closes with that code (and reason)
//   "!close-fin <code> [reason]"    sends that close frame and ends TCP
//                                   normally at once, without waiting for
//                                   the client's close frame
//   "!close-reset <code> [reason]"  sends that close frame and resets TCP
//   "!binary <n>"             sends n bytes 0, 1, 2, ...
//   "!ping"                   sends a ping "p"
//   "!flood"                  sends text messages until the connection ends
//   "!drop"                   drops the TCP connection
// In Silent mode it accepts TCP connections and never answers.
// Whatever changes its records wakes the main run loop, so tests can wait
// for them with RunLoop::runUntil.
//
// The networking library behind it is heavy to compile, so it lives in one
// source file and this header names none of it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wstest {

struct TestCertificate;

// Runs the main run loop until the predicate holds, for state that other
// threads change without waking it: the predicate is asked every few
// milliseconds. False when it still fails after 20 seconds.
bool waitOnOtherThreads(const std::function<bool()>& done);

class WebSocketTestServer {
public:
    enum class Mode { WebSocket, Silent };

    explicit WebSocketTestServer(Mode mode = Mode::WebSocket, const TestCertificate* certificate = nullptr);
    ~WebSocketTestServer();

    WebSocketTestServer(const WebSocketTestServer&) = delete;
    WebSocketTestServer& operator=(const WebSocketTestServer&) = delete;

    int port() const;

    std::string url(const std::string& scheme = "ws", const std::string& host = "127.0.0.1", const std::string& path = "/") const;

    // In order: "text:<text>", "binary:<hex>", "pong:<payload>" and, when
    // the client closed, "closed:<code>:<reason>".
    std::vector<std::string> received() const;
    bool hasReceived(const std::string& record) const;
    size_t acceptedCount() const;
    // Sessions whose connection has not ended yet.
    size_t liveSessions() const;
    size_t floodSent() const;
    // The last handshake's request target and Host header, and the SNI name.
    std::string lastTarget() const;
    std::string lastHost() const;
    std::string lastServerName() const;

    class Server;

private:
    std::unique_ptr<Server> server_;
};

} // namespace wstest
