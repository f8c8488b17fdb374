#pragma once

#include "host/QZBindingEventedBase.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"
#include "platform/net/UrlTaskDelegate.h"
#include "services/http/QZResponseBody.h"
#include "services/http/QZResponseText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class DisplayLink;
class UrlTask;
}

// The script's XMLHttpRequest: one request at a time, asynchronous (reports
// arrive from the URL session on the main run loop) or synchronous (blocks
// the main thread). A URL without a host names a file in the application
// folder. While an asynchronous request is in flight the script object is
// protected, so the binding cannot be collected under it; the protection is
// dropped once however the request ends. The "progress" and
// "readystatechange" of received data reach the script at most once per
// display refresh: a streaming response would otherwise run them for every
// piece and starve the frame loop. For the same reason the text that
// handlers read is decoded only as far as the bytes are new
// (QZResponseText).
class QZBindingHttpRequest : public QZBindingEventedBase, public platform::UrlTaskDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    enum ResponseType : int32_t {
        kResponseTypeDefault = 0,
        kResponseTypeArrayBuffer = 1,
        kResponseTypeBlob = 2,
        kResponseTypeDocument = 3,
        kResponseTypeJSON = 4,
        kResponseTypeText = 5,
    };

    // The largest "arraybuffer" response made; tests lower it to reach the
    // road of a buffer that cannot be made.
    static size_t maxArrayBufferBytes;

    ~QZBindingHttpRequest() override;
    void prepareGarbageCollection() override;

    JSValueRef _func_open(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_setRequestHeader(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_abort(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getAllResponseHeaders(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getResponseHeader(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_overrideMimeType(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_send(JSContextRef context, size_t argc, const JSValueRef argv[]);

    JSValueRef _get_readyState(JSContextRef context);
    JSValueRef _get_response(JSContextRef context);
    JSValueRef _get_responseText(JSContextRef context);
    JSValueRef _get_status(JSContextRef context);
    JSValueRef _get_statusText(JSContextRef context);
    JSValueRef _get_timeout(JSContextRef context);
    void _set_timeout(JSContextRef context, JSValueRef value);
    JSValueRef _get_responseType(JSContextRef context);
    void _set_responseType(JSContextRef context, JSValueRef value);


    // The connection's reports (platform::UrlTaskDelegate).
    void urlTaskDidReceiveResponse(platform::UrlTask& task, const platform::UrlResponse& response) override;
    void urlTaskDidReceiveData(platform::UrlTask& task, const uint8_t* bytes, size_t length) override;
    void urlTaskDidFinish(platform::UrlTask& task) override;
    void urlTaskDidFail(platform::UrlTask& task, const platform::UrlError& error) override;
    platform::UrlChallenge::Answer urlTaskDidReceiveChallenge(platform::UrlTask& task,
                                                             const platform::UrlChallenge& challenge) override;

private:
    // Cancels the connection in flight, drops the response and the received
    // bytes, lets go of the protection and starts a new generation: reports
    // and events of what came before stop there.
    void clearConnection();
    void clearRequest();
    long getStatusCode() const;
    // The response text as a script string, the same one while no bytes
    // come; none without a response or a body, or when the bytes do not
    // decode.
    JSValueRef getResponseText(JSContextRef context);
    platform::UrlRequest makeRequest(JSContextRef context, size_t argc, const JSValueRef argv[]) const;
    void sendSynchronously(const platform::UrlRequest& request, uint64_t generation);
    platform::UrlChallenge::Answer answerChallenge(const platform::UrlChallenge& challenge);
    // The running connection, or none when the report is from an older one.
    bool isCurrent(const platform::UrlTask& task) const { return connection.get() == &task; }
    void fireProgress();
    // The received data's "progress" and "readystatechange": now when none
    // fired since the last refresh began, else at the next refresh (or just
    // before the request ends).
    void reportDataProgress();
    void fireProgressNow();
    void progressRefresh();
    // Fires the progress held back, if any; false when a listener started
    // over.
    bool flushPendingProgress(uint64_t expected);
    void stopProgressRefreshes();
    // Fires the events in order; stops, returning false, when a listener
    // started over (open, send, abort) or the script object went.
    bool fireInOrder(std::initializer_list<const char*> types, uint64_t generation);
    void protect();
    void unprotect();
    std::string urlForLog() const;

    int32_t type = kResponseTypeDefault;
    std::optional<std::string> method;
    std::optional<std::string> url;
    bool async = false;
    std::optional<std::string> user;
    std::optional<std::string> password;
    int32_t timeout = 0;
    // Header name to value, names compared exactly; kept for the object's
    // life and sent in the order first set.
    std::vector<std::pair<std::string, std::string>> requestHeaders;
    int32_t state = 0;
    std::shared_ptr<platform::UrlTask> connection;
    std::optional<platform::UrlResponse> response;
    std::optional<QZResponseBody> responseBody;
    // The request failed or timed out: whatever head came before, it reads
    // as no response at all (status 0, no status text, no header fields), so
    // that a cut download never passes for a success.
    bool failed = false;
    // The body's text as far as it was read; it goes with the body.
    QZResponseText responseText;

    // The script object, kept alive while a request runs.
    QZProtectedValue protection;
    uint64_t generation = 0;

    // In the run loop while data progress fired in this refresh.
    std::shared_ptr<platform::DisplayLink> progressLink;
    bool progressFiredThisRefresh = false;
    bool progressPending = false;
};
