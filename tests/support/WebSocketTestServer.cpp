/*
 * Runs a WebSocket server, plain or TLS, on a Boost.Asio io_context driven by one background
 * thread, and reports what it saw to tests on the main thread. Each accepted socket becomes a
 * Session that does the optional TLS handshake, reads the HTTP upgrade, accepts the WebSocket and
 * then reads message after message. Text starting with a known command queues a special reply, and
 * anything else is echoed. Replies leave through one queue written a frame at a time. Every
 * observation goes through update, which changes the shared records under a mutex and wakes the
 * main run loop, and the getters copy them under that mutex.
 */
#include "support/WebSocketTestServer.h"

#include "platform/net/TestCertificate.h"
#include "platform/runloop/RunLoop.h"

#include <boost/algorithm/hex.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <iterator>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace wstest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

// Runs the main run loop in slices of 0.01 s, at most 2000 of them (about 20 s), and returns true
// as soon as a slice reports done; after the last slice, done alone decides.
bool waitOnOtherThreads(const std::function<bool()>& done)
{
    for (int slice = 0; slice < 2000; ++slice) {
        if (platform::RunLoop::main().runUntil(done, 0.01))
            return true;
    }
    return done();
}

class WebSocketTestServer::Server {
public:
    Server(WebSocketTestServer::Mode mode, const TestCertificate* certificate)
        : context_(std::make_unique<net::io_context>()), mode_(mode), tls_(net::ssl::context::tls_server)
    {
        // Port 0 lets the system pick a free port, which is read back into port_ before the thread
        // starts.
        acceptor_.emplace(*context_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        if (certificate) {
            secure_ = true;
            tls_.use_certificate_chain(net::buffer(certificate->certificatePem));
            tls_.use_private_key(net::buffer(certificate->keyPem), net::ssl::context::pem);
        }
        port_ = acceptor_->local_endpoint().port();
        // The first accept is queued before run(), so the io_context has work and run does not
        // return at once.
        accept();
        thread_ = std::thread([this] { context_->run(); });
    }

    ~Server()
    {
        // stop makes run return so join can finish; handlers still queued are not called.
        context_->stop();
        thread_.join();
        // The sessions that pending handlers hold go with the I/O context,
        // while the records they update still exist.
        acceptor_.reset();
        // The silent sockets and the acceptor belong to context_, so they are destroyed before it.
        silent_.clear();
        context_.reset();
    }

    int port() const { return port_; }

    // The reader sees every record under the mutex and returns a copy, so callers never hold
    // references into data the I/O thread changes.
    template <typename Read>
    auto read(Read reader) const
    {
        std::lock_guard lock(mutex_);
        return reader(*this);
    }

private:
    // Secure inserts an SSL layer between the WebSocket and TCP layers. A session lives only as
    // long as a pending handler holds a shared_ptr to it, taken with shared_from_this.
    template <bool Secure>
    class Session : public std::enable_shared_from_this<Session<Secure>> {
    public:
        using Stream = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                          websocket::stream<beast::tcp_stream>>;

        // Extra passes the SSL context through for the secure stream. The live-session count rises
        // here and falls in the destructor, so it counts sessions whose handlers have not all
        // finished.
        template <typename... Extra>
        Session(Server& server, tcp::socket socket, Extra&... extra)
            : server_(server), stream_(std::move(socket), extra...)
        {
            server_.update([](Server& s) { ++s.liveSessions_; });
        }

        ~Session()
        {
            server_.update([](Server& s) { --s.liveSessions_; });
        }

        void start()
        {
            auto self = this->shared_from_this();
            if constexpr (Secure) {
                stream_.next_layer().async_handshake(net::ssl::stream_base::server, [self](const error_code& error) {
                    if (error)
                        return;
                    // This is the SNI name the client sent, or empty when it sent none; a failed
                    // handshake drops the session without recording anything.
                    const char* name = SSL_get_servername(self->stream_.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
                    self->server_.update([&](Server& s) { s.lastServerName_ = name ? name : ""; });
                    self->readRequest();
                });
            } else {
                readRequest();
            }
        }

    private:
        struct Outgoing {
            // CloseThenFin and CloseThenReset write a close frame of their
            // own and end TCP at once, without waiting for the client's.
            enum class Kind { Text, Binary, Ping, Close, CloseThenFin, CloseThenReset } kind;
            std::string payload;
            std::optional<websocket::close_reason> reason;
        };

        void readRequest()
        {
            auto self = this->shared_from_this();
            // The upgrade request is read separately so its target and Host field can be recorded
            // before async_accept answers it.
            http::async_read(stream_.next_layer(), buffer_, request_, [self](const error_code& error, size_t) {
                if (error)
                    return;
                self->server_.update([&](Server& s) {
                    s.lastTarget_ = std::string(self->request_.target());
                    s.lastHost_ = std::string(self->request_[http::field::host]);
                });
                // The stream owns this callback, so it holds only a weak pointer, since a strong
                // one would keep the session alive through its own stream. Only pongs are
                // recorded, as pong:<payload>.
                self->stream_.control_callback([weak = std::weak_ptr<Session>(self)](websocket::frame_type kind, beast::string_view payload) {
                    auto strong = weak.lock();
                    if (strong && kind == websocket::frame_type::pong)
                        strong->server_.record("pong:" + std::string(payload));
                });
                self->stream_.async_accept(self->request_, [self](const error_code& acceptError) {
                    if (!acceptError)
                        self->read();
                });
            });
        }

        void read()
        {
            auto self = this->shared_from_this();
            stream_.async_read(buffer_, [self](const error_code& error, size_t) {
                if (error) {
                    // Any read error stops further writes; only a close frame from the client is
                    // recorded, e.g. closed:1000:bye.
                    self->ended_ = true;
                    if (error == websocket::error::closed) {
                        const auto& reason = self->stream_.reason();
                        self->server_.record("closed:" + std::to_string(reason.code) + ":" + std::string(reason.reason.data(), reason.reason.size()));
                    }
                    return;
                }
                std::string payload = beast::buffers_to_string(self->buffer_.data());
                self->buffer_.consume(self->buffer_.size());
                if (self->stream_.got_text()) {
                    self->server_.record("text:" + payload);
                    self->obey(payload);
                } else {
                    // Binary payloads are recorded as lowercase hex, e.g. bytes 01 FF give
                    // binary:01ff, and echoed unchanged.
                    self->server_.record("binary:" + hex(payload));
                    self->queue({Outgoing::Kind::Binary, payload, std::nullopt});
                }
                self->read();
            });
        }

        // Parses "<code> <reason>", e.g. "4000 going away" gives 4000 and "going away"; with no
        // space the whole text is the code and the reason stays empty.
        static websocket::close_reason closeReason(const std::string& rest)
        {
            const size_t space = rest.find(' ');
            websocket::close_reason reason(static_cast<uint16_t>(std::stoi(rest.substr(0, space))));
            if (space != std::string::npos)
                reason.reason = rest.substr(space + 1);
            return reason;
        }

        void obey(const std::string& text)
        {
            // rfind at 0 tests for a prefix, and each prefix ends in a space, so "!close-fin 1000"
            // does not match "!close ".
            if (text.rfind("!close ", 0) == 0) {
                queue({Outgoing::Kind::Close, {}, closeReason(text.substr(7))});
            } else if (text.rfind("!close-fin ", 0) == 0) {
                queue({Outgoing::Kind::CloseThenFin, {}, closeReason(text.substr(11))});
            } else if (text.rfind("!close-reset ", 0) == 0) {
                queue({Outgoing::Kind::CloseThenReset, {}, closeReason(text.substr(13))});
            } else if (text.rfind("!binary ", 0) == 0) {
                std::string bytes;
                // The reply counts up from 0, e.g. "!binary 3" gives bytes 00 01 02; past 255 the
                // values wrap.
                const int count = std::stoi(text.substr(8));
                for (int i = 0; i < count; ++i)
                    bytes.push_back(static_cast<char>(i));
                queue({Outgoing::Kind::Binary, bytes, std::nullopt});
            } else if (text == "!ping") {
                queue({Outgoing::Kind::Ping, "p", std::nullopt});
            } else if (text == "!flood") {
                // Flooding makes pump queue another 512-byte text frame whenever the queue
                // empties, until the stream closes or a write fails.
                flooding_ = true;
                pump();
            } else if (text == "!drop") {
                error_code ignored;
                // Closing the socket under pending operations makes them fail, which sets ended_
                // and stops writing.
                beast::get_lowest_layer(stream_).socket().close(ignored);
            } else {
                queue({Outgoing::Kind::Text, text, std::nullopt});
            }
        }

        void queue(Outgoing outgoing)
        {
            queue_.push_back(std::move(outgoing));
            pump();
        }

        void pump()
        {
            // writing_ means a write is in flight whose handler will call pump again; ended_ means
            // the stream can take no more frames.
            if (writing_ || ended_)
                return;
            // A flood ends once the client's close frame came in.
            if (queue_.empty() && flooding_ && stream_.is_open()) {
                server_.update([](Server& s) { ++s.floodSent_; });
                // A flood frame is queued only when nothing else waits, so echoes and command
                // replies still go out between flood frames.
                queue_.push_back({Outgoing::Kind::Text, std::string(512, 'f'), std::nullopt});
            }
            if (queue_.empty())
                return;
            writing_ = true;
            auto self = this->shared_from_this();
            // Fits both completion signatures: data writes pass a size, while ping and close pass
            // only the error. The finished frame is popped only here, after its write completed.
            auto done = [self](const error_code& error, size_t = 0) {
                self->writing_ = false;
                if (error) {
                    self->ended_ = true;
                    return;
                }
                self->queue_.pop_front();
                self->pump();
            };
            Outgoing& next = queue_.front();
            switch (next.kind) {
            case Outgoing::Kind::Text:
            case Outgoing::Kind::Binary:
                stream_.text(next.kind == Outgoing::Kind::Text);
                stream_.async_write(net::buffer(next.payload), done);
                break;
            case Outgoing::Kind::Ping:
                stream_.async_ping(websocket::ping_data(next.payload.c_str()), [done](const error_code& error) { done(error); });
                break;
            case Outgoing::Kind::Close:
                // Beast's close sends the frame and waits for the client's close before done runs.
                stream_.async_close(*next.reason, [done](const error_code& error) { done(error); });
                break;
            case Outgoing::Kind::CloseThenFin:
            case Outgoing::Kind::CloseThenReset:
                // The entry is never popped: its handler sets ended_, so pump sends nothing more
                // after it.
                writeCloseAndEnd(next.kind == Outgoing::Kind::CloseThenReset, *next.reason);
                break;
            }
        }

        // A server frame is unmasked: opcode, length, code, reason.
        void writeCloseAndEnd(bool reset, const websocket::close_reason& reason)
        {
            // E.g. code 1000 with reason "bye" gives 88 05 03 E8 and then the three bytes; 0x88 is
            // a final close frame. It goes to the layer below the WebSocket stream, so Beast
            // neither frames it nor waits for the client's reply.
            auto frame = std::make_shared<std::string>();
            frame->push_back(static_cast<char>(0x88));
            frame->push_back(static_cast<char>(2 + reason.reason.size()));
            frame->push_back(static_cast<char>(reason.code >> 8));
            frame->push_back(static_cast<char>(reason.code & 0xFF));
            frame->append(reason.reason.data(), reason.reason.size());
            auto self = this->shared_from_this();
            net::async_write(stream_.next_layer(), net::buffer(*frame), [self, frame, reset](const error_code&, size_t) {
                self->ended_ = true;
                auto& socket = beast::get_lowest_layer(self->stream_).socket();
                error_code ignored;
                // A zero linger makes close send a TCP reset; otherwise shutdown sends FIN before
                // the close.
                if (reset)
                    socket.set_option(net::socket_base::linger(true, 0), ignored);
                else
                    socket.shutdown(tcp::socket::shutdown_send, ignored);
                socket.close(ignored);
            });
        }

        static std::string hex(const std::string& bytes)
        {
            std::string out;
            boost::algorithm::hex_lower(bytes.begin(), bytes.end(), std::back_inserter(out));
            return out;
        }

        Server& server_;
        Stream stream_;
        beast::flat_buffer buffer_;
        http::request<http::string_body> request_;
        std::deque<Outgoing> queue_;
        bool writing_ = false;
        bool flooding_ = false;
        bool ended_ = false;
    };

    void accept()
    {
        // Each accepted socket is counted, then accept is re-armed; an error, as when the acceptor
        // is closed, ends the chain.
        acceptor_->async_accept([this](const error_code& error, tcp::socket socket) {
            if (error)
                return;
            update([](Server& s) { ++s.accepted_; });
            // Silent mode holds sockets open without reading or writing, so clients see a
            // connection whose upgrade is never answered.
            if (mode_ == Mode::Silent)
                silent_.push_back(std::move(socket));
            else if (secure_)
                std::make_shared<Session<true>>(*this, std::move(socket), tls_)->start();
            else
                std::make_shared<Session<false>>(*this, std::move(socket))->start();
            accept();
        });
    }

    template <typename Change>
    void update(Change change)
    {
        {
            std::lock_guard lock(mutex_);
            change(*this);
        }
        // Wakes the main run loop after every change so a test waiting there re-checks its
        // condition.
        platform::RunLoop::main().wakeUp();
    }

    void record(std::string entry)
    {
        update([&](Server& s) { s.received_.push_back(std::move(entry)); });
    }

    std::unique_ptr<net::io_context> context_;
    Mode mode_;
    bool secure_ = false;
    net::ssl::context tls_;
    std::optional<tcp::acceptor> acceptor_;
    std::vector<tcp::socket> silent_;
    int port_ = 0;
    std::thread thread_;

    // The mutex guards the records below, which the I/O thread writes and the getters read.
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    size_t accepted_ = 0;
    size_t liveSessions_ = 0;
    size_t floodSent_ = 0;
    std::string lastTarget_;
    std::string lastHost_;
    std::string lastServerName_;
    friend class WebSocketTestServer;
};

WebSocketTestServer::WebSocketTestServer(Mode mode, const TestCertificate* certificate)
    : server_(std::make_unique<Server>(mode, certificate))
{
}

WebSocketTestServer::~WebSocketTestServer() = default;

int WebSocketTestServer::port() const
{
    return server_->port();
}

std::string WebSocketTestServer::url(const std::string& scheme, const std::string& host, const std::string& path) const
{
    return scheme + "://" + host + ":" + std::to_string(port()) + path;
}

std::vector<std::string> WebSocketTestServer::received() const
{
    return server_->read([](const Server& s) { return s.received_; });
}

bool WebSocketTestServer::hasReceived(const std::string& record) const
{
    return server_->read([&](const Server& s) {
        for (const auto& entry : s.received_) {
            if (entry == record)
                return true;
        }
        return false;
    });
}

size_t WebSocketTestServer::acceptedCount() const
{
    return server_->read([](const Server& s) { return s.accepted_; });
}

size_t WebSocketTestServer::liveSessions() const
{
    return server_->read([](const Server& s) { return s.liveSessions_; });
}

size_t WebSocketTestServer::floodSent() const
{
    return server_->read([](const Server& s) { return s.floodSent_; });
}

std::string WebSocketTestServer::lastTarget() const
{
    return server_->read([](const Server& s) { return s.lastTarget_; });
}

std::string WebSocketTestServer::lastHost() const
{
    return server_->read([](const Server& s) { return s.lastHost_; });
}

std::string WebSocketTestServer::lastServerName() const
{
    return server_->read([](const Server& s) { return s.lastServerName_; });
}

} // namespace wstest
