#include "platform/net/WebSocketNetwork.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <openssl/ssl.h>

namespace platform {

WebSocketNetwork& WebSocketNetwork::shared()
{
    // Reports go to the main run loop, so it must outlive this thread:
    // asking for it first makes it go after this at exit.
    RunLoop::main();
    static WebSocketNetwork network;
    return network;
}

WebSocketNetwork::WebSocketNetwork()
    : context_(std::make_unique<boost::asio::io_context>(1)), tls_(boost::asio::ssl::context::tls_client)
{
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
    boost::system::error_code error;
    tls_.set_default_verify_paths(error);
    if (error)
        Log::line("WebSocket Error: the system's trusted certificates could not be loaded: " + error.message());
    tls_.set_verify_mode(boost::asio::ssl::verify_peer);
    thread_ = std::thread([this] {
        auto work = boost::asio::make_work_guard(*context_);
        // A handler that threw leaves the context able to run on.
        while (!guardedCall("The WebSocket network thread", [this] { context_->run(); })) {
        }
    });
}

WebSocketNetwork::~WebSocketNetwork()
{
    context_->stop();
    if (thread_.joinable())
        thread_.join();
    // Connections still waiting for I/O go with their handlers here.
    context_.reset();
}

bool WebSocketNetwork::addTrustedCertificate(std::string_view pem)
{
    boost::system::error_code error;
    tls_.add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), error);
    return !error;
}

} // namespace platform
