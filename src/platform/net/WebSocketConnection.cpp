#include "platform/net/WebSocketConnection.h"

#include "platform/net/WebSocketClient.h"
#include "platform/net/WebSocketNetwork.h"
#include "platform/runloop/RunLoop.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <type_traits>
#include <utility>

namespace platform {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using boost::system::error_code;

std::atomic<size_t> gLiveConnections{0};

// A close code of RFC 6455 that never travels in a frame: the peer's close
// frame had no code.
constexpr int kCloseNoStatus = 1005;

std::chrono::steady_clock::duration seconds(double value)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

// The connection went away without a close handshake: an unclean close
// rather than a failure, once it was open.
bool isDrop(const error_code& error)
{
    return error == net::error::eof || error == net::error::connection_reset || error == net::error::broken_pipe ||
           error == net::error::connection_aborted || error == net::ssl::error::stream_truncated ||
           error == beast::error::timeout;
}

bool isTlsError(const error_code& error)
{
    return error.category() == net::error::get_ssl_category() || error == net::ssl::error::stream_truncated;
}

template <bool Secure>
class Session final : public WebSocketConnection, public std::enable_shared_from_this<Session<Secure>> {
public:
    using Stream = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

    template <typename... StreamArguments>
    Session(const WebSocketRequest& request, std::weak_ptr<WebSocketClient> client, net::io_context& context,
            StreamArguments&... streamArguments)
        : request_(request), client_(std::move(client)), executor_(context.get_executor()), resolver_(context),
          stream_(context, streamArguments...), deadline_(context)
    {
    }

    void begin()
    {
        net::post(executor_, [self = this->shared_from_this()] { self->resolve(); });
    }

    void send(MessageKind kind, std::string payload) override
    {
        net::post(executor_, [self = this->shared_from_this(), kind, payload = std::move(payload)]() mutable {
            self->enqueue(kind, std::move(payload));
        });
    }

    void close() override
    {
        net::post(executor_, [self = this->shared_from_this()] { self->startClose(); });
    }

    void abandon() override
    {
        net::post(executor_, [self = this->shared_from_this()] {
            self->abandoned_ = true;
            self->startClose();
        });
    }

private:
    enum class Phase { Connecting, Open, Closing, Finished };

    struct Outgoing {
        MessageKind kind;
        std::string payload;
        bool isClose = false;
    };

    // ---- Connecting ----------------------------------------------------

    void resolve()
    {
        deadline_.expires_after(seconds(request_.timeoutSeconds));
        deadline_.async_wait([self = this->shared_from_this()](const error_code& error) {
            if (!error)
                self->connectTimedOut();
        });
        resolver_.async_resolve(request_.host, std::to_string(request_.port),
                                [self = this->shared_from_this()](const error_code& error, tcp::resolver::results_type results) {
                                    self->onResolved(error, results);
                                });
    }

    void onResolved(const error_code& error, const tcp::resolver::results_type& results)
    {
        if (connectStepFailed(error, WebSocketError::Code::Network, "Could not find the host of "))
            return;
        beast::get_lowest_layer(stream_).async_connect(
            results, [self = this->shared_from_this()](const error_code& connectError, const tcp::endpoint&) {
                self->onConnected(connectError);
            });
    }

    void onConnected(const error_code& error)
    {
        if (connectStepFailed(error, WebSocketError::Code::Network, "Could not connect to "))
            return;
        if constexpr (Secure)
            startTls();
        else
            startHandshake();
    }

    // Verifies the peer's chain and that its certificate names the host
    // (a DNS name or an IP address), and names the host for SNI.
    void startTls()
    {
        SSL* ssl = stream_.next_layer().native_handle();
        error_code notAnAddress;
        net::ip::make_address(request_.host, notAnAddress);
        bool ready = false;
        if (notAnAddress) {
            SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            ready = SSL_set_tlsext_host_name(ssl, request_.host.c_str()) == 1 && SSL_set1_host(ssl, request_.host.c_str()) == 1;
        } else {
            ready = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), request_.host.c_str()) == 1;
        }
        if (!ready) {
            fail(WebSocketError::Code::Tls, "Could not set up TLS for " + request_.displayUrl());
            return;
        }
        stream_.next_layer().set_verify_mode(net::ssl::verify_peer);
        stream_.next_layer().async_handshake(net::ssl::stream_base::client, [self = this->shared_from_this()](const error_code& error) {
            self->onTlsDone(error);
        });
    }

    void onTlsDone(const error_code& error)
    {
        if (connectStepFailed(error, WebSocketError::Code::Tls, "Could not make a TLS connection to "))
            return;
        startHandshake();
    }

    void startHandshake()
    {
        // The connect deadline covers the handshake.
        stream_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
        stream_.read_message_max(kMaxMessageBytes);
        // Beast answers pings and close frames itself; the close frame is
        // noted so that its code and reason outlive what the TCP connection
        // does afterwards. The stream owns the callback, so `this` is alive
        // whenever it runs.
        stream_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close)
                closeFrameReceived_ = true;
        });
        stream_.async_handshake(request_.hostHeader(), request_.target, [self = this->shared_from_this()](const error_code& error) {
            self->onHandshakeDone(error);
        });
    }

    void onHandshakeDone(const error_code& error)
    {
        const bool declined = error == websocket::error::upgrade_declined;
        if (connectStepFailed(error, declined ? WebSocketError::Code::HandshakeRejected : WebSocketError::Code::Network,
                              "Could not complete the WebSocket handshake with "))
            return;
        phase_ = Phase::Open;
        deadline_.cancel();
        stream_.set_option(websocket::stream_base::timeout{seconds(kCloseTimeoutSeconds), websocket::stream_base::none(), false});
        if (!abandoned_)
            reportOpen(client_);
        read();
        pump();
    }

    // True when the session must not go on: a step that failed ends it
    // with a failure, and a late step of an ended one does nothing.
    bool connectStepFailed(const error_code& error, WebSocketError::Code code, const char* what)
    {
        if (phase_ != Phase::Connecting)
            return true;
        if (!error)
            return false;
        fail(code, what + request_.displayUrl() + ": " + error.message());
        return true;
    }

    void connectTimedOut()
    {
        if (phase_ != Phase::Connecting)
            return;
        fail(WebSocketError::Code::TimedOut, "Connecting to " + request_.displayUrl() + " timed out");
    }

    // ---- Open ------------------------------------------------------------

    void read()
    {
        stream_.async_read(readBuffer_, [self = this->shared_from_this()](const error_code& error, size_t) { self->onRead(error); });
    }

    void onRead(const error_code& error)
    {
        if (phase_ == Phase::Finished)
            return;
        if (error == websocket::error::closed) {
            finishCleanly();
            return;
        }
        if (error) {
            failOpenConnection(error);
            return;
        }
        const MessageKind kind = stream_.got_text() ? MessageKind::Text : MessageKind::Binary;
        std::string payload = beast::buffers_to_string(readBuffer_.data());
        readBuffer_.consume(readBuffer_.size());
        if (!abandoned_)
            reportMessage(client_, kind, std::move(payload));
        read();
    }

    void enqueue(MessageKind kind, std::string payload)
    {
        if (phase_ != Phase::Open)
            return;
        queue_.push_back({kind, std::move(payload)});
        pump();
    }

    // One write at a time: the stream allows no second one while a write
    // (or the close, which writes a frame) is under way.
    void pump()
    {
        if (writing_ || queue_.empty() || (phase_ != Phase::Open && phase_ != Phase::Closing))
            return;
        writing_ = true;
        Outgoing& next = queue_.front();
        if (next.isClose) {
            stream_.async_close(websocket::close_code::normal,
                                [self = this->shared_from_this()](const error_code& error) { self->onCloseWritten(error); });
            return;
        }
        stream_.text(next.kind == MessageKind::Text);
        stream_.async_write(net::buffer(next.payload),
                            [self = this->shared_from_this()](const error_code& error, size_t) { self->onWritten(error); });
    }

    // Whether the connection goes on after a write: not once it has
    // finished, and not after a failed write, which fails it.
    bool writeDone(const error_code& error)
    {
        writing_ = false;
        if (phase_ == Phase::Finished)
            return false;
        if (error) {
            failOpenConnection(error);
            return false;
        }
        return true;
    }

    void onWritten(const error_code& error)
    {
        if (!writeDone(error))
            return;
        queue_.pop_front();
        pump();
    }

    void onCloseWritten(const error_code& error)
    {
        if (writeDone(error))
            finishCleanly();
    }

    // ---- Closing and the end -------------------------------------------

    void startClose()
    {
        switch (phase_) {
        case Phase::Connecting:
            finish();
            if (!abandoned_)
                reportClose(client_, WebSocketClient::kCloseAbnormal, std::nullopt, false);
            return;
        case Phase::Open:
            // Messages queued before the close go out first.
            phase_ = Phase::Closing;
            queue_.push_back({MessageKind::Text, {}, true});
            pump();
            return;
        case Phase::Closing:
        case Phase::Finished:
            return;
        }
    }

    void finishCleanly() { finishWithReceivedClose(true); }

    // Ends with the code and reason of the peer's close frame (1005 when it
    // had none).
    void finishWithReceivedClose(bool wasClean)
    {
        const websocket::close_reason& received = stream_.reason();
        const int code = received.code == websocket::close_code::none ? kCloseNoStatus : static_cast<int>(received.code);
        std::optional<std::string> reason;
        if (!received.reason.empty())
            reason = std::string(received.reason.data(), received.reason.size());
        finish();
        if (!abandoned_)
            reportClose(client_, code, std::move(reason), wasClean);
    }

    // The close handshake reads the peer's close frame without the control
    // callback when we closed first; a code in the stream's close reason
    // still tells that it came.
    bool receivedCloseFrame() const
    {
        return closeFrameReceived_ || stream_.reason().code != websocket::close_code::none;
    }

    void failOpenConnection(const error_code& error)
    {
        // After both close frames the teardown reads to the end of the
        // peer's stream and then shuts our side down. A peer that closed at
        // once resets the connection when our close frame reaches it, and
        // the shutdown then finds it gone: the handshake and the peer's end
        // were clean all the same.
        if (error == net::error::not_connected && (closeFrameReceived_ || phase_ == Phase::Closing)) {
            finishCleanly();
            return;
        }
        // Once the peer's close frame came, its code and reason are the
        // connection's, whatever ended TCP after it (RFC 6455 7.1.5).
        if (receivedCloseFrame()) {
            finishWithReceivedClose(false);
            return;
        }
        if (isDrop(error)) {
            finish();
            if (!abandoned_)
                reportClose(client_, WebSocketClient::kCloseAbnormal, std::nullopt, false);
            return;
        }
        const WebSocketError::Code code = isTlsError(error) ? WebSocketError::Code::Tls : WebSocketError::Code::Protocol;
        fail(code, "The connection to " + request_.displayUrl() + " failed: " + error.message());
    }

    void fail(WebSocketError::Code code, std::string description)
    {
        finish();
        if (!abandoned_)
            reportFailure(client_, {code, std::move(description)});
    }

    // Stops every timer and pending I/O; their handlers find the session
    // finished, and the last one lets go of it.
    void finish()
    {
        phase_ = Phase::Finished;
        queue_.clear();
        deadline_.cancel();
        resolver_.cancel();
        error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
    }

    const WebSocketRequest request_;
    const std::weak_ptr<WebSocketClient> client_;
    // The one thread's executor; the main thread posts through it while the
    // network thread works on the stream.
    const net::io_context::executor_type executor_;
    tcp::resolver resolver_;
    Stream stream_;
    net::steady_timer deadline_;
    beast::flat_buffer readBuffer_;
    std::deque<Outgoing> queue_;
    Phase phase_ = Phase::Connecting;
    bool writing_ = false;
    bool closeFrameReceived_ = false;
    // The client went: nothing is reported any more.
    bool abandoned_ = false;
};

} // namespace

WebSocketConnection::WebSocketConnection()
{
    ++gLiveConnections;
}

WebSocketConnection::~WebSocketConnection()
{
    --gLiveConnections;
}

size_t WebSocketConnection::liveCount()
{
    return gLiveConnections.load();
}

std::shared_ptr<WebSocketConnection> WebSocketConnection::start(const WebSocketRequest& request,
                                                                std::weak_ptr<WebSocketClient> client)
{
    WebSocketNetwork& network = WebSocketNetwork::shared();
    if (request.secure) {
        auto session = std::make_shared<Session<true>>(request, std::move(client), network.context(), network.tlsContext());
        session->begin();
        return session;
    }
    auto session = std::make_shared<Session<false>>(request, std::move(client), network.context());
    session->begin();
    return session;
}

void WebSocketConnection::reportOpen(const std::weak_ptr<WebSocketClient>& client)
{
    RunLoop::main().invoke([client] {
        if (auto strong = client.lock())
            strong->deliverOpen();
    });
}

void WebSocketConnection::reportMessage(const std::weak_ptr<WebSocketClient>& client, MessageKind kind, std::string payload)
{
    RunLoop::main().invoke([client, kind, payload = std::move(payload)] {
        auto strong = client.lock();
        if (!strong)
            return;
        if (kind == MessageKind::Text)
            strong->deliverText(payload);
        else
            strong->deliverBytes(payload);
    });
}

void WebSocketConnection::reportClose(const std::weak_ptr<WebSocketClient>& client, int code,
                                      std::optional<std::string> reason, bool wasClean)
{
    RunLoop::main().invoke([client, code, reason = std::move(reason), wasClean] {
        if (auto strong = client.lock())
            strong->deliverClose(code, reason, wasClean);
    });
}

void WebSocketConnection::reportFailure(const std::weak_ptr<WebSocketClient>& client, WebSocketError error)
{
    RunLoop::main().invoke([client, error = std::move(error)] {
        if (auto strong = client.lock())
            strong->deliverFailure(error);
    });
}

} // namespace platform
