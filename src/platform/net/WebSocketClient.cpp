/*
 * Keeps the main-thread side of a WebSocket. open(), close() and the send methods act only in the
 * right State and pass work to the connection, and the connection posts the deliver methods back
 * to the main run loop. Messages reach the delegate only once deliverOpen() ran. end() moves to
 * Ended and drops the connection, so whichever of deliverClose() and deliverFailure() calls it
 * first is the only end reported.
 */
#include "platform/net/WebSocketClient.h"

#include "platform/net/WebSocketClientDelegate.h"
#include "platform/net/WebSocketConnection.h"

#include <utility>

namespace platform {

std::shared_ptr<WebSocketClient> WebSocketClient::create(WebSocketRequest request)
{
    // make_shared cannot reach the private constructor; the client must have a shared owner before
    // open(), which passes weak_from_this().
    return std::shared_ptr<WebSocketClient>(new WebSocketClient(std::move(request)));
}

WebSocketClient::WebSocketClient(WebSocketRequest request) : request_(std::move(request)) {}

WebSocketClient::~WebSocketClient()
{
    // The connection keeps running after this client goes; abandon() has it close or drop without
    // reporting.
    if (connection_)
        connection_->abandon();
}

void WebSocketClient::open()
{
    // A client opens once; after its end it stays Ended.
    if (state_ != State::Idle)
        return;
    state_ = State::Connecting;
    connection_ = WebSocketConnection::start(request_, weak_from_this());
}

void WebSocketClient::close()
{
    if (state_ != State::Connecting && state_ != State::Open)
        return;
    state_ = State::Closing;
    connection_->close();
}

void WebSocketClient::sendText(std::string text)
{
    if (state_ != State::Open)
        return;
    connection_->send(WebSocketConnection::MessageKind::Text, std::move(text));
}

void WebSocketClient::sendBytes(const uint8_t* bytes, size_t length)
{
    if (state_ != State::Open)
        return;
    // The bytes are copied into the message, so the caller's buffer may go once this returns.
    connection_->send(WebSocketConnection::MessageKind::Binary, std::string(reinterpret_cast<const char*>(bytes), length));
}

bool WebSocketClient::end()
{
    // Idle has no connection, and Ended was already reported: false tells the caller not to report
    // again.
    if (state_ == State::Idle || state_ == State::Ended)
        return false;
    state_ = State::Ended;
    connection_.reset();
    return true;
}

void WebSocketClient::deliverOpen()
{
    // A close asked for while connecting wins over a handshake that
    // finished meanwhile.
    if (state_ != State::Connecting)
        return;
    state_ = State::Open;
    // opened_ stays true through Closing, so messages that arrive after close() still reach the
    // delegate until the end.
    opened_ = true;
    if (auto delegate = delegate_.lock())
        delegate->webSocketDidOpen(*this);
}

void WebSocketClient::deliverText(const std::string& text)
{
    if (!opened_ || state_ == State::Ended)
        return;
    if (auto delegate = delegate_.lock())
        delegate->webSocketDidReceiveText(*this, text);
}

void WebSocketClient::deliverBytes(const std::string& bytes)
{
    if (!opened_ || state_ == State::Ended)
        return;
    if (auto delegate = delegate_.lock())
        delegate->webSocketDidReceiveBytes(*this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void WebSocketClient::deliverClose(int code, const std::optional<std::string>& reason, bool wasClean)
{
    if (!end())
        return;
    if (auto delegate = delegate_.lock())
        delegate->webSocketDidClose(*this, code, reason, wasClean);
}

void WebSocketClient::deliverFailure(const WebSocketError& error)
{
    // A close asked for while connecting ends the attempt as an unclean
    // close, whether the network thread saw the close first or a failure of
    // the connecting that the close cut short.
    if (state_ == State::Closing && !opened_) {
        // The end is code 1006 with no reason, the same as a close asked for while connecting.
        deliverClose(kCloseAbnormal, std::nullopt, false);
        return;
    }
    // A failure after an end already reported is dropped.
    if (!end())
        return;
    if (auto delegate = delegate_.lock())
        delegate->webSocketDidFail(*this, error);
}

} // namespace platform
