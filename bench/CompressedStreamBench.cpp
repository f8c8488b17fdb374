// A response body streamed through the URL session as fast as a local server
// sends it: an endless gzip stream of zeros, about a thousand times smaller
// than what it decodes to (BM_CompressedStreamTurns), or the same zeros
// plain (BM_PlainStreamTurns). The run loop turns until `range(0)` MiB were
// handed on, never waiting (an iteration does what is ready); each iteration
// is timed on the wall clock. "longest_turn_ms" is
// the longest iteration, the most a frame could wait for the stream;
// "MiB_per_s" the rate the body came at.

#include "platform/Log.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlSession.h"
#include "platform/net/UrlTask.h"
#include "platform/net/UrlTaskDelegate.h"
#include "platform/runloop/RunLoop.h"

#include "support/TestCompression.h"
#include "support/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr size_t kMebibyte = size_t{1} << 20;

// Answers every request with an endless stream of zeros, gzip-encoded or
// plain, in pieces of 16 MiB decoded.
void serveZeros(TestHttpServer& server, bool compressed)
{
    server.handle("/", [compressed](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        if (!compressed) {
            response.nextChunk = [] { return std::string(16 * kMebibyte, '\0'); };
            return;
        }
        response.headers.emplace_back("Content-Encoding", "gzip");
        response.nextChunk = TestCompression::endlessZerosChunks(16);
    });
}

class CountingDelegate : public platform::UrlTaskDelegate {
public:
    void urlTaskDidReceiveResponse(platform::UrlTask&, const platform::UrlResponse&) override {}
    void urlTaskDidReceiveData(platform::UrlTask&, const uint8_t*, size_t length) override { received += length; }
    void urlTaskDidFinish(platform::UrlTask&) override { ended = true; }
    void urlTaskDidFail(platform::UrlTask&, const platform::UrlError&) override { ended = true; }
    platform::UrlChallenge::Answer urlTaskDidReceiveChallenge(platform::UrlTask&, const platform::UrlChallenge&) override
    {
        return {};
    }

    size_t received = 0;
    bool ended = false;
};

void runStream(benchmark::State& state, bool compressed)
{
    using Clock = std::chrono::steady_clock;
    platform::Log::setSink([](std::string_view) {});
    platform::RunLoop& loop = platform::RunLoop::main();
    TestHttpServer server;
    serveZeros(server, compressed);
    const size_t wanted = static_cast<size_t>(state.range(0)) * kMebibyte;
    double longest = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto delegate = std::make_shared<CountingDelegate>();
        platform::UrlRequest request;
        request.url = server.url("/");
        auto task = platform::UrlSession::shared().dataTask(request, delegate);
        const Clock::time_point start = Clock::now();
        task->resume();
        while (delegate->received < wanted && !delegate->ended) {
            const Clock::time_point before = Clock::now();
            loop.iterate(false);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        task->cancel();
        if (delegate->ended)
            state.SkipWithError("the stream ended");
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["MiB_per_s"] = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()) / seconds;
    platform::Log::setSink(nullptr);
}

void BM_CompressedStreamTurns(benchmark::State& state)
{
    runStream(state, true);
}
BENCHMARK(BM_CompressedStreamTurns)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainStreamTurns(benchmark::State& state)
{
    runStream(state, false);
}
BENCHMARK(BM_PlainStreamTurns)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
