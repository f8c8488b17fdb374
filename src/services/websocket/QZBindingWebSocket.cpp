/*
 * Backs the script's WebSocket with a platform client. The constructor's URL becomes a request; if
 * it parses, a client is created with this binding as a weak delegate and opened, and the script
 * object is protected once it exists. Reports count only when they come from the client currently
 * held, so letting go of the client silences it. Failure and close both drop the client, set the
 * state to closed, fire their event and then lift the protection. Sending works only while the
 * socket is open; collection closes the client and unprotects.
 */
#include "services/websocket/QZBindingWebSocket.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/Log.h"
#include "platform/net/WebSocketClient.h"
#include "platform/net/WebSocketRequest.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

// Index = the `binaryType` field.
constexpr const char* kBinaryTypeNames[] = {"blob", "arraybuffer"};

void logError(const std::string& text)
{
    // Every error this binding logs carries the same prefix.
    platform::Log::line("WebSocket Error: " + text);
}

} // namespace

// Starts at the typed-array byte limit; a binary message longer than this is dropped.
size_t QZBindingWebSocket::maxArrayBufferBytes = kQZMaxTypedArrayBytes;

QZBindingWebSocket::~QZBindingWebSocket()
{
    // The client must not report to a freed delegate; letting go of it is
    // enough for that.
    socket.reset();
}

void QZBindingWebSocket::initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    QZBindingEventedBase::initWithContext(context, argc, argv);
    // Both fields are reset on every init, so a socket without a usable URL reads as closed, with
    // "blob" type.
    binaryType = kBinaryTypeBlob;
    readyState = kClosed;
    if (argc < 1)
        return;
    // A value whose string conversion throws is kept as no URL at all.
    url = scriptValueToString(context, argv[0]).value_or("");
    // A URL that does not parse or has another scheme makes a closed
    // socket, without a word but for a NUL, which the request names.
    auto request = platform::WebSocketRequest::withUrl(url);
    // An unusable URL keeps its text in `url` but creates no client and leaves the state closed.
    if (!request)
        return;
    socket = platform::WebSocketClient::create(std::move(*request));
    // This needs the binding to be owned by a shared pointer.
    auto self = std::static_pointer_cast<QZBindingWebSocket>(shared_from_this());
    // A weak delegate keeps the client from holding the binding alive.
    socket->setDelegate(std::weak_ptr<platform::WebSocketClientDelegate>(self));
    socket->open();
    // The state is set after `open()`: an open report delivered during that call would still find
    // the socket closed and be ignored.
    readyState = kConnecting;
}

void QZBindingWebSocket::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    // Only a socket whose init started a connection is protected; a closed one can be collected at
    // once.
    QZBindingEventedBase::createWithJSObject(object, view);
    // A socket that may still report must not be collected meanwhile.
    if (readyState != kClosed)
        protect();
}

void QZBindingWebSocket::prepareGarbageCollection()
{
    // The client goes before the protection, so nothing it reports afterwards counts as current.
    releaseSocket();
    unprotect();
    QZBindingEventedBase::prepareGarbageCollection();
}

// ---- Internal operations --------------------------------------------------

void QZBindingWebSocket::releaseSocket()
{
    if (!socket)
        return;
    // Letting go of the client after the close keeps its later reports
    // from this binding; the close itself goes on without it.
    std::shared_ptr<platform::WebSocketClient> released = std::move(socket);
    // The close goes to the local copy, and since `socket` is already empty, `isCurrent` rejects
    // whatever the client reports back.
    released->close();
}

void QZBindingWebSocket::protect()
{
    // Protecting twice, or before a script object exists, does nothing.
    if (protection || !jsObject)
        return;
    protection = QZProtectedValue(scriptContext(), jsObject);
}

void QZBindingWebSocket::unprotect()
{
    protection.release(scriptContext());
}

// ---- Script functions -----------------------------------------------------

JSValueRef QZBindingWebSocket::_func_send(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Messages sent while connecting, closing or closed are dropped without a word.
    if (argc < 1 || readyState != kOpen || !socket)
        return nullptr;
    // Strings go out as text; anything else has to be a non-empty typed array or buffer.
    if (JSValueIsString(context, argv[0])) {
        auto text = scriptValueToString(context, argv[0]);
        if (text)
            socket->sendText(std::move(*text));
        return nullptr;
    }
    size_t length = 0;
    const void* bytes = JSObjectGetTypedArrayBytes(context, argv[0], &length);
    // An empty buffer is refused too, with the same log line as a value of the wrong kind.
    if (!bytes || length == 0) {
        logError("Can't send message that is neither String, ArrayBuffer or ArrayBufferView.");
        return nullptr;
    }
    try {
        // A failed allocation costs only this one message; the socket stays open.
        socket->sendBytes(static_cast<const uint8_t*>(bytes), length);
    } catch (const std::bad_alloc&) {
        logError("No memory to send a binary message of " + std::to_string(length) + " bytes.");
    }
    return nullptr;
}

JSValueRef QZBindingWebSocket::_func_close(JSContextRef, size_t, const JSValueRef[])
{
    // Closing twice does nothing, and no "close" event fires here; it comes from the client's
    // close report.
    if (readyState == kClosing || readyState == kClosed)
        return nullptr;
    // Set before the client's close, so an open report still on its way is ignored by
    // `webSocketDidOpen`.
    readyState = kClosing;
    if (socket)
        socket->close();
    return nullptr;
}

// ---- Properties -----------------------------------------------------------

JSValueRef QZBindingWebSocket::_get_url(JSContextRef context)
{
    // The URL reads back as given, even when it could not be opened.
    return stringToScriptValue(context, url);
}

JSValueRef QZBindingWebSocket::_get_readyState(JSContextRef context)
{
    return JSValueMakeNumber(context, readyState);
}

JSValueRef QZBindingWebSocket::_get_bufferedAmount(JSContextRef context)
{
    // Always 0, and the extensions and protocol below are always empty.
    return JSValueMakeNumber(context, 0);
}

JSValueRef QZBindingWebSocket::_get_extensions(JSContextRef context)
{
    return stringToScriptValue(context, "");
}

JSValueRef QZBindingWebSocket::_get_protocol(JSContextRef context)
{
    return stringToScriptValue(context, "");
}

JSValueRef QZBindingWebSocket::_get_binaryType(JSContextRef context)
{
    // Falls back to "blob" if the stored index has no name.
    return choiceToScriptValue(context, kBinaryTypeNames, binaryType, kBinaryTypeBlob);
}

void QZBindingWebSocket::_set_binaryType(JSContextRef context, JSValueRef value)
{
    // An unknown name leaves the binary type unchanged.
    if (const std::optional<int32_t> index = scriptValueToChoice(context, value, kBinaryTypeNames))
        binaryType = *index;
}

// ---- Client reports -------------------------------------------------------

void QZBindingWebSocket::webSocketDidOpen(platform::WebSocketClient& client)
{
    // A close asked for while connecting is not undone by the handshake.
    if (!isCurrent(client) || readyState != kConnecting)
        return;
    // Only a socket still connecting reaches the open state.
    readyState = kOpen;
    triggerEvent("open");
}

void QZBindingWebSocket::webSocketDidFail(platform::WebSocketClient& client, const platform::WebSocketError& error)
{
    if (!isCurrent(client))
        return;
    // A failure fires only "error"; no "close" event follows for this client.
    readyState = kClosed;
    logError(error.description);
    // The client goes first, so nothing a listener does reaches it.
    std::shared_ptr<platform::WebSocketClient> ended = std::move(socket);
    triggerEvent("error");
    // Protection goes after the listeners have run, so the script object is not collected while
    // they use it.
    unprotect();
}

void QZBindingWebSocket::webSocketDidReceiveText(platform::WebSocketClient& client, const std::string& text)
{
    JSContextRef context = scriptContext();
    // With no script context left, the message is dropped.
    if (!isCurrent(client) || !context)
        return;
    const QZEventProperty properties[] = {
        {"data", stringToScriptValue(context, text)},
        {nullptr, nullptr},
    };
    triggerEvent("message", properties);
}

void QZBindingWebSocket::webSocketDidReceiveBytes(platform::WebSocketClient& client, const uint8_t* bytes, size_t length)
{
    JSContextRef context = scriptContext();
    if (!isCurrent(client) || !context)
        return;
    // Under the default "blob" type every binary message is dropped with a log line.
    if (binaryType != kBinaryTypeArrayBuffer) {
        logError("binaryType='blob' is not supported. Use 'arraybuffer' instead.");
        return;
    }
    // Example: with the limit lowered to 4, a 5-byte message gets no buffer and is dropped.
    JSObjectRef buffer = length <= maxArrayBufferBytes
                             ? JSObjectMakeTypedArrayOfKind(context, kJSTypedArrayKindArrayBuffer, length)
                             : nullptr;
    if (!buffer) {
        logError("No ArrayBuffer of " + std::to_string(length) + " bytes could be made; the message is dropped.");
        return;
    }
    // A zero-length message is delivered as an empty buffer without copying anything.
    if (length > 0) {
        size_t room = 0;
        void* storage = JSObjectGetTypedArrayBytes(context, buffer, &room);
        // A buffer whose size differs from the message is never written.
        if (!storage || room != length) {
            logError("The ArrayBuffer for a message of " + std::to_string(length) + " bytes has no room for it; the message is dropped.");
            return;
        }
        std::memcpy(storage, bytes, length);
    }
    const QZEventProperty properties[] = {
        {"data", buffer},
        {nullptr, nullptr},
    };
    triggerEvent("message", properties);
}

void QZBindingWebSocket::webSocketDidClose(platform::WebSocketClient& client, int code,
                                           const std::optional<std::string>& reason, bool wasClean)
{
    JSContextRef context = scriptContext();
    // The context is read first, but the state change and unprotect below happen even when there
    // is none.
    if (!isCurrent(client))
        return;
    // The client is dropped before "close" fires, so a listener's `send` or `close` finds no
    // socket.
    readyState = kClosed;
    std::shared_ptr<platform::WebSocketClient> ended = std::move(socket);
    if (context) {
        const QZEventProperty properties[] = {
            {"code", JSValueMakeNumber(context, code)},
            {"reason", stringToScriptValue(context, reason.value_or(""))},
            {"wasClean", JSValueMakeBoolean(context, wasClean)},
            {nullptr, nullptr},
        };
        triggerEvent("close", properties);
    }
    unprotect();
}

namespace {
// The four constants match the `ReadyState` values that `readyState` reports.
constexpr QZBindingMember kQZBindingWebSocketMembers[] = {
    QZFunction<&QZBindingWebSocket::_func_send>("send"),
    QZFunction<&QZBindingWebSocket::_func_close>("close"),
    QZReadOnlyProperty<&QZBindingWebSocket::_get_url>("url"),
    QZReadOnlyProperty<&QZBindingWebSocket::_get_readyState>("readyState"),
    QZReadOnlyProperty<&QZBindingWebSocket::_get_bufferedAmount>("bufferedAmount"),
    QZReadOnlyProperty<&QZBindingWebSocket::_get_extensions>("extensions"),
    QZReadOnlyProperty<&QZBindingWebSocket::_get_protocol>("protocol"),
    QZProperty<&QZBindingWebSocket::_get_binaryType, &QZBindingWebSocket::_set_binaryType>("binaryType"),
    QZEventCallback<"message">("onmessage"),
    QZEventCallback<"open">("onopen"),
    QZEventCallback<"error">("onerror"),
    QZEventCallback<"close">("onclose"),
    QZConstant("CONNECTING", 0),
    QZConstant("OPEN", 1),
    QZConstant("CLOSING", 2),
    QZConstant("CLOSED", 3),
};
} // namespace

// WebSocket.OPEN and the other states are read from the class as well.
const QZBindingClassInfo QZBindingWebSocket::classInfo = {"WebSocket", &QZBindingEventedBase::classInfo, kQZBindingWebSocketMembers,
                                                          &QZMakeBinding<QZBindingWebSocket>,
                                                          QZBindingClassInfo::ConstantsOnConstructor::Yes};
