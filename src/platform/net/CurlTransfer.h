#pragma once

#include "platform/net/ContentDecoder.h"
#include "platform/net/UrlChallenge.h"
#include "platform/net/UrlCredential.h"
#include "platform/net/UrlError.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// One HTTP or HTTPS exchange on a libcurl easy handle, driven either by the
// URL session's multi handle or by a blocking perform(). The libcurl
// callbacks only record, decode and pass on: the response head once it is
// known to be the final one (at the first body byte or at the end, so the
// heads of redirects and authentication probes never show), then the body
// pieces. A
// final 401 that asks for authentication is held back whole, so that its
// owner can decide, after libcurl has returned, whether to repeat the
// request with a credential. TLS peer and host verification stay on, only
// HTTP and HTTPS are followed, and a credential is never sent to another
// host than the one asked.
//
// The body's content codings are undone here (ContentDecoder), not inside
// libcurl, so that a transfer driven by a run loop can be paced: each turn
// of the loop does a bounded amount of work on the body (what each coding
// takes in and hands on, or the bytes of a body without codings), and past
// that the transfer waits for the next turn (libcurl paused, or the decoder
// holding the rest of what came).
class CurlTransfer {
public:
    using ResponseCallback = std::function<void(const UrlResponse&)>;
    using DataCallback = std::function<void(const uint8_t*, size_t)>;

    // A body past this many bytes, as received or decoded, ends the
    // transfer with ResourceTooLarge.
    static constexpr size_t kMaxBodyBytes = size_t(1) << 30;
    // The largest piece of a body libcurl hands over at once.
    static constexpr size_t kMaxPieceBytes = CURL_MAX_WRITE_SIZE;

    enum class Outcome { Finished, Failed, Challenged };

    // What the owner of a paced transfer does after a turn.
    enum class Turn {
        // Nothing more to hand on until libcurl brings more.
        Done,
        // More is held back: take another turn at the next one.
        Again,
        // Nothing held back, and libcurl waits paused: resume it.
        Resume,
        // The body cannot be decoded or stored; error() says why.
        Failed,
    };

    // The callbacks run inside libcurl: they may record and queue, nothing
    // else (no libcurl call on this transfer's handles).
    CurlTransfer(const UrlRequest& request, const std::optional<UrlCredential>& credential,
                 ResponseCallback onResponse, DataCallback onData);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // None when the handle could not be made or the request was refused
    // (an address or a credential that holds what none may, see
    // Url::refusesAddress and Url::refusesCredential); error() says why.
    CURL* handle() const { return handle_; }

    // The blocking road: runs the whole exchange on this thread.
    CURLcode perform();
    // Ends the exchange (Failed) once the check answers true; libcurl asks
    // about once a second, and more often while data flows. The check runs
    // on the performing thread.
    void abortWhen(std::function<bool()> check);
    // Once libcurl reported the end with code (outside its callbacks).
    Outcome complete(CURLcode code);
    // After Failed (or Turn::Failed), or when there is no handle.
    const UrlError& error() const { return error_; }
    // After Challenged.
    UrlChallenge challenge(int previousFailureCount) const;
    // After Challenged: hands the held 401 and its body to the callbacks, a
    // piece at a time as libcurl would (a paced transfer keeps what its
    // turn has no room for for later turns). False when the body cannot be
    // decoded or stored; error() says why.
    bool releaseHeldResponse();

    // Paces the body by turns of the caller's run loop: each turn gives an
    // allowance of work on the body, in bytes (what each coding takes in
    // and hands on, or the bytes of a body without codings); a piece that
    // libcurl brings is taken only while the allowance has room for it (an
    // allowance of kMaxPieceBytes has room for any), so the work never
    // passes it by more than a step of the decoder. The first allowance is
    // `firstAllowance` (none: the first piece waits for a turn); once it is
    // used the transfer stops and calls needTurn, inside libcurl or
    // outside, and its owner calls takeTurn() at its next turn. didWork
    // hears of the work as it is done, the held refusal's storing included.
    // Without pacing (the blocking road) everything is handed on as it
    // comes.
    void paceByTurns(size_t firstAllowance, std::function<void()> needTurn, std::function<void(size_t)> didWork);
    // A new turn's allowance: works on what was held back, up to it; what
    // is left is for the pieces libcurl brings until endTurn(). Outside
    // libcurl's callbacks.
    Turn takeTurn(size_t allowance);
    // The turn is over: what is left of its allowance goes, and the next
    // piece waits for another turn, so that the allowances that stand at
    // any time are those of one turn however many transfers were served
    // before.
    void endTurn();
    // Lets libcurl go on after a pause; outside its callbacks (the URL
    // session resumes, as it owns the calls into libcurl).
    void resume();
    // Body bytes that came and wait for a turn to be handed on.
    bool holdsBody() const { return backlogTaken_ < backlog_.size() || decoderHoldsInput(); }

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
    // Once, at the first body byte: the decoder of the response's codings;
    // false when they cannot be undone.
    bool chooseDecoder();
    // Takes a piece of the body as it came from the server.
    bool takeBody(const uint8_t* bytes, size_t length);
    // Hands decoded bytes on, up to the turn's allowance.
    bool drainDecoder();
    bool decoderHoldsInput() const { return decoder_ && decoder_->holdsInput(); }
    // Takes the released body's pieces while the turn's allowance lasts.
    bool takeBacklog();
    // Once the body came whole and nothing is held back: false when its
    // coded streams did not end with it.
    bool checkDecodedEnd();
    // Throws when the body grows past kMaxBodyBytes.
    void handOn(const uint8_t* bytes, size_t length);
    void askForTurn();
    // Whether this turn's allowance has room for a piece of `length` bytes.
    bool roomFor(size_t length) const;
    // Work done on the body, in bytes.
    void charge(size_t work);
    // Why the transfer failed, from what the callbacks noted or libcurl's
    // code.
    UrlError failure(CURLcode code) const;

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
    // The committed response's Content-Encoding.
    std::string contentEncoding_;
    std::string heldBody_; // as it came, codings and all
    // The held body once released, and how much of it was taken.
    std::string backlog_;
    size_t backlogTaken_ = 0;
    size_t bodyBytes_ = 0;     // handed on
    size_t receivedBytes_ = 0; // as they came, codings and all
    bool bodyComplete_ = false; // libcurl reported the end
    bool tooLarge_ = false;
    bool callbackFailed_ = false;
    UrlError error_;

    bool decoderChosen_ = false;
    std::unique_ptr<ContentDecoder> decoder_;
    bool decodeFailed_ = false;
    std::string decodeError_;
    // Pacing: what is left of this turn's allowance (unpaced: no limit).
    bool paced_ = false;
    size_t turnBytesLeft_ = SIZE_MAX;
    std::function<void()> needTurn_;
    std::function<void(size_t)> didWork_;
    // libcurl holds a piece for us until resume().
    bool paused_ = false;
};

} // namespace platform
