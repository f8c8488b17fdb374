#include "platform/net/UrlSession.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/LocalFileReader.h"
#include "platform/net/Url.h"
#include "platform/net/UrlTask.h"
#include "platform/runloop/FileDescriptorSource.h"
#include "platform/runloop/RunLoopTimer.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A part of a turn has room for any piece libcurl hands over, so a
// transfer served always advances.
static_assert(UrlSession::kLeastBytesPerTurn >= CurlTransfer::kMaxPieceBytes);

struct UrlSession::State {
    struct Report {
        // A finish hands the whole body over: it waits for a turn.
        enum class Kind { Progress, Finish };

        std::shared_ptr<UrlTask> task;
        std::function<void(UrlTask&)> deliver;
        Kind kind = Kind::Progress;

        bool isCancelled() const { return !task || task->state() == UrlTask::State::Cancelled; }
    };

    CURLM* multi = nullptr;
    std::map<curl_socket_t, std::unique_ptr<FileDescriptorSource>> sockets;
    std::shared_ptr<RunLoopTimer> curlTimer;
    // Started or waiting to start.
    std::map<CURL*, std::shared_ptr<UrlTask>> transfers;
    // Transfers not yet in libcurl, in the order they were attached.
    std::deque<CURL*> waitingToStart;
    // Transfers retired while libcurl was running: freed once it returns.
    std::vector<std::unique_ptr<CurlTransfer>> retired;
    int insideCurl = 0;

    std::deque<Report> reports;
    std::shared_ptr<RunLoopTimer> deliveryTimer;

    // Tasks that wait for a turn, in the order they asked: the first ones
    // are served at the next turn, the others keep their places.
    std::deque<std::shared_ptr<UrlTask>> waitingForTurn;
    // Served at the last turn: their parts end with the next one.
    std::vector<std::weak_ptr<UrlTask>> servedLastTurn;
    // Finishes that wait for a turn, in the order the loads ended.
    std::deque<Report> finishes;
    std::shared_ptr<RunLoopTimer> turnTimer;
    size_t bodyWork = 0;
    size_t startedTransfers = 0;

    static int socketCallback(CURL*, curl_socket_t socket, int what, void* user, void*)
    {
        static_cast<State*>(user)->watchSocket(socket, what);
        return 0;
    }

    static int timerCallback(CURLM*, long timeoutMs, void* user)
    {
        static_cast<State*>(user)->setCurlTimer(timeoutMs);
        return 0;
    }

    // Inside libcurl: only run-loop sources change here.
    void watchSocket(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            sockets.erase(socket);
            return;
        }
        short events = 0;
        if (what & CURL_POLL_IN)
            events = static_cast<short>(events | POLLIN);
        if (what & CURL_POLL_OUT)
            events = static_cast<short>(events | POLLOUT);
        auto found = sockets.find(socket);
        if (found != sockets.end() && found->second) {
            found->second->setEvents(events);
            return;
        }
        sockets[socket] = FileDescriptorSource::watch(socket, events, [this, socket](short revents) {
            socketReady(socket, revents);
            return true;
        });
    }

    void setCurlTimer(long timeoutMs)
    {
        if (curlTimer)
            curlTimer->invalidate();
        curlTimer.reset();
        if (timeoutMs < 0)
            return;
        curlTimer = RunLoopTimer::schedule(static_cast<double>(timeoutMs) / 1000.0, false, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    void socketReady(curl_socket_t socket, short revents)
    {
        int mask = 0;
        if (revents & (POLLIN | POLLHUP))
            mask |= CURL_CSELECT_IN;
        if (revents & POLLOUT)
            mask |= CURL_CSELECT_OUT;
        if (revents & POLLERR)
            mask |= CURL_CSELECT_ERR;
        act(socket, mask);
    }

    void act(curl_socket_t socket, int mask)
    {
        int running = 0;
        ++insideCurl;
        const CURLMcode code = curl_multi_socket_action(multi, socket, mask, &running);
        --insideCurl;
        if (code != CURLM_OK)
            Log::line(std::string("UrlSession: ") + curl_multi_strerror(code));
        collectFinished();
        freeRetired();
    }

    // Outside libcurl's callbacks: the finished transfers leave the multi
    // handle, and their tasks queue what they ended with.
    void collectFinished()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message dies with the removal: copy it first.
            CURL* handle = message->easy_handle;
            const CURLcode result = message->data.result;
            std::shared_ptr<UrlTask> task;
            auto found = transfers.find(handle);
            if (found != transfers.end()) {
                task = std::move(found->second);
                transfers.erase(found);
            }
            curl_multi_remove_handle(multi, handle);
            if (task)
                task->transferDidComplete(result);
        }
    }

    void freeRetired()
    {
        if (insideCurl > 0)
            return;
        auto transfersToFree = std::move(retired);
        retired.clear();
        for (auto& transfer : transfersToFree)
            curl_multi_remove_handle(multi, transfer->handle());
    }

    void scheduleDelivery()
    {
        if (deliveryTimer && deliveryTimer->isValid())
            return;
        deliveryTimer = RunLoopTimer::schedule(0, false, [this] { deliver(); });
    }

    void scheduleTurn()
    {
        if (turnTimer && turnTimer->isValid())
            return;
        turnTimer = RunLoopTimer::schedule(0, false, [this] { takeTurn(); });
    }

    // The loads first in line get their parts of the turn's allowance; what
    // they handed on reaches the delegates before the turn ends, so one
    // turn of the loop never holds two turns' worth. Finished bodies are
    // handed over with what is left. Whatever still waits asks for the
    // next turn as it queues (a delegate that waits in a nested loop gets
    // its turns there).
    void takeTurn()
    {
        // Released inside its own callback, which GLib keeps alive.
        turnTimer.reset();
        endLastTurn();
        startWaiting();
        const size_t workBefore = bodyWork;
        serveWaiting();
        deliver();
        const size_t worked = bodyWork - workBefore;
        handOverFinishes(kBodyBytesPerTurn - std::min(kBodyBytesPerTurn, worked));
        if (!waitingToStart.empty() || !waitingForTurn.empty() || !finishes.empty())
            scheduleTurn();
    }

    // Libcurl connects each transfer it gets at its next timeout, all of
    // them in one call: a few a turn keep that call short however many
    // requests were made at once.
    void startWaiting()
    {
        size_t started = 0;
        while (started < kMostStartsPerTurn && !waitingToStart.empty()) {
            CURL* handle = waitingToStart.front();
            waitingToStart.pop_front();
            auto found = transfers.find(handle);
            if (found == transfers.end())
                continue;
            ++started;
            ++startedTransfers;
            if (curl_multi_add_handle(multi, handle) == CURLM_OK)
                continue;
            std::shared_ptr<UrlTask> task = std::move(found->second);
            transfers.erase(found);
            guardedCall("UrlSession: a start", [&task] { task->transferDidNotStart(); });
        }
    }

    // Parts left over from the last turn go: the parts that stand at any
    // time are one turn's, however many loads were served before it.
    void endLastTurn()
    {
        auto served = std::move(servedLastTurn);
        servedLastTurn.clear();
        for (const auto& weak : served) {
            if (auto task = weak.lock())
                task->endTurn();
        }
    }

    void serveWaiting()
    {
        std::erase_if(waitingForTurn, [](const auto& task) { return task->state() != UrlTask::State::Running; });
        if (waitingForTurn.empty())
            return;
        const size_t part = std::max(kLeastBytesPerTurn, kBodyBytesPerTurn / waitingForTurn.size());
        const size_t count = std::min(waitingForTurn.size(), kBodyBytesPerTurn / part);
        // Served tasks that want more ask again and queue behind those left
        // waiting now, so none of them is served twice in a turn.
        for (size_t served = 0; served < count; ++served) {
            std::shared_ptr<UrlTask> task = std::move(waitingForTurn.front());
            waitingForTurn.pop_front();
            servedLastTurn.push_back(task);
            guardedCall("UrlSession: a turn", [&task, part] { task->takeTurn(part); });
        }
    }

    // In the order the loads ended, while their bodies fit in what is left
    // of the turn's allowance, and the first one whatever its size: a
    // delegate's work on a whole body (its text made for a script, the
    // script's handlers) is paid in the turn it is handed over.
    void handOverFinishes(size_t room)
    {
        bool handedOver = false;
        while (!finishes.empty()) {
            if (finishes.front().isCancelled()) {
                finishes.pop_front();
                continue;
            }
            const size_t bytes = finishes.front().task->bodyBytesHandedOn();
            if (handedOver && bytes > room)
                return;
            room -= std::min(room, bytes);
            handedOver = true;
            Report report = std::move(finishes.front());
            finishes.pop_front();
            guardedCall("UrlSession: a delegate", [&report] { report.deliver(*report.task); });
        }
    }

    void deliver()
    {
        // Reports queued while these run get a timer of their own; this loop
        // usually takes them first.
        if (deliveryTimer)
            deliveryTimer->invalidate();
        while (!reports.empty()) {
            Report report = std::move(reports.front());
            reports.pop_front();
            if (report.isCancelled())
                continue;
            if (report.kind == Report::Kind::Finish) {
                finishes.push_back(std::move(report));
                scheduleTurn();
                continue;
            }
            guardedCall("UrlSession: a delegate", [&report] { report.deliver(*report.task); });
        }
    }
};

UrlSession& UrlSession::shared()
{
    // Never destroyed: run-loop sources may reach it while statics go.
    static UrlSession* session = new UrlSession();
    return *session;
}

UrlSession::UrlSession()
    : state_(std::make_unique<State>())
{
    CurlTransfer::initialiseLibrary();
    state_->multi = curl_multi_init();
    if (!state_->multi) {
        Log::line("UrlSession: no libcurl multi handle; asynchronous loads will fail");
        return;
    }
    curl_multi_setopt(state_->multi, CURLMOPT_SOCKETFUNCTION, &State::socketCallback);
    curl_multi_setopt(state_->multi, CURLMOPT_SOCKETDATA, state_.get());
    curl_multi_setopt(state_->multi, CURLMOPT_TIMERFUNCTION, &State::timerCallback);
    curl_multi_setopt(state_->multi, CURLMOPT_TIMERDATA, state_.get());
}

UrlSession::~UrlSession() = default;

std::shared_ptr<UrlTask> UrlSession::dataTask(UrlRequest request, std::weak_ptr<UrlTaskDelegate> delegate)
{
    return std::shared_ptr<UrlTask>(new UrlTask(*this, std::move(request), std::move(delegate)));
}

bool UrlSession::attach(const std::shared_ptr<UrlTask>& task, CurlTransfer& transfer)
{
    if (!state_->multi || !transfer.handle())
        return false;
    state_->transfers[transfer.handle()] = task;
    state_->waitingToStart.push_back(transfer.handle());
    state_->scheduleTurn();
    return true;
}

void UrlSession::retire(std::unique_ptr<CurlTransfer> transfer)
{
    if (!transfer)
        return;
    CURL* handle = transfer->handle();
    // The task may be the caller's last reference holder: keep it until the
    // handle is out.
    std::shared_ptr<UrlTask> task;
    auto found = state_->transfers.find(handle);
    if (found != state_->transfers.end()) {
        task = std::move(found->second);
        state_->transfers.erase(found);
    }
    // One that never started leaves libcurl nothing to take back (removing
    // it answers at once).
    std::erase(state_->waitingToStart, handle);
    if (state_->insideCurl > 0) {
        state_->retired.push_back(std::move(transfer));
        return;
    }
    if (handle)
        curl_multi_remove_handle(state_->multi, handle);
}

void UrlSession::resume(CurlTransfer& transfer)
{
    // libcurl may hand the piece it kept back at once, and the transfer may
    // end.
    ++state_->insideCurl;
    transfer.resume();
    --state_->insideCurl;
    state_->collectFinished();
    state_->freeRetired();
}

void UrlSession::requestTurn(std::shared_ptr<UrlTask> task)
{
    state_->waitingForTurn.push_back(std::move(task));
    state_->scheduleTurn();
}

void UrlSession::post(std::shared_ptr<UrlTask> task, std::function<void(UrlTask&)> report)
{
    state_->reports.push_back({std::move(task), std::move(report), State::Report::Kind::Progress});
    state_->scheduleDelivery();
}

void UrlSession::postFinish(std::shared_ptr<UrlTask> task)
{
    state_->reports.push_back({std::move(task), [](UrlTask& finished) { finished.deliverFinish(); }, State::Report::Kind::Finish});
    state_->scheduleDelivery();
}

void UrlSession::countBodyWork(size_t bytes)
{
    state_->bodyWork += bytes;
}

size_t UrlSession::bodyWorkBytes() const
{
    return state_->bodyWork;
}

size_t UrlSession::activeTransferCount() const
{
    return state_->transfers.size();
}

size_t UrlSession::startedTransferCount() const
{
    return state_->startedTransfers;
}

size_t UrlSession::pendingReportCount() const
{
    return state_->reports.size() + state_->finishes.size();
}

namespace {

UrlSession::Result readWholeFile(const UrlRequest& request)
{
    UrlSession::Result result;
    UrlError error{UrlError::Code::FileDoesNotExist, "no such file: " + Url::redactedOnOneLine(request.url)};
    std::unique_ptr<LocalFileReader> file;
    if (auto path = Url::filePathOfUrl(request.url))
        file = LocalFileReader::open(*path, error);
    if (file && static_cast<uint64_t>(file->size()) > CurlTransfer::kMaxBodyBytes) {
        file.reset();
        error = {UrlError::Code::ResourceTooLarge, "the file passes " + std::to_string(CurlTransfer::kMaxBodyBytes) + " bytes"};
    }
    if (!file) {
        result.error = error;
        return result;
    }
    UrlResponse response;
    response.url = request.url;
    response.expectedContentLength = file->size();
    result.response = response;
    result.data.reserve(static_cast<size_t>(file->size()));
    while (!file->atEnd()) {
        auto piece = file->read(UrlTask::kFilePieceBytes, error);
        if (!piece) {
            // As a task reports it: the response, then the failure.
            result.data.clear();
            result.error = error;
            return result;
        }
        result.data.insert(result.data.end(), piece->begin(), piece->end());
    }
    return result;
}

} // namespace

UrlSession::Result UrlSession::sendSynchronousRequest(const UrlRequest& request, const ChallengeHandler& onChallenge)
{
    if (Url::parse(request.url).scheme() == "file")
        return readWholeFile(request);

    std::optional<UrlCredential> credential;
    int credentialsOffered = 0;
    for (;;) {
        Result result;
        CurlTransfer transfer(
            request, credential, [&result](const UrlResponse& response) { result.response = response; },
            [&result](const uint8_t* bytes, size_t length) { result.data.insert(result.data.end(), bytes, bytes + length); });
        const CurlTransfer::Outcome outcome = transfer.complete(transfer.perform());
        if (outcome == CurlTransfer::Outcome::Finished)
            return result;
        if (outcome == CurlTransfer::Outcome::Failed) {
            result.error = transfer.error();
            return result;
        }
        UrlChallenge::Answer answer;
        answer.disposition = UrlChallenge::Answer::Disposition::ContinueWithoutCredential;
        if (onChallenge)
            answer = onChallenge(transfer.challenge(credentialsOffered));
        const bool offers = answer.disposition == UrlChallenge::Answer::Disposition::UseCredential && answer.credential;
        if (offers && credentialsOffered >= UrlTask::kMaxCredentialOffers) {
            answer.disposition = UrlChallenge::Answer::Disposition::Cancel;
        } else if (offers) {
            ++credentialsOffered;
            credential = answer.credential;
            continue;
        }
        if (answer.disposition == UrlChallenge::Answer::Disposition::Cancel) {
            result = Result();
            result.error = UrlError{UrlError::Code::UserCancelledAuthentication, "the authentication challenge was cancelled"};
            return result;
        }
        // The refusal was handed on as the response, as a task hands it on
        // before its body fails.
        if (!transfer.releaseHeldResponse()) {
            result.data.clear();
            result.error = transfer.error();
        }
        return result;
    }
}

} // namespace platform
