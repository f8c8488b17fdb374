#pragma once

#include "platform/net/UrlChallenge.h"
#include "platform/net/UrlError.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class CurlTransfer;
class UrlTask;
class UrlTaskDelegate;

// URL loading for the main thread: asynchronous tasks driven by the main run
// loop (one libcurl multi handle whose sockets and timer are run-loop
// sources) and blocking requests on an easy handle of their own. Every report
// a transfer makes inside libcurl is queued and handed to its delegate at a
// later run-loop turn, when libcurl has returned and may be called again.
//
// Response bodies come paced: at each turn of the run loop the loads that
// wait for one (transfers and file reads) share an allowance of
// kBodyBytesPerTurn bytes of work (what each of a body's codings takes in
// and hands on, or the bytes of a body without codings), in parts of
// kLeastBytesPerTurn at least: when more wait than the allowance has parts
// for, those first in line are served and the others keep their places for
// the next turns, so every load advances. A part lasts until the next turn;
// once it is used the load stops until it is served again. What is left of
// the allowance goes to handing finished bodies over to their delegates
// (each costs its size, as the delegate's work on a whole body does), in
// the order they finished, one a turn at least; the others wait for later
// turns. However fast the bytes come, however much or little a compressed
// piece stands for and however many responses stream or end at once, a
// turn's work stays a few milliseconds and frames keep their pace.
class UrlSession {
public:
    static constexpr size_t kBodyBytesPerTurn = 256 * 1024;
    static constexpr size_t kLeastBytesPerTurn = 16 * 1024;
    // Transfers a turn hands to libcurl at most: starting a connection is
    // work too, and many requests made at once start over the next turns.
    static constexpr size_t kMostStartsPerTurn = kBodyBytesPerTurn / kLeastBytesPerTurn;

    static UrlSession& shared();

    // A suspended task; resume() starts it. The delegate is not held.
    std::shared_ptr<UrlTask> dataTask(UrlRequest request, std::weak_ptr<UrlTaskDelegate> delegate);

    struct Result {
        std::optional<UrlResponse> response;
        std::vector<uint8_t> data;
        std::optional<UrlError> error;
    };
    // Asked after libcurl returned, between attempts; no handler means the
    // refusal is taken as the response.
    using ChallengeHandler = std::function<UrlChallenge::Answer(const UrlChallenge&)>;
    // Blocks until the load ends (the run loop does not turn meanwhile).
    Result sendSynchronousRequest(const UrlRequest& request, const ChallengeHandler& onChallenge);

    // Transfers the session holds now, in libcurl or waiting to start
    // (tests).
    size_t activeTransferCount() const;
    // Transfers handed to libcurl so far (tests).
    size_t startedTransferCount() const;
    // Reports queued and not yet delivered, finishes that wait for a turn
    // included (tests).
    size_t pendingReportCount() const;
    // Work the asynchronous transfers did on their bodies so far, in bytes:
    // what each of a body's codings took in and handed on, and the bytes of
    // a body without codings (tests).
    size_t bodyWorkBytes() const;

private:
    friend class UrlTask;

    UrlSession();
    ~UrlSession();
    UrlSession(const UrlSession&) = delete;
    UrlSession& operator=(const UrlSession&) = delete;

    // Takes a transfer in: libcurl gets it at a coming turn, at most
    // kMostStartsPerTurn a turn, in the order they came. The session keeps
    // the task alive until the transfer ends or is retired. False when no
    // transfer can start at all.
    bool attach(const std::shared_ptr<UrlTask>& task, CurlTransfer& transfer);
    // Takes a transfer out of the multi handle (or out of the line to start)
    // and frees it; inside a libcurl call that waits until libcurl has
    // returned.
    void retire(std::unique_ptr<CurlTransfer> transfer);
    // Lets a transfer that paused for its next turn go on.
    void resume(CurlTransfer& transfer);
    // The task's transfer stopped for this turn: it takes a part of the next
    // one. Inside libcurl too (it only queues).
    void requestTurn(std::shared_ptr<UrlTask> task);
    void post(std::shared_ptr<UrlTask> task, std::function<void(UrlTask&)> report);
    // The task's load ended well: after the reports posted before it, its
    // finish waits for a turn with room to hand its body over.
    void postFinish(std::shared_ptr<UrlTask> task);
    // Inside libcurl too (it only counts).
    void countBodyWork(size_t bytes);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
