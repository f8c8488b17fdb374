/*
 * Tests UrlSession's delegate-driven data tasks and its blocking sendSynchronousRequest. The loads
 * go to a local TestHttpServer and to files in a temporary folder made for each test. Most tests
 * start a task, turn the main RunLoop until the RecordingDelegate has heard finish or fail, and
 * then check the order of reports, the body, the response fields, the error code and what the
 * server saw. The fixture sends log lines into a shared vector so a test can look for or count
 * messages. TearDown clears the sink and removes the folder.
 */
#include "platform/net/UrlSession.h"

#include "platform/Log.h"
#include "platform/net/HttpFetch.h"
#include "platform/runloop/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/net/UrlTask.h"
#include "platform/net/UrlTaskDelegate.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::RunLoop;
using platform::UrlChallenge;
using platform::UrlError;
using platform::UrlRequest;
using platform::UrlResponse;
using platform::UrlSession;
using platform::UrlTask;

namespace {

// A ceiling on each wait: a load that never ends fails its assertion after this long instead of
// stalling the suite.
constexpr double kGenerousSeconds = 20.0;

// Answers 200 to user:secret and a 401 with a body to anything else.
void protectedPage(const TestHttpServer::Request& request, TestHttpServer::Response& response)
{
    // An absent Authorization header never equals the expected value, so a request without a
    // credential gets the 401.
    if (request.header("Authorization") == TestHttpServer::basicAuthorization("user", "secret")) {
        response.body = "welcome";
        return;
    }
    // The 401 with a WWW-Authenticate field is what UrlSession turns into a challenge; a caller
    // that goes on without a credential gets "denied" as the body.
    response.status = 401;
    response.reason = "Unauthorized";
    response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
    response.body = "denied";
}

// Records each report as a string, in order. afterResponse and afterData let a test act from
// inside a report, for example to cancel or start a load, and answer chooses how a challenge is
// met.
class RecordingDelegate : public platform::UrlTaskDelegate {
public:
    void urlTaskDidReceiveResponse(UrlTask& task, const UrlResponse& received) override
    {
        // Called first in every report, so one report off the main thread leaves onMainThread
        // false for good.
        insideNow();
        events.push_back("response:" + std::to_string(received.statusCode));
        response = received;
        // Runs after the response is stored, so a hook that starts or cancels loads sees it
        // already recorded.
        if (afterResponse)
            afterResponse(task);
    }
    void urlTaskDidReceiveData(UrlTask& task, const uint8_t* bytes, size_t length) override
    {
        insideNow();
        events.push_back("data");
        body.append(reinterpret_cast<const char*>(bytes), length);
        if (afterData)
            afterData(task);
    }
    void urlTaskDidFinish(UrlTask&) override
    {
        insideNow();
        events.push_back("finish");
        ended = true;
    }
    void urlTaskDidFail(UrlTask&, const UrlError& received) override
    {
        insideNow();
        events.push_back("fail");
        error = received;
        ended = true;
    }
    UrlChallenge::Answer urlTaskDidReceiveChallenge(UrlTask&, const UrlChallenge& challenge) override
    {
        insideNow();
        // The failure count goes into the event, so a retried challenge shows as
        // "challenge:0,challenge:1".
        events.push_back("challenge:" + std::to_string(challenge.previousFailureCount));
        lastChallenge = challenge;
        if (answer)
            return answer(challenge);
        // Without an answer set this is a default Answer, which the challenge tests show ends the
        // load in fail.
        return {};
    }

    // For example, events {"response:200", "data", "finish"} give "response:200,data,finish"; used
    // both in assertions and in failure messages.
    std::string joined() const
    {
        std::string text;
        for (const auto& event : events)
            text += (text.empty() ? "" : ",") + event;
        return text;
    }

    // Reports come from the run loop on the main thread only.
    void insideNow() { onMainThread = onMainThread && RunLoop::main().isCurrentThreadMain(); }

    std::vector<std::string> events;
    std::string body;
    std::optional<UrlResponse> response;
    std::optional<UrlError> error;
    std::optional<UrlChallenge> lastChallenge;
    // Set by finish or fail; this is what waitUntilEnded waits for.
    bool ended = false;
    bool onMainThread = true;
    // Called from inside the report, while the session is delivering it.
    std::function<void(UrlTask&)> afterResponse;
    std::function<void(UrlTask&)> afterData;
    std::function<UrlChallenge::Answer(const UrlChallenge&)> answer;
};

class UrlSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the main run loop exist, on the test's thread, before any task is made.
        RunLoop::main();
        // The sink holds its own shared_ptr to the vector, not the fixture, so the vector lives as
        // long as the sink needs it.
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
        // mkdtemp replaces the Xs in place, so on success pattern holds the new folder's path;
        // null stops SetUp.
        char pattern[] = "/tmp/tiku-url-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        server_.handle("/ok", [](const auto&, auto& response) {
            // The quoted charset parameter should come back as mimeType "text/plain" and
            // textEncodingName "utf-8", without quotes.
            response.headers.emplace_back("Content-Type", "text/plain; charset=\"utf-8\"");
            // Two fields whose names differ only in case; the response should merge them in order
            // as "a, b".
            response.headers.emplace_back("X-Twice", "a");
            response.headers.emplace_back("x-twice", "b");
            response.body = "hello";
        });
        server_.handle("/auth", protectedPage);
    }

    void TearDown() override
    {
        platform::Log::setSink(nullptr);
        // The error_code overload reports a failure instead of throwing, so TearDown always
        // finishes.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string writeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = folder_ + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is whole before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Resumes at once and returns the task, so the caller can keep it, drop it or cancel it.
    std::shared_ptr<UrlTask> start(const UrlRequest& request, const std::shared_ptr<RecordingDelegate>& delegate)
    {
        auto task = UrlSession::shared().dataTask(request, delegate);
        task->resume();
        return task;
    }

    void waitUntilEnded(const std::shared_ptr<RecordingDelegate>& delegate)
    {
        // An ASSERT here leaves only this helper; the test goes on after it, with the events in
        // the failure message.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, kGenerousSeconds)) << delegate->joined();
    }

    // Turns the loop until every report queued so far was delivered.
    void drain()
    {
        // Its result is not checked: callers then assert on what was delivered.
        RunLoop::main().runUntil([] { return UrlSession::shared().pendingReportCount() == 0; }, kGenerousSeconds);
    }

    std::string logText() const
    {
        std::string text;
        for (const auto& line : *log_)
            text += line + "\n";
        return text;
    }

    TestHttpServer server_;
    std::string folder_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(UrlSessionTest, AFileLoadsInPiecesAsANonHttpResponse)
{
    // Two whole pieces and 100 bytes more make three data reports. 'A' and 'Z' mark the first and
    // last bytes, so pieces out of order or cut short show in the body.
    std::string contents(UrlTask::kFilePieceBytes * 2 + 100, 'x');
    contents[0] = 'A';
    contents.back() = 'Z';
    const std::string path = writeFile("big.bin", contents);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({platform::Url::fileUrlForPath(path)}, delegate);
    // Nothing is reported from inside resume().
    EXPECT_TRUE(delegate->events.empty());
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->joined(), "response:0,data,data,data,finish");
    EXPECT_EQ(delegate->body, contents);
    ASSERT_TRUE(delegate->response);
    EXPECT_FALSE(delegate->response->isHttp);
    // A file response is not HTTP and has status code 0, and its expected length is the file's
    // size.
    EXPECT_EQ(delegate->response->expectedContentLength, static_cast<int64_t>(contents.size()));
    EXPECT_EQ(task->state(), UrlTask::State::Completed);
    EXPECT_TRUE(delegate->onMainThread);
}

// A small file's whole load (response, body, end) reaches the delegate in
// the turn of the loop that read it, as a browser hands a local file's load
// over in one task: none of it waits for a turn more, which a refresh may
// come before.
TEST_F(UrlSessionTest, ASmallFileReachesTheDelegateInTheTurnThatReadsIt)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({platform::Url::fileUrlForPath(writeFile("small.txt", "small"))}, delegate);
    // Stops as soon as the delegate heard anything or a report is queued. If the load were spread
    // over turns, the events would be partial here, or reports would still be pending.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return !delegate->events.empty() || UrlSession::shared().pendingReportCount() > 0; }, kGenerousSeconds));
    EXPECT_EQ(delegate->joined(), "response:0,data,finish");
    EXPECT_EQ(delegate->body, "small");
    EXPECT_EQ(UrlSession::shared().pendingReportCount(), 0u);
}

TEST_F(UrlSessionTest, AnEmptyFileHasAResponseAndNoData)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({platform::Url::fileUrlForPath(writeFile("empty", ""))}, delegate);
    waitUntilEnded(delegate);
    // A zero-length file gets no data report at all, not an empty one.
    EXPECT_EQ(delegate->joined(), "response:0,finish");
}

// A named pipe nobody writes is refused as it is opened, on the main
// thread, without waiting for a writer; both ways say what the file is.
TEST_F(UrlSessionTest, MissingFilesDirectoriesAndNamedPipesFail)
{
    // A named pipe that no one ever opens for writing; opening it for reading would block if the
    // session waited for a writer.
    ASSERT_EQ(mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        UrlError::Code code;
        std::string description;
    };
    // Missing file, missing parent folder, folder and pipe, each with its exact description,
    // checked on both roads.
    const Case cases[] = {
        {folder_ + "/none.txt", UrlError::Code::FileDoesNotExist, folder_ + "/none.txt: it does not exist"},
        {folder_ + "/none/deeper.txt", UrlError::Code::FileDoesNotExist,
         folder_ + "/none/deeper.txt: it does not exist"},
        {folder_, UrlError::Code::FileNotReadable, folder_ + ": it is a folder"},
        {folder_ + "/pipe", UrlError::Code::FileNotReadable, folder_ + "/pipe: it is not a regular file"},
    };
    for (const Case& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto task = start({platform::Url::fileUrlForPath(c.path)}, delegate);
        waitUntilEnded(delegate);
        EXPECT_EQ(delegate->joined(), "fail") << c.path;
        ASSERT_TRUE(delegate->error);
        EXPECT_EQ(delegate->error->code, c.code) << c.path;
        EXPECT_EQ(delegate->error->description, c.description);

        const UrlSession::Result sync =
            UrlSession::shared().sendSynchronousRequest({platform::Url::fileUrlForPath(c.path)}, nullptr);
        // A failure gives an error and no response.
        EXPECT_FALSE(sync.response) << c.path;
        ASSERT_TRUE(sync.error) << c.path;
        EXPECT_EQ(sync.error->code, c.code) << c.path;
        EXPECT_EQ(sync.error->description, c.description);
    }
}

TEST_F(UrlSessionTest, AnHttpLoadReportsTheResponseWithMergedFieldsThenDataThenFinish)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({server_.url("/ok")}, delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->events.front(), "response:200");
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(delegate->body, "hello");
    ASSERT_TRUE(delegate->response);
    const UrlResponse& response = *delegate->response;
    EXPECT_TRUE(response.isHttp);
    EXPECT_EQ(response.reasonPhrase, "OK");
    // headerValue finds the field whatever its case, and duplicates are joined with ", " in the
    // order sent.
    EXPECT_EQ(response.headerValue("X-TWICE"), std::optional<std::string>("a, b"));
    EXPECT_EQ(response.mimeType, "text/plain");
    EXPECT_EQ(response.textEncodingName, std::optional<std::string>("utf-8"));
    // The length of "hello", taken from Content-Length.
    EXPECT_EQ(response.expectedContentLength, 5);
    EXPECT_TRUE(delegate->onMainThread);
    // The transfer is let go once it finishes.
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
}

TEST_F(UrlSessionTest, ChunkedBodiesHaveNoExpectedLength)
{
    // A body sent in chunks with pauses has no Content-Length, so its length stays unknown.
    server_.handle("/chunked", [](const auto&, auto& response) {
        response.chunks = {"one,", "two,", "three"};
        response.chunkPauseSeconds = 0.02;
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({server_.url("/chunked")}, delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->body, "one,two,three");
    ASSERT_TRUE(delegate->response);
    EXPECT_EQ(delegate->response->expectedContentLength, UrlResponse::kUnknownLength);
}

TEST_F(UrlSessionTest, CancellingFromAReportStopsEverythingAfterIt)
{
    server_.handle("/slow-chunks", [](const auto&, auto& response) {
        response.chunks = {"first", "second", "third"};
        response.chunkPauseSeconds = 0.05;
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    // Cancels from inside the first data report, while the server still has two chunks to send.
    delegate->afterData = [](UrlTask& task) { task.cancel(); };
    auto task = start({server_.url("/slow-chunks")}, delegate);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty() && delegate->events.back() == "data"; },
                                         kGenerousSeconds));
    // Cancelling takes effect at once, before the loop turns again.
    EXPECT_EQ(task->state(), UrlTask::State::Cancelled);
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
    // A later load runs through the same multi handle; by its end the
    // cancelled one had every chance to report.
    auto fence = std::make_shared<RecordingDelegate>();
    auto fenceTask = start({server_.url("/ok")}, fence);
    waitUntilEnded(fence);
    drain();
    // Only the response and the first piece: the later chunks and the finish are never reported.
    EXPECT_EQ(delegate->joined(), "response:200,data");
    // Nothing went wrong enough to log under the session's prefix.
    EXPECT_EQ(logText().find("UrlSession:"), std::string::npos) << logText();
}

TEST_F(UrlSessionTest, AReportMayStartAnotherLoad)
{
    auto second = std::make_shared<RecordingDelegate>();
    std::shared_ptr<UrlTask> secondTask;
    auto first = std::make_shared<RecordingDelegate>();
    // Starts the second load from inside the first one's response report; secondTask lives outside
    // so the task is kept.
    first->afterResponse = [&](UrlTask&) { secondTask = start({server_.url("/ok")}, second); };
    auto firstTask = start({server_.url("/ok")}, first);
    waitUntilEnded(first);
    waitUntilEnded(second);
    EXPECT_EQ(second->body, "hello");
    EXPECT_EQ(logText().find("UrlSession:"), std::string::npos) << logText();
}

TEST_F(UrlSessionTest, ATaskLetGoOfStillEndsAndIsReleased)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<UrlTask> watch;
    {
        auto task = start({server_.url("/ok")}, delegate);
        // The test keeps only a weak reference; its own shared_ptr goes at the end of the block.
        watch = task;
    }
    // The session keeps the task alive while it loads.
    EXPECT_FALSE(watch.expired());
    waitUntilEnded(delegate);
    drain();
    EXPECT_EQ(delegate->body, "hello");
    // Once the task has ended and its reports are delivered, the session lets go of it too.
    EXPECT_TRUE(watch.expired());
}

TEST_F(UrlSessionTest, FailuresCarryTheirKind)
{
    // The reply waits 30 seconds, far longer than the 0.2 second timeout below.
    server_.handle("/never", [](const auto&, auto& response) { response.delaySeconds = 30; });
    struct Case {
        const char* name;
        UrlRequest request;
        UrlError::Code code;
    };
    UrlRequest timed{server_.url("/never")};
    timed.timeoutSeconds = 0.2;
    // A port with nothing listening, a timeout, a scheme the session does not load, and a TLS
    // handshake with a server that speaks plain HTTP.
    const Case cases[] = {
        {"refused", {"http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/"}, UrlError::Code::CannotConnectToHost},
        {"timed out", timed, UrlError::Code::TimedOut},
        {"unsupported scheme", {"ftp://127.0.0.1/x"}, UrlError::Code::UnsupportedUrl},
        {"tls to a plain server", {"https://127.0.0.1:" + std::to_string(server_.port()) + "/ok"}, UrlError::Code::SecureConnectionFailed},
    };
    for (const Case& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto task = start(c.request, delegate);
        waitUntilEnded(delegate);
        EXPECT_EQ(delegate->joined(), "fail") << c.name;
        ASSERT_TRUE(delegate->error) << c.name;
        EXPECT_EQ(delegate->error->code, c.code) << c.name << ": " << delegate->error->description;
    }
}

// libcurl reads an address with a NUL only up to it, refuses one with a
// space or a control character itself and escapes U+0085 or U+2028 onto the
// wire: every road refuses them all alike, as the same bad address, and
// says so, rather than fetch another address.
TEST_F(UrlSessionTest, AnAddressWithAControlCharacterFailsAsABadUrlOnEveryRoad)
{
    struct Case {
        const char* name;
        std::string inside;
        const char* holds; // as the refusal names it
    };
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), "a NUL character"},
        {"space", " ", "a space"},
        {"tab", "\t", "a control character"},
        {"line feed", "\n", "a control character"},
        {"SOH", "\x01", "a control character"},
        {"DEL", "\x7f", "a control character"},
        {"next line", "\xC2\x85", "a control character"},
        {"line separator", "\xE2\x80\xA8", "a line separator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count below sees only this case's lines.
        log_->clear();
        // The character sits inside the path with an "x" after it, so a reading that stops at it
        // would fetch plain "/ok".
        const std::string url = server_.url("/ok") + c.inside + "x";

        auto delegate = std::make_shared<RecordingDelegate>();
        auto task = start({url}, delegate);
        waitUntilEnded(delegate);
        EXPECT_EQ(delegate->joined(), "fail");
        ASSERT_TRUE(delegate->error);
        EXPECT_EQ(delegate->error->code, UrlError::Code::BadUrl) << delegate->error->description;

        // The same address refused by the blocking road as well.
        const UrlSession::Result blocking = UrlSession::shared().sendSynchronousRequest({url}, nullptr);
        EXPECT_FALSE(blocking.response);
        ASSERT_TRUE(blocking.error);
        EXPECT_EQ(blocking.error->code, UrlError::Code::BadUrl) << blocking.error->description;

        // And by HttpFetch: no status, no body.
        const platform::HttpFetch::Response fetched = platform::HttpFetch::get(url);
        EXPECT_FALSE(fetched.ok);
        EXPECT_EQ(fetched.status, 0);
        EXPECT_TRUE(fetched.body.empty());

        // The refusal shows each such character as "?" except a space, which it shows as it is; a
        // tab gives ".../ok?x".
        const std::string shown = c.inside == " " ? " " : "?";
        const std::string line = "Error: Refused the address " + server_.url("/ok") + shown + "x: it holds " + c.holds;
        // One line for each of the three roads.
        EXPECT_EQ(std::count(log_->begin(), log_->end(), line), 3) << logText();
    }
    // No case reached the server, not even the NUL case as a cut-short "/ok".
    EXPECT_EQ(server_.requestCount("/ok"), 0u);
}

TEST_F(UrlSessionTest, HeadEndsWithoutWaitingForABody)
{
    UrlRequest request{server_.url("/ok"), "HEAD"};
    // Shorter than waitUntilEnded's 20 seconds: a load that waited for the five bytes
    // Content-Length promises would time out and report fail, not finish.
    request.timeoutSeconds = 15;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start(request, delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->joined(), "response:200,finish");
    // The length still comes from the header, though no body follows.
    EXPECT_EQ(delegate->response->expectedContentLength, 5);
    const auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "HEAD");
}

TEST_F(UrlSessionTest, MethodsBodiesAndHeadersGoOutAsGiven)
{
    server_.handle("/echo", [](const auto&, auto& response) { response.body = "ok"; });
    struct Case {
        const char* name;
        UrlRequest request;
        const char* method;
        const char* body;
        bool hasLength;
    };
    UrlRequest get{server_.url("/echo")};
    UrlRequest postNothing{server_.url("/echo"), "POST"};
    // The fourth field is the optional body: absent for postNothing, present but empty here, and a
    // present body sends a Content-Length even when empty.
    UrlRequest postEmpty{server_.url("/echo"), "POST", {}, std::string()};
    // The method goes out in lower case as given, and an empty header value is still sent.
    UrlRequest put{server_.url("/echo"), "put", {{"X-One", "1"}, {"X-Empty", ""}}, std::string("data")};
    UrlRequest getWithBody{server_.url("/echo"), "GET", {}, std::string("b")};
    const Case cases[] = {
        {"get", get, "GET", "", false},
        {"post without body", postNothing, "POST", "", false},
        {"post with empty body", postEmpty, "POST", "", true},
        {"lower-case put", put, "put", "data", true},
        {"get with body", getWithBody, "GET", "b", true},
    };
    for (const Case& c : cases) {
        const size_t before = server_.requests().size();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto task = start(c.request, delegate);
        waitUntilEnded(delegate);
        const auto seen = server_.requests();
        ASSERT_EQ(seen.size(), before + 1) << c.name;
        const auto& request = seen.back();
        EXPECT_EQ(request.method, c.method) << c.name;
        EXPECT_EQ(request.body, c.body) << c.name;
        EXPECT_EQ(request.header("Content-Length").has_value(), c.hasLength) << c.name;
        // No request carries an Expect field, whatever its body.
        EXPECT_FALSE(request.header("Expect")) << c.name;
        for (const auto& [name, value] : c.request.headers)
            EXPECT_EQ(request.header(name), std::optional<std::string>(value)) << c.name << " " << name;
    }
}

TEST_F(UrlSessionTest, HeaderFieldsThatWouldSplitTheRequestAreLeftOut)
{
    server_.handle("/echo", [](const auto&, auto& response) { response.body = "ok"; });
    // A value holding CR LF and a name holding a space are both left out, while the good field
    // still goes.
    UrlRequest request{server_.url("/echo"), "GET", {{"X-Good", "yes"}, {"X-Bad", "a\r\nX-Injected: 1"}, {"Bad Name", "v"}}};
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start(request, delegate);
    waitUntilEnded(delegate);
    const auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("X-Good"), std::optional<std::string>("yes"));
    // The CR LF did not smuggle in a field of its own.
    EXPECT_FALSE(seen[0].header("X-Injected"));
    EXPECT_FALSE(seen[0].header("X-Bad"));
    EXPECT_NE(logText().find("left out the header field \"X-Bad\""), std::string::npos) << logText();
}

TEST_F(UrlSessionTest, RedirectsShowOnlyTheFinalResponseAndBody)
{
    const std::string target = server_.url("/ok");
    server_.handle("/moved", [target](const auto&, auto& response) {
        response.status = 302;
        response.reason = "Found";
        response.headers.emplace_back("Location", target);
        response.body = "moved away";
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = start({server_.url("/moved")}, delegate);
    waitUntilEnded(delegate);
    // The 302 and its "moved away" body are never reported: only the final response, whose url is
    // the target.
    EXPECT_EQ(delegate->events.front(), "response:200");
    EXPECT_EQ(delegate->body, "hello");
    EXPECT_EQ(delegate->response->url, target);
}

TEST_F(UrlSessionTest, AChallengeIsAnsweredAfterLibcurlReturned)
{
    struct Case {
        const char* name;
        std::optional<platform::UrlCredential> credential;
        UrlChallenge::Answer::Disposition firstAnswer;
        const char* events;
        const char* body;
    };
    using Disposition = UrlChallenge::Answer::Disposition;
    // Right credential: one challenge, then 200. Wrong: a second challenge with one failure,
    // default answer, fail. Without: the 401 itself with its body. Cancel: fail at once.
    const Case cases[] = {
        {"right credential", platform::UrlCredential{"user", "secret"}, Disposition::UseCredential, "challenge:0,response:200,data,finish", "welcome"},
        {"wrong credential", platform::UrlCredential{"user", "wrong"}, Disposition::UseCredential, "challenge:0,challenge:1,fail", ""},
        {"without credential", std::nullopt, Disposition::ContinueWithoutCredential, "challenge:0,response:401,data,finish", "denied"},
        {"cancelled", std::nullopt, Disposition::Cancel, "challenge:0,fail", ""},
    };
    for (const Case& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answer = [&c](const UrlChallenge& challenge) {
            UrlChallenge::Answer answer;
            // Only the first challenge gets the case's answer; later ones get a default Answer,
            // which gives up.
            if (challenge.previousFailureCount == 0) {
                answer.disposition = c.firstAnswer;
                answer.credential = c.credential;
            }
            return answer;
        };
        auto task = start({server_.url("/auth")}, delegate);
        waitUntilEnded(delegate);
        EXPECT_EQ(delegate->joined(), c.events) << c.name;
        EXPECT_EQ(delegate->body, c.body) << c.name;
        // Every case that fails here fails as a cancelled authentication.
        if (delegate->error) {
            EXPECT_EQ(delegate->error->code, UrlError::Code::UserCancelledAuthentication) << c.name;
        }
        ASSERT_TRUE(delegate->lastChallenge) << c.name;
        // The challenge names the host and carries the WWW-Authenticate value unparsed.
        EXPECT_EQ(delegate->lastChallenge->host, "127.0.0.1");
        EXPECT_EQ(delegate->lastChallenge->authenticate, "Basic realm=\"test\"");
    }
    EXPECT_EQ(logText().find("UrlSession:"), std::string::npos) << logText();
}

TEST_F(UrlSessionTest, ACredentialNeverFollowsARedirectToAnotherHost)
{
    TestHttpServer other;
    other.handle("/landing", [](const auto&, auto& response) { response.body = "landed"; });
    const std::string elsewhere = other.url("/landing");
    server_.handle("/auth-then-move", [elsewhere](const auto& request, auto& response) {
        protectedPage(request, response);
        // The credential is accepted first, and only then is the client sent to the other host.
        if (response.status == 200) {
            response.status = 302;
            response.reason = "Found";
            response.headers.emplace_back("Location", elsewhere);
        }
    });
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->answer = [](const UrlChallenge&) {
        UrlChallenge::Answer answer;
        answer.disposition = UrlChallenge::Answer::Disposition::UseCredential;
        answer.credential = platform::UrlCredential{"user", "secret"};
        return answer;
    };
    auto task = start({server_.url("/auth-then-move")}, delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->body, "landed");
    const auto landed = other.requests();
    ASSERT_EQ(landed.size(), 1u);
    // The redirect to the other host carried no Authorization.
    EXPECT_FALSE(landed[0].header("Authorization"));

    // The other host asks for it itself: the credential offered is still
    // sent only to the host the request was made for.
    other.handle("/guarded", protectedPage);
    const std::string guarded = other.url("/guarded");
    server_.handle("/move-to-guarded", [guarded](const auto&, auto& response) {
        response.status = 302;
        response.reason = "Found";
        response.headers.emplace_back("Location", guarded);
    });
    auto asked = std::make_shared<RecordingDelegate>();
    asked->answer = [](const UrlChallenge& challenge) {
        UrlChallenge::Answer answer;
        if (challenge.previousFailureCount == 0) {
            answer.disposition = UrlChallenge::Answer::Disposition::UseCredential;
            answer.credential = platform::UrlCredential{"user", "secret"};
        }
        return answer;
    };
    auto askedTask = start({server_.url("/move-to-guarded")}, asked);
    waitUntilEnded(asked);
    // The first challenge's offer was not sent to the other host, so it refused again; the default
    // answer then gave up.
    EXPECT_EQ(asked->joined(), "challenge:0,challenge:1,fail");
    auto sync = UrlSession::shared().sendSynchronousRequest({server_.url("/move-to-guarded")}, asked->answer);
    EXPECT_TRUE(sync.error);
    for (const auto& request : other.requests())
        EXPECT_FALSE(request.header("Authorization")) << request.path;
    // Each road met two challenges, each from its own request to /guarded, so both together made
    // four at least, none with the credential.
    EXPECT_GE(other.requestCount("/guarded"), 4u);
}

TEST_F(UrlSessionTest, ADelegateThatOffersCredentialsForEverGivesUp)
{
    // Offers the same wrong credential to every challenge, however many failures it has seen.
    const auto always = [](const UrlChallenge&) {
        UrlChallenge::Answer answer;
        answer.disposition = UrlChallenge::Answer::Disposition::UseCredential;
        answer.credential = platform::UrlCredential{"user", "wrong"};
        return answer;
    };
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->answer = always;
    auto task = start({server_.url("/auth")}, delegate);
    waitUntilEnded(delegate);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, UrlError::Code::UserCancelledAuthentication);
    // The last challenge heard carries kMaxCredentialOffers failures; after it the task ends the
    // load itself, although the answer still offers a credential.
    EXPECT_EQ(delegate->lastChallenge->previousFailureCount, platform::UrlTask::kMaxCredentialOffers);
    auto sync = UrlSession::shared().sendSynchronousRequest({server_.url("/auth")}, always);
    ASSERT_TRUE(sync.error);
    EXPECT_EQ(sync.error->code, UrlError::Code::UserCancelledAuthentication);
}

TEST_F(UrlSessionTest, SynchronousRequestsBlockAndReturnEverything)
{
    auto ok = UrlSession::shared().sendSynchronousRequest({server_.url("/ok")}, nullptr);
    ASSERT_TRUE(ok.response);
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.response->statusCode, 200);
    EXPECT_EQ(std::string(ok.data.begin(), ok.data.end()), "hello");

    auto file = UrlSession::shared().sendSynchronousRequest({platform::Url::fileUrlForPath(writeFile("f.txt", "file text"))}, nullptr);
    ASSERT_TRUE(file.response);
    EXPECT_FALSE(file.response->isHttp);
    EXPECT_EQ(std::string(file.data.begin(), file.data.end()), "file text");

    // A missing file gives an error and no response.
    auto missing = UrlSession::shared().sendSynchronousRequest({platform::Url::fileUrlForPath(folder_ + "/no")}, nullptr);
    EXPECT_FALSE(missing.response);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, UrlError::Code::FileDoesNotExist);

    int challenges = 0;
    auto authorised = UrlSession::shared().sendSynchronousRequest({server_.url("/auth")}, [&](const UrlChallenge& challenge) {
        ++challenges;
        UrlChallenge::Answer answer;
        if (challenge.previousFailureCount == 0) {
            answer.disposition = UrlChallenge::Answer::Disposition::UseCredential;
            answer.credential = platform::UrlCredential{"user", "secret"};
        }
        return answer;
    });
    // The right credential on the first challenge means no second challenge.
    EXPECT_EQ(challenges, 1);
    ASSERT_TRUE(authorised.response);
    EXPECT_EQ(authorised.response->statusCode, 200);
    EXPECT_EQ(std::string(authorised.data.begin(), authorised.data.end()), "welcome");

    // Without a handler there is no challenge to answer, and the 401 with its body is the result.
    auto refused = UrlSession::shared().sendSynchronousRequest({server_.url("/auth")}, nullptr);
    ASSERT_TRUE(refused.response);
    EXPECT_EQ(refused.response->statusCode, 401);
    EXPECT_EQ(std::string(refused.data.begin(), refused.data.end()), "denied");
}

} // namespace
