#pragma once

#include "platform/net/UrlChallenge.h"
#include "platform/net/UrlCredential.h"
#include "platform/net/UrlError.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// One HTTP or HTTPS exchange on a libcurl easy handle, driven either by the
// URL session's multi handle or by a blocking perform(). The libcurl
// callbacks only record and pass on: the response head once it is known to
// be the final one (at the first body byte or at the end, so the heads of
// redirects and authentication probes never show), then the body pieces. A
// final 401 that asks for authentication is held back whole, so that its
// owner can decide, after libcurl has returned, whether to repeat the
// request with a credential. TLS peer and host verification stay on, only
// HTTP and HTTPS are followed, and a credential is never sent to another
// host than the one asked.
class CurlTransfer {
public:
    using ResponseCallback = std::function<void(const UrlResponse&)>;
    using DataCallback = std::function<void(const uint8_t*, size_t)>;

    // A body past this many bytes ends the transfer with ResourceTooLarge.
    static constexpr size_t kMaxBodyBytes = size_t(1) << 30;

    enum class Outcome { Finished, Failed, Challenged };

    // The callbacks run inside libcurl: they may record and queue, nothing
    // else (no libcurl call on this transfer's handles).
    CurlTransfer(const UrlRequest& request, const std::optional<UrlCredential>& credential,
                 ResponseCallback onResponse, DataCallback onData);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // None when the handle could not be made.
    CURL* handle() const { return handle_; }

    // The blocking road: runs the whole exchange on this thread.
    CURLcode perform();
    // Ends the exchange (Failed) once the check answers true; libcurl asks
    // about once a second, and more often while data flows. The check runs
    // on the performing thread.
    void abortWhen(std::function<bool()> check);
    // Once libcurl reported the end with code (outside its callbacks).
    Outcome complete(CURLcode code);
    // After Failed.
    const UrlError& error() const { return error_; }
    // After Challenged.
    UrlChallenge challenge(int previousFailureCount) const;
    // After Challenged: hands the held 401 and its body to the callbacks.
    void releaseHeldResponse();

    static UrlError errorForCode(CURLcode code, const char* detail);
    // libcurl's one-time set-up; every constructor runs it too.
    static void initialiseLibrary();

private:
    static size_t receiveHeader(char* data, size_t size, size_t count, void* user);
    static size_t receiveBody(char* data, size_t size, size_t count, void* user);
    static int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    void headerLine(std::string_view line);
    void finishHead();
    void commitResponse();
    bool configure(const UrlRequest& request, const std::optional<UrlCredential>& credential);

    CURL* handle_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string body_; // libcurl reads it in place
    char errorText_[CURL_ERROR_SIZE] = {};
    ResponseCallback onResponse_;
    DataCallback onData_;
    std::function<bool()> abortCheck_;

    UrlResponse building_;             // the head being read
    bool headOpen_ = false;            // between a status line and its blank line
    std::optional<UrlResponse> lastHead_;
    bool committed_ = false;
    bool holding_ = false;             // the final response is a challenge
    std::optional<UrlResponse> held_;
    std::string heldBody_;
    size_t bodyBytes_ = 0;
    bool tooLarge_ = false;
    bool callbackFailed_ = false;
    UrlError error_;
};

} // namespace platform
