/*
 * Runs the script's HttpRequest object, an XMLHttpRequest-style request that reads local files
 * from the application folder or sends to a remote server. `open` records the method, URL, mode
 * and credentials, and `setRequestHeader` builds the header list. `send` turns these into a
 * `UrlRequest` through `makeRequest`. It then either blocks in `sendSynchronously` or starts a
 * data task whose delegate reports (response, data, finish, fail, challenge) move `state` and fire
 * events. `clearConnection` bumps `generation`, and every step that runs script compares it with
 * the value it began under, so a listener that opens, sends or aborts again stops the older flow.
 * Data progress events are limited to one per display-link refresh, and the script object stays
 * protected from collection while an asynchronous connection runs.
 */
#include "services/http/QZBindingHttpRequest.h"

#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/net/UrlSession.h"
#include "platform/net/UrlTask.h"
#include "platform/runloop/DisplayLink.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

// Index = the `type` field.
constexpr const char* kResponseTypeNames[] = {"", "arraybuffer", "blob", "document", "json", "text"};

// A user or password of undefined or null is none rather than the text
// "undefined": scripts pass them for "no credential".
std::optional<std::string> optionalText(JSContextRef context, JSValueRef value)
{
    if (!value || JSValueIsUndefined(context, value) || JSValueIsNull(context, value))
        return std::nullopt;
    return scriptValueToString(context, value);
}

// The request header names browsers keep for themselves: the transport's
// framing (a script-set length cut a body short), the connection, cookies and
// the names a peer trusts to come from the browser.
constexpr std::string_view kForbiddenHeaderNames[] = {
    "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
    "Connection", "Content-Length", "Cookie", "Cookie2", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
    "Referer", "Set-Cookie", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via",
};

// The match ignores case, and any name that begins with "Proxy-" or "Sec-" is refused whatever
// follows, e.g. "sec-fetch-mode".
bool isForbiddenHeaderName(std::string_view name)
{
    auto startsWith = [name](std::string_view prefix) {
        // `substr` clamps to the name's length, so a name shorter than the prefix, such as "Sec",
        // is compared with "Sec-" whole and does not match.
        return platform::UrlResponse::equalsIgnoringCase(name.substr(0, prefix.size()), prefix);
    };
    if (startsWith("Proxy-") || startsWith("Sec-"))
        return true;
    for (std::string_view forbidden : kForbiddenHeaderNames) {
        if (platform::UrlResponse::equalsIgnoringCase(name, forbidden))
            return true;
    }
    return false;
}

} // namespace

// Upper bound on the bytes `_get_response` copies into an ArrayBuffer; a larger body reads as
// undefined. It is not const, so it can be lowered at run time.
size_t QZBindingHttpRequest::maxArrayBufferBytes = kQZMaxTypedArrayBytes;

QZBindingHttpRequest::~QZBindingHttpRequest()
{
    // The script object is gone: nothing is protected any more, and the
    // connection must not report to a freed delegate.
    if (connection)
        connection->cancel();
    connection.reset();
    // The link's closure holds only a weak pointer; invalidating it ends its run-loop registration
    // along with the object.
    if (progressLink)
        progressLink->invalidate();
}

void QZBindingHttpRequest::prepareGarbageCollection()
{
    // Cancelling the task here also releases the protection and bumps `generation` before the base
    // class prepares itself.
    clearRequest();
    clearConnection();
    QZBindingEventedBase::prepareGarbageCollection();
}

// ---- Internal operations --------------------------------------------------

void QZBindingHttpRequest::clearConnection()
{
    if (connection)
        connection->cancel();
    connection.reset();
    response.reset();
    responseBody.reset();
    failed = false;
    // The decoded text belongs to the old body, so it is dropped with it.
    responseText.clear(scriptContext());
    stopProgressRefreshes();
    unprotect();
    ++generation;
}

// Only the fields `open` sets; request headers, timeout and response type are left as they are.
void QZBindingHttpRequest::clearRequest()
{
    method.reset();
    url.reset();
    user.reset();
    password.reset();
}

void QZBindingHttpRequest::protect()
{
    // Idempotent: a second `send` does not stack protections, and a binding with no script object
    // has nothing to protect.
    if (protection || !jsObject)
        return;
    protection = QZProtectedValue(scriptContext(), jsObject);
}

void QZBindingHttpRequest::unprotect()
{
    protection.release(scriptContext());
}

// 0 before any response and after a failure. Non-HTTP responses such as `file:` reads count as
// 200; otherwise it is the server's code, e.g. 404.
long QZBindingHttpRequest::getStatusCode() const
{
    if (!response || failed)
        return 0;
    if (!response->isHttp)
        return 200;
    return response->statusCode;
}

JSValueRef QZBindingHttpRequest::getResponseText(JSContextRef context)
{
    // Null until both a response and a body exist. The text is decoded from the body bytes in the
    // response's charset, and `responseText` is kept in step by the clear, `bodyGrew` and
    // `bodyEnded` calls elsewhere.
    if (!response || !responseBody)
        return nullptr;
    return responseText.scriptString(context, responseBody->bytes(), response->textEncodingName);
}

std::string QZBindingHttpRequest::urlForLog() const
{
    return url ? platform::Url::redactedOnOneLine(*url) : std::string("(null)");
}

// Callers must have checked that `method` and `url` are set, since both are dereferenced.
platform::UrlRequest QZBindingHttpRequest::makeRequest(JSContextRef context, size_t argc, const JSValueRef argv[]) const
{
    platform::UrlRequest request;
    // A URL with a host and a scheme other than `file` is sent as written. Anything else, e.g.
    // "data/level.json" with no host, is looked up as a path inside the application folder.
    const platform::Url parsed = platform::Url::parse(*url);
    // A "file:" URL names a file of the application folder whatever host
    // it gives ("file://localhost/x" is "file:///x").
    if (parsed.hasHost() && parsed.scheme() != "file") {
        request.url = *url;
    } else {
        // A path that cannot name a file (an escaped NUL) is looked up as
        // written and fails like a missing file; so does one outside the
        // application folder, as no file at all.
        const std::string path = parsed.decodedPath().value_or(parsed.path());
        const std::optional<std::string> fullPath = scriptView->pathForResourceInAppFolder(path);
        // A path the folder cannot resolve becomes a file URL with an empty path, which the
        // session then fails to load.
        request.url = platform::Url::fileUrlForPath(fullPath ? *fullPath : std::string());
    }
    request.method = *method;
    request.headers = requestHeaders;
    // The first argument, if any, is the body. It is sent as text, so an ArrayBuffer argument goes
    // out as its string conversion.
    if (argc >= 1) {
        request.body = scriptValueToString(context, argv[0]);
        if (!request.body)
            platform::Log::line("XHR: The body of " + urlForLog() + " could not be made text; it is sent without one");
    }
    // `timeout` is in milliseconds, and 0 means none: 1500 becomes 1.5f and then 1.5 seconds.
    if (timeout > 0) {
        // Single precision, as the interval always was.
        request.timeoutSeconds = static_cast<double>(static_cast<float>(timeout) / 1000.0f);
    } else if (timeout < 0) {
        platform::Log::line("XHR: Ignoring the negative timeout " + std::to_string(timeout));
    }
    return request;
}

void QZBindingHttpRequest::fireProgress()
{
    JSContextRef context = scriptContext();
    if (!context)
        return;
    // With an unknown length, `lengthComputable` is false and `total` carries the sentinel number
    // as it is; `loaded` counts the body bytes received so far.
    const int64_t total = response ? response->expectedContentLength : platform::UrlResponse::kUnknownLength;
    const double loaded = responseBody ? static_cast<double>(responseBody->size()) : 0;
    const QZEventProperty properties[] = {
        {"lengthComputable", JSValueMakeBoolean(context, total != platform::UrlResponse::kUnknownLength)},
        {"total", JSValueMakeNumber(context, static_cast<double>(total))},
        {"loaded", JSValueMakeNumber(context, loaded)},
        {nullptr, nullptr},
    };
    triggerEvent("progress", properties);
}

void QZBindingHttpRequest::reportDataProgress()
{
    // Data that arrives after this refresh has already fired is coalesced into one pending event,
    // which `progressRefresh` or `flushPendingProgress` fires later.
    if (progressFiredThisRefresh) {
        progressPending = true;
        return;
    }
    fireProgressNow();
}

void QZBindingHttpRequest::fireProgressNow()
{
    progressFiredThisRefresh = true;
    if (!progressLink) {
        // The link is made lazily and captures a weak pointer, so it never keeps the request
        // alive.
        std::weak_ptr<QZBindingHttpRequest> weak = std::static_pointer_cast<QZBindingHttpRequest>(shared_from_this());
        progressLink = platform::DisplayLink::create([weak] {
            if (auto self = weak.lock())
                self->progressRefresh();
        });
    }
    // Re-added every time because `progressRefresh` takes it off the run loop once a refresh
    // passes with nothing to fire.
    progressLink->addToRunLoop();
    // For example, chunks at 0 ms, 3 ms and 5 ms within one refresh fire at 0 ms; the other two
    // leave a single pending event for the next refresh.
    fireInOrder({"progress", "readystatechange"}, generation);
}

// Each refresh lets data progress fire once more; the link leaves the run
// loop after a refresh that had nothing to fire.
void QZBindingHttpRequest::progressRefresh()
{
    progressFiredThisRefresh = false;
    if (!progressPending) {
        if (progressLink)
            progressLink->removeFromRunLoop();
        return;
    }
    progressPending = false;
    progressFiredThisRefresh = true;
    fireInOrder({"progress", "readystatechange"}, generation);
}

// Used before the final events so the last coalesced bytes are reported before "load" or "error".
// It returns false when a listener started over, and the caller then abandons its report.
bool QZBindingHttpRequest::flushPendingProgress(uint64_t expected)
{
    if (!progressPending)
        return true;
    progressPending = false;
    return fireInOrder({"progress", "readystatechange"}, expected);
}

// The link is kept and only taken off the run loop, so a later send reuses it.
void QZBindingHttpRequest::stopProgressRefreshes()
{
    progressPending = false;
    progressFiredThisRefresh = false;
    if (progressLink)
        progressLink->removeFromRunLoop();
}

// Before each event it checks that no listener has bumped `generation` and that the view still
// exists. With {"load","loadend","readystatechange"}, an `onload` that calls `open` skips the
// other two. It returns whether the flow is still current after the last event.
bool QZBindingHttpRequest::fireInOrder(std::initializer_list<const char*> types, uint64_t expected)
{
    for (const char* type : types) {
        if (generation != expected || !scriptView)
            return false;
        if (std::string_view(type) == "progress")
            fireProgress();
        else
            triggerEvent(type);
    }
    return generation == expected;
}

platform::UrlChallenge::Answer QZBindingHttpRequest::answerChallenge(const platform::UrlChallenge& challenge)
{
    using Disposition = platform::UrlChallenge::Answer::Disposition;
    platform::UrlChallenge::Answer answer;
    // On the first challenge, credentials are offered only when both user and password were given;
    // otherwise the request goes on without them.
    if (challenge.previousFailureCount == 0) {
        if (user && password) {
            answer.disposition = Disposition::UseCredential;
            answer.credential = platform::UrlCredential{*user, *password};
        } else {
            answer.disposition = Disposition::ContinueWithoutCredential;
        }
        return answer;
    }
    // The one credential offered was refused.
    answer.disposition = Disposition::Cancel;
    // The URL is captured before "abort" fires, because an abort listener may call `open` and
    // replace `url`.
    const std::string shownUrl = urlForLog();
    // DONE is set before the event so an abort listener reads readyState 4.
    state = 4;
    triggerEvent("abort");
    platform::Log::line("XHR: Aborting Request " + shownUrl + " - wrong credentials");
    return answer;
}

void QZBindingHttpRequest::sendSynchronously(const platform::UrlRequest& request, uint64_t sendGeneration)
{
    using Disposition = platform::UrlChallenge::Answer::Disposition;
    // Blocks until the request ends. The challenge closure refuses once `generation` has moved,
    // which happens when an "abort" listener opens again during the call.
    platform::UrlSession::Result result = platform::UrlSession::shared().sendSynchronousRequest(
        request, [this, sendGeneration](const platform::UrlChallenge& challenge) {
            if (generation != sendGeneration) {
                platform::UrlChallenge::Answer cancel;
                cancel.disposition = Disposition::Cancel;
                return cancel;
            }
            return answerChallenge(challenge);
        });
    // A listener of "abort" (a refused credential) may have started over.
    if (generation != sendGeneration || !scriptView)
        return;
    response = std::move(result.response);
    // The body exists even on error, so the response and responseText read as empty rather than
    // missing.
    responseBody.emplace();
    try {
        if (!result.error)
            responseBody->append(result.data);
    } catch (const std::bad_alloc&) {
        // A body too large to store turns into a failure, never a partial body.
        result.error = platform::UrlError{platform::UrlError::Code::ResourceTooLarge, "no memory for the response"};
    }
    // Releases the session's copy of the bytes now that the body holds them.
    result.data = {};
    responseText.clear(scriptContext());
    state = 4;
    if (result.error) {
        failed = true;
        // A request that got nothing reports a failure, as an asynchronous
        // one does, rather than "load".
        platform::Log::line("XHR: Request " + urlForLog() + " failed: " + result.error->description);
        const bool timedOut = result.error->code == platform::UrlError::Code::TimedOut;
        fireInOrder({timedOut ? "timeout" : "error", "loadend", "readystatechange"}, sendGeneration);
        return;
    }
    responseText.bodyEnded(scriptContext());
    // An HTTP status other than 200 skips "load" but still fires "loadend" and "readystatechange";
    // non-HTTP results fire all three.
    if (response && response->isHttp && response->statusCode != 200)
        fireInOrder({"loadend", "readystatechange"}, sendGeneration);
    else
        fireInOrder({"load", "loadend", "readystatechange"}, sendGeneration);
}

// ---- Script functions -----------------------------------------------------

JSValueRef QZBindingHttpRequest::_func_open(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Fewer than two arguments leave the object untouched.
    if (argc < 2)
        return nullptr;
    auto newMethod = scriptValueToString(context, argv[0]);
    // The method goes into the request line as it stands.
    if (newMethod && !platform::UrlRequest::isToken(*newMethod)) {
        platform::Log::line("XHR: Not opened: the method is not an HTTP token");
        return nullptr;
    }
    clearConnection();
    clearRequest();
    method = std::move(newMethod);
    url = scriptValueToString(context, argv[1]);
    // Asynchronous by default. With a third argument, its script truthiness decides, so
    // `undefined` means synchronous.
    async = argc == 2 ? true : JSValueToBoolean(context, argv[2]);
    // With four arguments the user alone is not kept.
    if (argc >= 5) {
        user = optionalText(context, argv[3]);
        password = optionalText(context, argv[4]);
    }
    // OPENED.
    state = 1;
    return nullptr;
}

// Fewer than two arguments or a value that cannot be made text are ignored without a log line.
JSValueRef QZBindingHttpRequest::_func_setRequestHeader(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    auto name = scriptValueToString(context, argv[0]);
    auto value = scriptValueToString(context, argv[1]);
    if (!name || !value)
        return nullptr;
    if (!platform::UrlRequest::isToken(*name) || !platform::UrlRequest::isSafeHeaderValue(*value)) {
        platform::Log::line("XHR: Refused a request header: its name is not a token or its value holds CR, LF or NUL");
        return nullptr;
    }
    if (isForbiddenHeaderName(*name)) {
        platform::Log::line("XHR: Ignored the request header \"" + platform::Url::redactedOnOneLine(*name) +
                            "\": scripts may not set it");
        return nullptr;
    }
    // A name set again replaces the earlier value in its place. The compare is exact, so "X-A" and
    // "x-a" are both kept.
    for (auto& [key, existing] : requestHeaders) {
        if (key == *name) {
            existing = std::move(*value);
            return nullptr;
        }
    }
    requestHeaders.emplace_back(std::move(*name), std::move(*value));
    return nullptr;
}

JSValueRef QZBindingHttpRequest::_func_abort(JSContextRef, size_t, const JSValueRef[])
{
    // Does nothing once no asynchronous connection runs: before `send`, after a synchronous send,
    // or after finish or fail.
    if (!connection)
        return nullptr;
    // The state is reset before "abort" fires so a listener can open or send again cleanly.
    // readyState itself is left as it was.
    clearConnection();
    triggerEvent("abort");
    return nullptr;
}

JSValueRef QZBindingHttpRequest::_func_getAllResponseHeaders(JSContextRef context, size_t, const JSValueRef[])
{
    // After a failure the headers read as an empty string; before a response or for a non-HTTP
    // response they read as undefined.
    if (failed)
        return stringToScriptValue(context, std::string());
    if (!response || !response->isHttp)
        return nullptr;
    std::string text;
    // Each header becomes "name: value\n" in the order the response holds them.
    for (const auto& [name, value] : response->headers)
        text += name + ": " + value + "\n";
    return stringToScriptValue(context, text);
}

JSValueRef QZBindingHttpRequest::_func_getResponseHeader(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // A failed request gives null for any name. A missing argument, no response, a non-HTTP
    // response or an absent header give undefined.
    if (argc >= 1 && failed)
        return JSValueMakeNull(context);
    if (argc < 1 || !response || !response->isHttp)
        return nullptr;
    auto name = scriptValueToString(context, argv[0]);
    if (!name)
        return nullptr;
    auto value = response->headerValue(*name);
    if (!value)
        return nullptr;
    return stringToScriptValue(context, *value);
}

JSValueRef QZBindingHttpRequest::_func_overrideMimeType(JSContextRef, size_t, const JSValueRef[])
{
    // Accepted for compatibility; the MIME type is not changed.
    return nullptr;
}

JSValueRef QZBindingHttpRequest::_func_send(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Does nothing until a successful `open`, or once the view is gone.
    if (!method || !url || !scriptView)
        return nullptr;
    // Any earlier send is ended first, and the bumped `generation` becomes this send's token.
    clearConnection();
    const uint64_t sendGeneration = generation;
    platform::UrlRequest request = makeRequest(context, argc, argv);
    // The body's string conversion runs script, which may have started over.
    if (generation != sendGeneration || !method || !url)
        return nullptr;
    platform::Log::line("XHR: " + *method + " " + urlForLog());
    triggerEvent("loadstart");
    // A listener that opened or sent again owns the request now: this send
    // must not start a second connection for it.
    if (generation != sendGeneration || !scriptView)
        return nullptr;
    if (!async) {
        sendSynchronously(request, sendGeneration);
        return nullptr;
    }
    // LOADING immediately, before any response arrives.
    state = 3;
    auto self = std::static_pointer_cast<QZBindingHttpRequest>(shared_from_this());
    // The task holds the delegate weakly, so protection is what keeps the object alive until the
    // request ends.
    connection = platform::UrlSession::shared().dataTask(std::move(request), std::weak_ptr<platform::UrlTaskDelegate>(self));
    // Protected before `resume` so no report can arrive while the script object is still
    // collectable. `urlTaskDidFinish`, `urlTaskDidFail` or `clearConnection` release it.
    protect();
    connection->resume();
    return nullptr;
}

// ---- Properties -----------------------------------------------------------

JSValueRef QZBindingHttpRequest::_get_readyState(JSContextRef context)
{
    return JSValueMakeNumber(context, state);
}

JSValueRef QZBindingHttpRequest::_get_response(JSContextRef context)
{
    // Null until a response and a body exist, whatever the response type.
    if (!response || !responseBody)
        return JSValueMakeNull(context);
    if (type == kResponseTypeArrayBuffer) {
        const size_t size = responseBody->size();
        // A body above `maxArrayBufferBytes`, or one the engine cannot allocate, reads as
        // undefined with a log line.
        JSObjectRef buffer = size <= maxArrayBufferBytes
                                 ? JSObjectMakeTypedArrayOfKind(context, kJSTypedArrayKindArrayBuffer, size)
                                 : nullptr;
        if (!buffer) {
            platform::Log::line("XHR: No ArrayBuffer of " + std::to_string(size) + " bytes could be made for " + urlForLog());
            return nullptr;
        }
        // An empty body returns the empty buffer without asking for its bytes.
        if (size == 0)
            return buffer;
        size_t length = 0;
        void* bytes = JSObjectGetTypedArrayBytes(context, buffer, &length);
        if (!bytes || length != size) {
            platform::Log::line("XHR: The ArrayBuffer for " + urlForLog() + " has no room for the response");
            return nullptr;
        }
        std::memcpy(bytes, responseBody->data(), size);
        return buffer;
    }
    // Every type other than arraybuffer and json, including blob and document, reads as the
    // decoded text.
    JSValueRef text = getResponseText(context);
    if (!text || type != kResponseTypeJSON)
        return text;
    JSStringRef string = JSValueToStringCopy(context, text, nullptr);
    if (!string)
        return nullptr;
    // The text is parsed fresh on each read, so two reads give two different objects.
    JSValueRef value = JSValueMakeFromJSONString(context, string);
    JSStringRelease(string);
    return value;
}

JSValueRef QZBindingHttpRequest::_get_responseText(JSContextRef context)
{
    // Scripts test the text without looking for null first: where there is
    // none (before the first byte, after a failure, or bytes that do not
    // decode) it is empty, as in a browser.
    JSValueRef text = getResponseText(context);
    return text ? text : stringToScriptValue(context, std::string());
}

JSValueRef QZBindingHttpRequest::_get_status(JSContextRef context)
{
    return JSValueMakeNumber(context, static_cast<double>(getStatusCode()));
}

JSValueRef QZBindingHttpRequest::_get_statusText(JSContextRef context)
{
    if (failed)
        return stringToScriptValue(context, std::string());
    // The number as text, e.g. "404", with no reason phrase; "0" before any response.
    return stringToScriptValue(context, std::to_string(getStatusCode()));
}

JSValueRef QZBindingHttpRequest::_get_timeout(JSContextRef context)
{
    return JSValueMakeNumber(context, timeout);
}

void QZBindingHttpRequest::_set_timeout(JSContextRef context, JSValueRef value)
{
    // Read only when `send` builds the request, so a change during a running request does not
    // affect it.
    timeout = QZCheckedInteger<int32_t>(scriptValueToNumberFast(context, value));
}

JSValueRef QZBindingHttpRequest::_get_responseType(JSContextRef context)
{
    return choiceToScriptValue(context, kResponseTypeNames, type, kResponseTypeDefault);
}

void QZBindingHttpRequest::_set_responseType(JSContextRef context, JSValueRef value)
{
    // A name not in `kResponseTypeNames` leaves the type unchanged.
    if (const std::optional<int32_t> index = scriptValueToChoice(context, value, kResponseTypeNames))
        type = *index;
}


// ---- Connection reports ---------------------------------------------------

void QZBindingHttpRequest::urlTaskDidReceiveResponse(platform::UrlTask& task, const platform::UrlResponse& received)
{
    // Reports from a task that is no longer the current connection, such as one a later send
    // cancelled, are dropped.
    if (!isCurrent(task))
        return;
    // HEADERS_RECEIVED.
    state = 2;
    response = received;
    // The charset may be another one now.
    responseText.clear(scriptContext());
    // The response's own events never wait (its readyState would be gone);
    // the first piece's may.
    fireProgressNow();
}

void QZBindingHttpRequest::urlTaskDidReceiveData(platform::UrlTask& task, const uint8_t* bytes, size_t length)
{
    if (!isCurrent(task))
        return;
    // LOADING.
    state = 3;
    try {
        if (!responseBody)
            responseBody.emplace();
        responseBody->append(bytes, length);
        responseText.bodyGrew(scriptContext());
    } catch (const std::bad_alloc&) {
        // Out of memory: the request fails rather than keep a cut body.
        connection->cancel();
        platform::UrlError error{platform::UrlError::Code::ResourceTooLarge, "no memory for the response"};
        urlTaskDidFail(task, error);
        return;
    }
    reportDataProgress();
}

void QZBindingHttpRequest::urlTaskDidFinish(platform::UrlTask& task)
{
    if (!isCurrent(task))
        return;
    const uint64_t finishing = generation;
    // A coalesced progress event fires first. If its listener started over, this finish belongs to
    // an abandoned request.
    if (!flushPendingProgress(finishing))
        return;
    stopProgressRefreshes();
    // Dropped before the final events so a listener that sends again starts a fresh connection.
    connection.reset();
    state = 4;
    // A body that brought no bytes is an empty one, as a synchronous
    // request has it.
    if (!responseBody)
        responseBody.emplace();
    responseText.bodyEnded(scriptContext());
    fireInOrder({"load", "loadend", "readystatechange"}, finishing);
    // A listener that started over already let go of this request's
    // protection and may hold one of its own.
    if (generation == finishing)
        unprotect();
}

void QZBindingHttpRequest::urlTaskDidFail(platform::UrlTask& task, const platform::UrlError& error)
{
    if (!isCurrent(task))
        return;
    const uint64_t failing = generation;
    // Same order as a finish: the pending progress is reported, then the connection ends before
    // any listener runs.
    if (!flushPendingProgress(failing))
        return;
    stopProgressRefreshes();
    connection.reset();
    state = 4;
    failed = true;
    // What arrived is not the response: it reads as empty, as after a
    // failed synchronous request, and its memory goes now.
    responseBody.emplace();
    responseText.clear(scriptContext());
    platform::Log::line("XHR: Request " + urlForLog() + " failed: " + error.description);
    const bool timedOut = error.code == platform::UrlError::Code::TimedOut;
    fireInOrder({timedOut ? "timeout" : "error", "loadend", "readystatechange"}, failing);
    if (generation == failing)
        unprotect();
}

platform::UrlChallenge::Answer QZBindingHttpRequest::urlTaskDidReceiveChallenge(platform::UrlTask& task,
                                                                                const platform::UrlChallenge& challenge)
{
    // A challenge for a stale task is refused rather than offered credentials.
    if (!isCurrent(task)) {
        platform::UrlChallenge::Answer cancel;
        cancel.disposition = platform::UrlChallenge::Answer::Disposition::Cancel;
        return cancel;
    }
    return answerChallenge(challenge);
}

namespace {
// The script-visible members. The constants name the values `state` takes: 1 after `open`, 2 at
// the response, 3 while loading, 4 when done.
constexpr QZBindingMember kQZBindingHttpRequestMembers[] = {
    QZFunction<&QZBindingHttpRequest::_func_open>("open"),
    QZFunction<&QZBindingHttpRequest::_func_setRequestHeader>("setRequestHeader"),
    QZFunction<&QZBindingHttpRequest::_func_abort>("abort"),
    QZFunction<&QZBindingHttpRequest::_func_getAllResponseHeaders>("getAllResponseHeaders"),
    QZFunction<&QZBindingHttpRequest::_func_getResponseHeader>("getResponseHeader"),
    QZFunction<&QZBindingHttpRequest::_func_overrideMimeType>("overrideMimeType"),
    QZFunction<&QZBindingHttpRequest::_func_send>("send"),
    QZReadOnlyProperty<&QZBindingHttpRequest::_get_readyState>("readyState"),
    QZReadOnlyProperty<&QZBindingHttpRequest::_get_response>("response"),
    QZReadOnlyProperty<&QZBindingHttpRequest::_get_responseText>("responseText"),
    QZReadOnlyProperty<&QZBindingHttpRequest::_get_status>("status"),
    QZReadOnlyProperty<&QZBindingHttpRequest::_get_statusText>("statusText"),
    QZProperty<&QZBindingHttpRequest::_get_timeout, &QZBindingHttpRequest::_set_timeout>("timeout"),
    QZProperty<&QZBindingHttpRequest::_get_responseType, &QZBindingHttpRequest::_set_responseType>("responseType"),
    QZEventCallback<"readystatechange">("onreadystatechange"),
    QZEventCallback<"loadend">("onloadend"),
    QZEventCallback<"load">("onload"),
    QZEventCallback<"error">("onerror"),
    QZEventCallback<"abort">("onabort"),
    QZEventCallback<"progress">("onprogress"),
    QZEventCallback<"loadstart">("onloadstart"),
    QZEventCallback<"timeout">("ontimeout"),
    QZConstant("UNSENT", 0),
    QZConstant("OPENED", 1),
    QZConstant("HEADERS_RECEIVED", 2),
    QZConstant("LOADING", 3),
    QZConstant("DONE", 4),
};
} // namespace

// Script class "HttpRequest", a subclass of the evented base, whose instances `QZMakeBinding`
// creates.
const QZBindingClassInfo QZBindingHttpRequest::classInfo = {"HttpRequest", &QZBindingEventedBase::classInfo, kQZBindingHttpRequestMembers,
                                                            &QZMakeBinding<QZBindingHttpRequest>};
