#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZProtectedValue.h"
#include "platform/net/WebSocketClientDelegate.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class WebSocketClient;
}

// The script's WebSocket: text messages as strings, binary ones as
// ArrayBuffers. The client reports on the main run loop. While a connection
// may still report, the script object is protected; the protection goes
// with the client's one final report (did fail or did close).
class QZBindingWebSocket : public QZBindingEventedBase, public platform::WebSocketClientDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    enum ReadyState : int32_t {
        kConnecting = 0,
        kOpen = 1,
        kClosing = 2,
        kClosed = 3,
    };

    enum BinaryType : int32_t {
        kBinaryTypeBlob = 0,
        kBinaryTypeArrayBuffer = 1,
    };

    // The largest received binary message made into an ArrayBuffer; tests
    // lower it to reach the road of a buffer that cannot be made.
    static size_t maxArrayBufferBytes;

    ~QZBindingWebSocket() override;
    void initWithContext(JSContextRef context, size_t argc, const JSValueRef argv[]) override;
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    JSValueRef _func_send(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_close(JSContextRef context, size_t argc, const JSValueRef argv[]);

    JSValueRef _get_url(JSContextRef context);
    JSValueRef _get_readyState(JSContextRef context);
    JSValueRef _get_bufferedAmount(JSContextRef context);
    JSValueRef _get_extensions(JSContextRef context);
    JSValueRef _get_protocol(JSContextRef context);
    JSValueRef _get_binaryType(JSContextRef context);
    void _set_binaryType(JSContextRef context, JSValueRef value);

    // The client's reports (platform::WebSocketClientDelegate).
    void webSocketDidOpen(platform::WebSocketClient& client) override;
    void webSocketDidFail(platform::WebSocketClient& client, const platform::WebSocketError& error) override;
    void webSocketDidReceiveText(platform::WebSocketClient& client, const std::string& text) override;
    void webSocketDidReceiveBytes(platform::WebSocketClient& client, const uint8_t* bytes, size_t length) override;
    void webSocketDidClose(platform::WebSocketClient& client, int code, const std::optional<std::string>& reason,
                           bool wasClean) override;

private:
    // Reports of a client this binding no longer holds are not its own.
    bool isCurrent(const platform::WebSocketClient& client) const { return socket.get() == &client; }
    // Closes and lets go of the client: no report reaches this binding
    // after it.
    void releaseSocket();
    void protect();
    void unprotect();

    int32_t binaryType = kBinaryTypeBlob;
    int32_t readyState = kClosed;
    std::string url;
    std::shared_ptr<platform::WebSocketClient> socket;

    QZProtectedValue protection;
};
