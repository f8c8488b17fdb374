#include "platform/net/UrlSession.h"

#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/net/UrlTask.h"
#include "platform/net/UrlTaskDelegate.h"
#include "platform/runloop/RunLoop.h"
#include "support/TemporaryFolder.h"
#include "support/TestCompression.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

constexpr double kGenerousSeconds = 120.0;
constexpr size_t kStreams = 256;
// Each body, as the delegate gets it: less than a turn's allowance, so that
// a turn could hand several finished ones over.
constexpr size_t kBodyBytes = 96 * 1024;

// The work a turn hands out goes partly into the turn itself and partly
// into what libcurl brings before the next one; an iteration of the loop
// may see the end of one turn's work and the whole of the next.
constexpr size_t kMostWorkPerIteration = 2 * UrlSession::kBodyBytesPerTurn;
// Finished bodies are handed over while they fit in what is left of a
// turn's allowance, and one at least.
constexpr size_t kMostHandedOverPerIteration = std::max(UrlSession::kBodyBytesPerTurn, kBodyBytes);

// What all the streams' delegates heard, together.
struct Totals {
    size_t received = 0;
    size_t handedOver = 0;
};

class StreamDelegate : public platform::UrlTaskDelegate {
public:
    explicit StreamDelegate(Totals& totals) : totals_(totals) {}

    void urlTaskDidReceiveResponse(UrlTask&, const UrlResponse& response) override
    {
        note("response:" + std::to_string(response.statusCode));
    }
    void urlTaskDidReceiveData(UrlTask&, const uint8_t* bytes, size_t length) override
    {
        note("data");
        received += length;
        totals_.received += length;
        sameByte = sameByte && std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 'b'; });
    }
    void urlTaskDidFinish(UrlTask&) override
    {
        note("finish");
        totals_.handedOver += received;
        ended = true;
    }
    void urlTaskDidFail(UrlTask&, const UrlError& error) override
    {
        note("fail:" + error.description);
        ended = true;
    }
    UrlChallenge::Answer urlTaskDidReceiveChallenge(UrlTask&, const UrlChallenge&) override
    {
        note("challenge");
        UrlChallenge::Answer answer;
        answer.disposition = UrlChallenge::Answer::Disposition::ContinueWithoutCredential;
        return answer;
    }

    // The reports in order, a run of data pieces as one.
    std::string events;
    size_t received = 0;
    bool sameByte = true;
    bool ended = false;

private:
    void note(const std::string& event)
    {
        if (event == "data" && events.ends_with(",data"))
            return;
        events += "," + event;
    }

    Totals& totals_;
};

enum class Road { Plain, Gzip, LocalFile, ReleasedRefusal };

struct RoadCase {
    const char* name;
    Road road;
    const char* events;
};

void PrintTo(const RoadCase& c, std::ostream* os)
{
    *os << c.name;
}

const RoadCase kRoadCases[] = {
    {"Plain", Road::Plain, ",response:200,data,finish"},
    {"Gzip", Road::Gzip, ",response:200,data,finish"},
    {"LocalFile", Road::LocalFile, ",response:0,data,finish"},
    {"ReleasedRefusal", Road::ReleasedRefusal, ",challenge,response:401,data,finish"},
};

// Many responses at once, each on one road a body can take to its
// delegate: the work of an iteration of the loop and the bodies handed
// over in it stay bounded however many streams wait, and every stream gets
// its whole body.
class UrlSessionManyStreamsTest : public ::testing::TestWithParam<RoadCase> {
protected:
    void SetUp() override
    {
        RunLoop::main();
        platform::Log::setSink([](std::string_view) {});
        const std::string body(kBodyBytes, 'b');
        server_.handle("/plain", [body](const auto&, auto& response) { response.body = body; });
        const std::string packed = TestCompression::compress(body, TestCompression::Wrapper::Gzip);
        server_.handle("/gzip", [packed](const auto&, auto& response) {
            response.headers.emplace_back("Content-Encoding", "gzip");
            response.body = packed;
        });
        server_.handle("/refusal", [body](const auto&, auto& response) {
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.body = body;
        });
        filePath_ = folder_.write("body.txt", body);
    }

    void TearDown() override { platform::Log::setSink(nullptr); }

    std::string urlFor(Road road) const
    {
        switch (road) {
        case Road::Plain:
            return server_.url("/plain");
        case Road::Gzip:
            return server_.url("/gzip");
        case Road::LocalFile:
            return platform::Url::fileUrlForPath(filePath_);
        case Road::ReleasedRefusal:
            return server_.url("/refusal");
        }
        return {};
    }

    TestHttpServer server_;
    TemporaryFolder folder_;
    std::string filePath_;
};

TEST_P(UrlSessionManyStreamsTest, EachIterationsWorkAndHandOverStayBoundedAndEveryStreamEnds)
{
    const RoadCase& c = GetParam();
    const UrlSession& session = UrlSession::shared();
    // Counted from before the loads begin: resuming them all is part of the
    // first measured stretch.
    size_t startedBefore = session.startedTransferCount();
    Totals totals;
    std::vector<std::shared_ptr<StreamDelegate>> delegates;
    std::vector<std::shared_ptr<UrlTask>> tasks;
    for (size_t i = 0; i < kStreams; ++i) {
        delegates.push_back(std::make_shared<StreamDelegate>(totals));
        tasks.push_back(UrlSession::shared().dataTask(UrlRequest{urlFor(c.road)}, delegates.back()));
        tasks.back()->resume();
    }
    auto allEnded = [&] { return std::all_of(delegates.begin(), delegates.end(), [](const auto& d) { return d->ended; }); };

    Totals before = totals;
    size_t workBefore = session.bodyWorkBytes();
    size_t mostReceived = 0;
    size_t mostHandedOver = 0;
    size_t mostWork = 0;
    size_t mostStarted = 0;
    const bool ended = RunLoop::main().runUntil(
        [&] {
            mostReceived = std::max(mostReceived, totals.received - before.received);
            mostHandedOver = std::max(mostHandedOver, totals.handedOver - before.handedOver);
            mostWork = std::max(mostWork, session.bodyWorkBytes() - workBefore);
            mostStarted = std::max(mostStarted, session.startedTransferCount() - startedBefore);
            startedBefore = session.startedTransferCount();
            before = totals;
            workBefore = session.bodyWorkBytes();
            return allEnded();
        },
        kGenerousSeconds);
    ASSERT_TRUE(ended) << totals.received << " bytes came, " << totals.handedOver << " handed over";

    EXPECT_LE(mostReceived, kMostWorkPerIteration);
    EXPECT_LE(mostWork, kMostWorkPerIteration);
    EXPECT_LE(mostHandedOver, kMostHandedOverPerIteration);
    // Starting a connection is work as well: a few a turn.
    EXPECT_LE(mostStarted, UrlSession::kMostStartsPerTurn);
    for (size_t i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delegates[i]->events, c.events);
        EXPECT_EQ(delegates[i]->received, kBodyBytes);
        EXPECT_TRUE(delegates[i]->sameByte);
    }
    EXPECT_EQ(totals.handedOver, kStreams * kBodyBytes);
    EXPECT_EQ(session.activeTransferCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Roads, UrlSessionManyStreamsTest, ::testing::ValuesIn(kRoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
