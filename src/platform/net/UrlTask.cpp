/*
 * Runs one load: resume() either starts a libcurl transfer or marks the task as reading a file,
 * and from then on the session's turns call takeTurn() with a part of the allowance, which the
 * transfer or the file reader uses before asking for another turn through scheduleTurn(). What a
 * transfer reports from inside libcurl is only queued with session_.post(), and the session later
 * runs it as one of the deliver methods. A good end goes through postFinish() and a bad one
 * through finishWithError(). end() drops the transfer and the file reader; it runs on a delivered
 * finish or failure, or on a challenge with no delegate.
 */
#include "platform/net/UrlTask.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/LocalFileReader.h"
#include "platform/net/Url.h"
#include "platform/net/UrlSession.h"
#include "platform/net/UrlTaskDelegate.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

UrlTask::UrlTask(UrlSession& session, UrlRequest request, std::weak_ptr<UrlTaskDelegate> delegate)
    : session_(session), request_(std::move(request)), delegate_(std::move(delegate))
{
}

// A running transfer or file load keeps its task alive (the session holds
// it), so none is inside libcurl here.
UrlTask::~UrlTask() = default;

void UrlTask::resume()
{
    // Only a suspended task starts; a second resume(), or one after cancel() or the end, does
    // nothing.
    if (state_ != State::Suspended)
        return;
    state_ = State::Running;
    // A file URL never makes a transfer; the file is opened at its first turn, so even its
    // response is reported from a turn.
    if (Url::parse(request_.url).scheme() == "file") {
        // A path that cannot be a file name (an escaped NUL) fails like a
        // missing file.
        filePath_ = Url::filePathOfUrl(request_.url);
        readsFile_ = true;
        scheduleTurn();
        return;
    }
    startTransfer(std::nullopt);
}

void UrlTask::cancel()
{
    if (state_ == State::Completed || state_ == State::Cancelled)
        return;
    // Retiring the transfer may drop the last other reference.
    auto keepAlive = shared_from_this();
    state_ = State::Cancelled;
    // The transfer goes to the session only while the session still holds it; otherwise the reset
    // below frees it here.
    if (transfer_ && transferAttached_)
        session_.retire(std::move(transfer_));
    transferAttached_ = false;
    transfer_.reset();
    file_.reset();
}

// Makes a fresh transfer, with a credential when a challenge answered with one, and hands it to
// the session; a failure on the way is queued as a report, not returned.
void UrlTask::startTransfer(const std::optional<UrlCredential>& credential)
{
    // The callbacks run inside libcurl: they only queue. The transfer is
    // this task's, so it never outlives it.
    transfer_ = std::make_unique<CurlTransfer>(
        request_, credential,
        [this](const UrlResponse& response) {
            session_.post(shared_from_this(), [response](UrlTask& task) { task.deliverResponse(response); });
        },
        [this](const uint8_t* bytes, size_t length) {
            // Both reports keep copies (the response by value, the bytes in a vector), so they
            // stay valid after the callback returns to libcurl.
            std::vector<uint8_t> piece(bytes, bytes + length);
            session_.post(shared_from_this(), [piece = std::move(piece)](UrlTask& task) { task.deliverData(piece); });
        });
    // Even the first piece waits for a part of a turn: transfers that
    // start together must not each take one outside the turn's allowance.
    transfer_->paceByTurns(0, [this] { scheduleTurn(); }, [this](size_t work) { session_.countBodyWork(work); });
    if (!transfer_->handle()) {
        UrlError error = transfer_->error();
        transfer_.reset();
        finishWithError(std::move(error));
        return;
    }
    // attach keeps the task alive until the transfer ends or is retired; transferAttached_ turns
    // true only once the session took it, and cancel() and takeTurn() check it before retiring or
    // resuming.
    if (!session_.attach(shared_from_this(), *transfer_)) {
        transfer_.reset();
        finishWithError({UrlError::Code::Unknown, "the transfer could not be started"});
        return;
    }
    transferAttached_ = true;
}

void UrlTask::transferDidComplete(int curlCode)
{
    // The session already took the transfer out, so the flag drops first, even for a task that was
    // cancelled or has ended.
    transferAttached_ = false;
    if (state_ != State::Running || !transfer_)
        return;
    switch (transfer_->complete(static_cast<CURLcode>(curlCode))) {
    case CurlTransfer::Outcome::Finished:
        finishAfterBody();
        break;
    case CurlTransfer::Outcome::Failed: {
        // What was held back is not handed on after the failure.
        UrlError error = transfer_->error();
        transfer_.reset();
        finishWithError(std::move(error));
        break;
    }
    case CurlTransfer::Outcome::Challenged:
        // The transfer is kept: deliverChallenge() needs it for the challenge and to release the
        // held response.
        session_.post(shared_from_this(), [](UrlTask& task) { task.deliverChallenge(); });
        break;
    }
}

void UrlTask::transferDidNotStart()
{
    transferAttached_ = false;
    if (state_ != State::Running || !transfer_)
        return;
    transfer_.reset();
    finishWithError({UrlError::Code::Unknown, "the transfer could not be started"});
}

void UrlTask::scheduleTurn()
{
    // A task waits in the session's line once at most; takeTurn() clears the flag first, so the
    // task can ask again from within its turn.
    if (turnRequested_)
        return;
    turnRequested_ = true;
    // The session holds the task until the turn, as it holds a running
    // transfer's.
    session_.requestTurn(shared_from_this());
}

void UrlTask::takeTurn(size_t allowance)
{
    turnRequested_ = false;
    if (state_ != State::Running)
        return;
    if (readsFile_) {
        readFile(allowance);
        return;
    }
    if (!transfer_)
        return;
    switch (transfer_->takeTurn(allowance)) {
    case CurlTransfer::Turn::Again:
        scheduleTurn();
        return;
    case CurlTransfer::Turn::Resume:
        // A transfer the session already took out only paces its held body, so there is nothing to
        // resume in libcurl.
        if (transferAttached_)
            session_.resume(*transfer_);
        return;
    case CurlTransfer::Turn::Failed: {
        UrlError error = transfer_->error();
        if (transferAttached_)
            session_.retire(std::move(transfer_));
        transferAttached_ = false;
        // Cleared so that no finish is posted after the failure.
        finishing_ = false;
        finishWithError(std::move(error));
        return;
    }
    case CurlTransfer::Turn::Done:
        // The finish is posted here only when transferDidComplete left it waiting for the held
        // body; clearing the flag first keeps it to one post.
        if (finishing_) {
            finishing_ = false;
            session_.postFinish(shared_from_this());
        }
        return;
    }
}

void UrlTask::endTurn()
{
    if (transfer_)
        transfer_->endTurn();
}

void UrlTask::finishAfterBody()
{
    // A body the transfer still holds back must be handed on before the finish, so the finish
    // waits for the turn that reports Done.
    if (transfer_ && transfer_->holdsBody()) {
        finishing_ = true;
        scheduleTurn();
        return;
    }
    session_.postFinish(shared_from_this());
}

bool UrlTask::openFile()
{
    // The default error: a URL with no file path fails with it, and the same error is passed to
    // open() for its own failure.
    UrlError error{UrlError::Code::FileDoesNotExist, "no such file: " + Url::redactedOnOneLine(request_.url)};
    if (filePath_)
        file_ = LocalFileReader::open(*filePath_, error);
    if (!file_) {
        finishWithError(error);
        return false;
    }
    // A file larger than a transfer's body limit is refused before any byte is read.
    if (static_cast<uint64_t>(file_->size()) > CurlTransfer::kMaxBodyBytes) {
        file_.reset();
        finishWithError({UrlError::Code::ResourceTooLarge, "the file passes " + std::to_string(CurlTransfer::kMaxBodyBytes) + " bytes"});
        return false;
    }
    UrlResponse response;
    response.url = request_.url;
    response.expectedContentLength = file_->size();
    session_.post(shared_from_this(), [response](UrlTask& task) { task.deliverResponse(response); });
    return true;
}

void UrlTask::readFile(size_t allowance)
{
    if (!file_ && !openFile())
        return;
    // What the pieces gave reaches the delegate in the turn that read them,
    // as a browser hands a local file's load over in the task that read it,
    // rather than a turn later (where a refresh may come first).
    size_t left = allowance;
    // With an allowance of 100 KiB this reads 64 KiB, leaving 36 KiB, then 36 KiB, leaving 0; with
    // 40 KiB it reads a single 40 KiB piece. A short piece lowers left by only its own size.
    while (left > 0 && !file_->atEnd()) {
        UrlError error;
        auto piece = file_->read(std::min(left, kFilePieceBytes), error);
        if (!piece) {
            file_.reset();
            finishWithError(error);
            return;
        }
        left -= std::min(left, piece->size());
        session_.countBodyWork(piece->size());
        if (!piece->empty())
            session_.post(shared_from_this(), [bytes = std::move(*piece)](UrlTask& task) { task.deliverData(bytes); });
    }
    // The finish follows the data reports posted above, since the session delivers a finish after
    // the reports posted before it.
    if (file_->atEnd()) {
        file_.reset();
        session_.postFinish(shared_from_this());
        return;
    }
    scheduleTurn();
}

void UrlTask::finishWithError(UrlError error)
{
    // A failure is queued like any report, so it reaches the delegate after those posted before
    // it.
    session_.post(shared_from_this(), [error = std::move(error)](UrlTask& task) { task.deliverFailure(error); });
}

void UrlTask::end()
{
    // The task becomes Completed even after a failure, so cancel() and resume() then do nothing.
    state_ = State::Completed;
    transfer_.reset();
    file_.reset();
    finishing_ = false;
}

void UrlTask::deliverResponse(const UrlResponse& response)
{
    if (auto delegate = delegate_.lock())
        delegate->urlTaskDidReceiveResponse(*this, response);
}

void UrlTask::deliverData(const std::vector<uint8_t>& bytes)
{
    // Counted even with no delegate, so handing the finished body over costs the same.
    bodyBytesHandedOn_ += bytes.size();
    if (auto delegate = delegate_.lock())
        delegate->urlTaskDidReceiveData(*this, bytes.data(), bytes.size());
}

void UrlTask::deliverFinish()
{
    // end() runs before the delegate hears, so a delegate that cancels or reads state() sees
    // Completed.
    end();
    if (auto delegate = delegate_.lock())
        delegate->urlTaskDidFinish(*this);
}

void UrlTask::deliverFailure(const UrlError& error)
{
    end();
    if (auto delegate = delegate_.lock())
        delegate->urlTaskDidFail(*this, error);
}

void UrlTask::deliverChallenge()
{
    // A challenge queued before a cancel or end finds no transfer and is dropped.
    if (!transfer_)
        return;
    auto delegate = delegate_.lock();
    if (!delegate) {
        // Nobody answers: the task ends with no failure report.
        end();
        return;
    }
    const UrlChallenge::Answer answer = delegate->urlTaskDidReceiveChallenge(*this, transfer_->challenge(credentialsOffered_));
    // The delegate may have cancelled the task meanwhile.
    if (state_ != State::Running || !transfer_)
        return;
    switch (answer.disposition) {
    case UrlChallenge::Answer::Disposition::UseCredential:
        // With kMaxCredentialOffers at 4, offers one to four each restart the transfer; a fifth
        // credential ends the task instead.
        if (answer.credential && credentialsOffered_ >= kMaxCredentialOffers) {
            finishWithError({UrlError::Code::UserCancelledAuthentication, "too many credentials were refused"});
            return;
        }
        if (answer.credential) {
            ++credentialsOffered_;
            // transferDidComplete already ran, so libcurl no longer holds the old transfer; it is
            // freed and a new one starts with the credential.
            transfer_.reset();
            startTransfer(answer.credential);
            return;
        }
        // UseCredential without a credential goes on as if without one.
        [[fallthrough]];
    case UrlChallenge::Answer::Disposition::ContinueWithoutCredential:
        // The held refusal becomes the response; when releasing it fails, the transfer's error is
        // reported.
        if (!transfer_->releaseHeldResponse()) {
            finishWithError(transfer_->error());
            return;
        }
        finishAfterBody();
        return;
    case UrlChallenge::Answer::Disposition::Cancel:
        finishWithError({UrlError::Code::UserCancelledAuthentication, "the authentication challenge was cancelled"});
        return;
    }
}

} // namespace platform
