#pragma once

#include "platform/net/UrlCredential.h"
#include "platform/net/UrlError.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CurlTransfer;
class LocalFileReader;
class UrlSession;
class UrlTaskDelegate;

// One asynchronous load made by the URL session: HTTP and HTTPS through the
// session's libcurl multi handle, "file:" URLs by reading the file, the body
// paced by the session's turns either way (a file's pieces read in a turn
// are handed over in that turn). Its reports reach the delegate on the main
// run loop, queued and delivered only after libcurl has returned; its
// finish waits for a turn with room to hand the body over. The session
// keeps a running task alive; nothing reaches the delegate after cancel().
// Main thread only.
class UrlTask : public std::enable_shared_from_this<UrlTask> {
public:
    enum class State { Suspended, Running, Completed, Cancelled };

    // Bytes a file piece holds at most; a turn may read several.
    static constexpr size_t kFilePieceBytes = 64 * 1024;
    // Credentials one request offers at most: a delegate that answers every
    // refusal with another one ends with UserCancelledAuthentication rather
    // than asking for ever.
    static constexpr int kMaxCredentialOffers = 4;

    ~UrlTask();
    UrlTask(const UrlTask&) = delete;
    UrlTask& operator=(const UrlTask&) = delete;

    const UrlRequest& request() const { return request_; }
    State state() const { return state_; }

    // Starts a suspended task; nothing otherwise.
    void resume();
    // Stops the load; no report follows, also none already queued.
    void cancel();

private:
    friend class UrlSession;

    UrlTask(UrlSession& session, UrlRequest request, std::weak_ptr<UrlTaskDelegate> delegate);

    void startTransfer(const std::optional<UrlCredential>& credential);
    // The transfer stopped for this turn: it goes on at the next one.
    void scheduleTurn();
    // The session's turn, with this task's part of its allowance.
    void takeTurn(size_t allowance);
    // The session's next turn began: what is left of this one's part goes.
    void endTurn();
    // Body bytes the delegate got so far: what handing the finished body
    // over costs.
    size_t bodyBytesHandedOn() const { return bodyBytesHandedOn_; }
    // Finishes now, or once the body held back has been handed on.
    void finishAfterBody();
    // The session took the transfer out of libcurl: queue what it ended with.
    void transferDidComplete(int curlCode);
    // Libcurl refused the transfer when its turn to start came.
    void transferDidNotStart();
    // Opens the file and reports its response; false when it failed.
    bool openFile();
    // Reads pieces while the turn's part lasts.
    void readFile(size_t allowance);
    void finishWithError(UrlError error);

    // Deliveries, run by the session outside libcurl.
    void deliverResponse(const UrlResponse& response);
    void deliverData(const std::vector<uint8_t>& bytes);
    void deliverFinish();
    void deliverFailure(const UrlError& error);
    void deliverChallenge();
    void end();

    UrlSession& session_;
    UrlRequest request_;
    std::weak_ptr<UrlTaskDelegate> delegate_;
    State state_ = State::Suspended;
    // A "file:" URL: the body comes from a file, not a transfer.
    bool readsFile_ = false;
    std::optional<std::string> filePath_;
    std::unique_ptr<CurlTransfer> transfer_;
    bool transferAttached_ = false;
    // Credentials offered so far; each one a later challenge sees refused.
    int credentialsOffered_ = 0;
    std::unique_ptr<LocalFileReader> file_;
    size_t bodyBytesHandedOn_ = 0;
    // Waiting in the session for the next turn.
    bool turnRequested_ = false;
    // The transfer ended well; the finish waits for the body held back.
    bool finishing_ = false;
};

} // namespace platform
