#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string_view>
#include <thread>

namespace platform {

// The one thread on which every WebSocket connection does its I/O, and the
// TLS settings they share: TLS 1.2 or later, peers verified against the
// system's trusted certificates. Made at first use; at exit it stops and
// joins its thread before the main run loop goes.
class WebSocketNetwork {
public:
    static WebSocketNetwork& shared();
    ~WebSocketNetwork();
    WebSocketNetwork(const WebSocketNetwork&) = delete;
    WebSocketNetwork& operator=(const WebSocketNetwork&) = delete;

    boost::asio::io_context& context() { return *context_; }
    boost::asio::ssl::context& tlsContext() { return tls_; }

    // Trusts one more certificate (PEM) for the connections made after
    // this (tests: a certificate made for a local server). False when the
    // text holds no certificate.
    bool addTrustedCertificate(std::string_view pem);

private:
    WebSocketNetwork();

    std::unique_ptr<boost::asio::io_context> context_;
    boost::asio::ssl::context tls_;
    std::thread thread_;
};

} // namespace platform
