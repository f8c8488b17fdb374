#include "platform/net/UrlSession.h"

#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/net/UrlTask.h"
#include "platform/net/UrlTaskDelegate.h"
#include "support/TestCompression.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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

constexpr double kGenerousSeconds = 30.0;

// A turn hands on its allowance at most, however many streams share it.
// What libcurl brings between two turns, on what is left of the first one's
// allowance, may reach the delegates in the iteration of the second: an
// iteration sees two turns' worth at most.
constexpr size_t kMostBytesPerIteration = 2 * UrlSession::kBodyBytesPerTurn;

class CountingDelegate : public platform::UrlTaskDelegate {
public:
    void urlTaskDidReceiveResponse(UrlTask&, const UrlResponse& received) override
    {
        events.push_back("response:" + std::to_string(received.statusCode));
        response = received;
    }
    void urlTaskDidReceiveData(UrlTask&, const uint8_t* bytes, size_t length) override
    {
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        received += length;
        if (keepBody)
            body.append(reinterpret_cast<const char*>(bytes), length);
        allZero = allZero && std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
    }
    void urlTaskDidFinish(UrlTask&) override
    {
        events.push_back("finish");
        ended = true;
    }
    void urlTaskDidFail(UrlTask&, const UrlError& received) override
    {
        events.push_back("fail");
        error = received;
        ended = true;
    }
    UrlChallenge::Answer urlTaskDidReceiveChallenge(UrlTask&, const UrlChallenge&) override
    {
        UrlChallenge::Answer answer;
        answer.disposition = UrlChallenge::Answer::Disposition::ContinueWithoutCredential;
        return answer;
    }

    std::string joined() const
    {
        std::string text;
        for (const auto& event : events)
            text += (text.empty() ? "" : ",") + event;
        return text;
    }

    std::vector<std::string> events;
    std::optional<UrlResponse> response;
    std::optional<UrlError> error;
    size_t received = 0;
    bool keepBody = true;
    std::string body;
    bool allZero = true;
    bool ended = false;
};

std::string sampleText()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "entry " + std::to_string(i) + ";";
    return text;
}

// About twenty kilobytes whose outer coding decodes to twenty mebibytes of
// empty members.
const std::string& stackedBody()
{
    static const std::string body = TestCompression::stackedEmptyMembers("start;", size_t(1) << 20);
    return body;
}

class UrlSessionCompressedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main();
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
        server_.handle("/gzip", [](const auto& request, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.headers.emplace_back("X-Accepted", request.header("Accept-Encoding").value_or("(none)"));
            response.body = TestCompression::compress(sampleText(), TestCompression::Wrapper::Gzip);
        });
        // Sixteen mebibytes of zeros in about sixteen kilobytes, with a
        // length: libcurl has it all long before it is decoded.
        server_.handle("/bomb", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.body = TestCompression::compress(std::string(16 * TestCompression::kDecodedBytesPerBlock, '\0'),
                                                      TestCompression::Wrapper::Gzip);
        });
        server_.handle("/endless-gzip", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.nextChunk = TestCompression::endlessZerosChunks(16);
        });
        server_.handle("/endless-plain", [](const auto&, auto& response) {
            response.nextChunk = [] { return std::string(256 * 1024, '\0'); };
        });
        server_.handle("/auth-gzip", [](const auto&, auto& response) {
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.body = TestCompression::compress(sampleText(), TestCompression::Wrapper::Gzip);
        });
        server_.handle("/stacked", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip, gzip");
            response.body = stackedBody();
        });
        server_.handle("/stacked-endless", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip, gzip");
            response.nextChunk = TestCompression::endlessStackedEmptyMembersChunks("start;", 64 * 1024);
        });
        // Refusals held back whole until the challenge is answered.
        server_.handle("/auth-large", [](const auto&, auto& response) {
            response.status = 401;
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.body = std::string(8 * TestCompression::kDecodedBytesPerBlock, 'x');
        });
        server_.handle("/auth-endless", [](const auto&, auto& response) {
            response.status = 401;
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.nextChunk = [] { return std::string(256 * 1024, 'x'); };
        });
        server_.handle("/auth-bomb", [](const auto&, auto& response) {
            response.status = 401;
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.body = TestCompression::compress(std::string(8 * TestCompression::kDecodedBytesPerBlock, 'x'),
                                                      TestCompression::Wrapper::Gzip);
        });
        server_.handle("/brotli", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "br");
            response.body = "not really brotli";
        });
        server_.handle("/damaged", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.body = TestCompression::compress(sampleText(), TestCompression::Wrapper::Gzip);
            response.body[response.body.size() / 2] ^= 0x5A;
            response.body[response.body.size() / 2 + 1] ^= 0x5A;
        });
    }

    void TearDown() override { platform::Log::setSink(nullptr); }

    std::shared_ptr<UrlTask> start(const std::string& path, const std::shared_ptr<CountingDelegate>& delegate)
    {
        auto task = UrlSession::shared().dataTask(UrlRequest{server_.url(path)}, delegate);
        task->resume();
        return task;
    }

    void waitUntilEnded(const std::shared_ptr<CountingDelegate>& delegate)
    {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, kGenerousSeconds)) << delegate->joined();
    }

    // Turns the loop until `bytes` came, noting the most that came in one
    // iteration (the predicate is asked after every one).
    size_t mostBytesInOneIteration(const std::shared_ptr<CountingDelegate>& delegate, size_t bytes)
    {
        size_t before = delegate->received;
        size_t most = 0;
        const bool reached = RunLoop::main().runUntil(
            [&] {
                most = std::max(most, delegate->received - before);
                before = delegate->received;
                return delegate->received >= bytes || delegate->ended;
            },
            kGenerousSeconds);
        EXPECT_TRUE(reached) << delegate->received << " bytes came";
        return most;
    }

    // Turns the loop until the transfers did `work` bytes of work on their
    // bodies or the delegate heard the end, noting the most work done in
    // one iteration.
    size_t mostWorkInOneIteration(const std::shared_ptr<CountingDelegate>& delegate, size_t work)
    {
        const UrlSession& session = UrlSession::shared();
        const size_t start = session.bodyWorkBytes();
        size_t before = start;
        size_t most = 0;
        const bool reached = RunLoop::main().runUntil(
            [&] {
                most = std::max(most, session.bodyWorkBytes() - before);
                before = session.bodyWorkBytes();
                return before - start >= work || delegate->ended;
            },
            kGenerousSeconds);
        EXPECT_TRUE(reached) << session.bodyWorkBytes() - start << " bytes of work";
        return most;
    }

    TestHttpServer server_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(UrlSessionCompressedTest, ACompressedBodyArrivesDecodedBothWays)
{
    auto delegate = std::make_shared<CountingDelegate>();
    auto task = start("/gzip", delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->events.back(), "finish") << delegate->joined();
    EXPECT_EQ(delegate->body, sampleText());
    ASSERT_TRUE(delegate->response);
    // Only the codings the host undoes itself are asked for.
    EXPECT_EQ(delegate->response->headerValue("X-Accepted"), std::optional<std::string>("gzip, deflate"));
    EXPECT_EQ(delegate->response->expectedContentLength, UrlResponse::kUnknownLength);

    auto result = UrlSession::shared().sendSynchronousRequest(UrlRequest{server_.url("/gzip")}, nullptr);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), sampleText());
}

TEST_F(UrlSessionCompressedTest, ABodyThatIsAllThereDecodesTurnByTurnAndFinishesAfterIt)
{
    auto delegate = std::make_shared<CountingDelegate>();
    delegate->keepBody = false;
    auto task = start("/bomb", delegate);
    const size_t whole = 16 * TestCompression::kDecodedBytesPerBlock;
    EXPECT_LE(mostBytesInOneIteration(delegate, whole), kMostBytesPerIteration);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->joined(), "response:200,data,finish");
    EXPECT_EQ(delegate->received, whole);
    EXPECT_TRUE(delegate->allZero);
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
}

TEST_F(UrlSessionCompressedTest, EndlessStreamsHandOnABoundedSliceEachTurn)
{
    for (const char* path : {"/endless-gzip", "/endless-plain"}) {
        SCOPED_TRACE(path);
        auto delegate = std::make_shared<CountingDelegate>();
        delegate->keepBody = false;
        auto task = start(path, delegate);
        // Far more than one turn's worth, and far less than the body limit.
        const size_t most = mostBytesInOneIteration(delegate, 64 * TestCompression::kDecodedBytesPerBlock);
        EXPECT_LE(most, kMostBytesPerIteration);
        EXPECT_GT(most, 0u);
        EXPECT_FALSE(delegate->ended) << delegate->joined();
        EXPECT_TRUE(delegate->allZero);
        task->cancel();
        EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
        const size_t atCancel = delegate->received;
        RunLoop::main().runUntil([] { return false; }, 0.1);
        EXPECT_EQ(delegate->received, atCancel);
    }
}

// Coded data that decodes to nothing (empty gzip members, one after
// another) is work all the same: a turn ends after a bounded amount of it,
// however little the last coding hands on, and the body still loads.
TEST_F(UrlSessionCompressedTest, EmptyMembersTakeABoundedShareOfEachTurn)
{
    auto delegate = std::make_shared<CountingDelegate>();
    auto task = start("/stacked", delegate);
    EXPECT_LE(mostWorkInOneIteration(delegate, SIZE_MAX), kMostBytesPerIteration);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->joined(), "response:200,data,finish");
    EXPECT_EQ(delegate->body, "start;");

    auto result = UrlSession::shared().sendSynchronousRequest(UrlRequest{server_.url("/stacked")}, nullptr);
    EXPECT_FALSE(result.error) << result.error->description;
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), "start;");

    // Without end: far more work than a turn's, and each turn's stays
    // bounded.
    auto endless = std::make_shared<CountingDelegate>();
    auto endlessTask = start("/stacked-endless", endless);
    EXPECT_LE(mostWorkInOneIteration(endless, 64 * UrlSession::kBodyBytesPerTurn), kMostBytesPerIteration);
    EXPECT_FALSE(endless->ended) << endless->joined();
    EXPECT_EQ(endless->body, "start;");
    endlessTask->cancel();
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
}

// A refusal is held back whole until its owner has answered the challenge;
// its body is decoded only once it is handed on.
TEST_F(UrlSessionCompressedTest, ARefusalsCompressedBodyArrivesDecodedBothWays)
{
    auto delegate = std::make_shared<CountingDelegate>();
    auto task = start("/auth-gzip", delegate);
    waitUntilEnded(delegate);
    EXPECT_EQ(delegate->joined(), "response:401,data,finish");
    EXPECT_EQ(delegate->body, sampleText());

    // Without a handler the refusal is the response.
    auto result = UrlSession::shared().sendSynchronousRequest(UrlRequest{server_.url("/auth-gzip")}, nullptr);
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode, 401);
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), sampleText());
}

// Held back whole, a refusal's body reaches its owner paced all the same
// once the challenge is answered.
TEST_F(UrlSessionCompressedTest, ARefusalsBodyIsPacedOnceReleased)
{
    for (const char* path : {"/auth-large", "/auth-bomb"}) {
        SCOPED_TRACE(path);
        auto delegate = std::make_shared<CountingDelegate>();
        auto task = start(path, delegate);
        EXPECT_LE(mostWorkInOneIteration(delegate, SIZE_MAX), kMostBytesPerIteration);
        waitUntilEnded(delegate);
        EXPECT_EQ(delegate->joined(), "response:401,data,finish");
        EXPECT_EQ(delegate->body, std::string(8 * TestCompression::kDecodedBytesPerBlock, 'x'));
    }
}

// Storing a refusal's body until the challenge is answered is work on it
// too: an endless one is read a turn's allowance at a time, as any body
// is, rather than as fast as it comes, and nothing of it is handed on.
TEST_F(UrlSessionCompressedTest, StoringARefusalsBodyIsPaced)
{
    auto delegate = std::make_shared<CountingDelegate>();
    auto task = start("/auth-endless", delegate);
    EXPECT_LE(mostWorkInOneIteration(delegate, 64 * UrlSession::kBodyBytesPerTurn), kMostBytesPerIteration);
    EXPECT_FALSE(delegate->ended) << delegate->joined();
    EXPECT_EQ(delegate->joined(), "");
    task->cancel();
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
}

// The allowance of a turn is shared: more streams make smaller parts, or
// wait for later turns once a turn has no more parts for them, not longer
// turns; and every stream gets its turns.
TEST_F(UrlSessionCompressedTest, ManyEndlessStreamsShareOneTurnsAllowance)
{
    constexpr size_t kStreams = 64;
    std::vector<std::shared_ptr<CountingDelegate>> delegates;
    std::vector<std::shared_ptr<UrlTask>> tasks;
    for (size_t i = 0; i < kStreams; ++i) {
        delegates.push_back(std::make_shared<CountingDelegate>());
        delegates.back()->keepBody = false;
        tasks.push_back(start(i % 2 ? "/endless-plain" : "/endless-gzip", delegates.back()));
    }
    auto total = [&] {
        size_t sum = 0;
        for (const auto& delegate : delegates)
            sum += delegate->received;
        return sum;
    };
    size_t before = 0;
    size_t most = 0;
    const size_t wanted = 96 * TestCompression::kDecodedBytesPerBlock;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const size_t now = total();
            most = std::max(most, now - before);
            before = now;
            return now >= wanted;
        },
        kGenerousSeconds))
        << total() << " bytes came";
    EXPECT_LE(most, kMostBytesPerIteration);
    // Every stream had its share.
    for (const auto& delegate : delegates) {
        EXPECT_GT(delegate->received, 0u);
        EXPECT_FALSE(delegate->ended) << delegate->joined();
    }
    for (const auto& task : tasks)
        task->cancel();
    EXPECT_EQ(UrlSession::shared().activeTransferCount(), 0u);
}

TEST_F(UrlSessionCompressedTest, BodiesThatCannotBeDecodedFail)
{
    for (const char* path : {"/brotli", "/damaged"}) {
        SCOPED_TRACE(path);
        auto delegate = std::make_shared<CountingDelegate>();
        auto task = start(path, delegate);
        waitUntilEnded(delegate);
        ASSERT_TRUE(delegate->error) << delegate->joined();
        EXPECT_EQ(delegate->error->code, UrlError::Code::CannotDecodeContentData) << delegate->error->description;
        EXPECT_EQ(delegate->events.back(), "fail");

        auto result = UrlSession::shared().sendSynchronousRequest(UrlRequest{server_.url(path)}, nullptr);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, UrlError::Code::CannotDecodeContentData);
    }
}

} // namespace
