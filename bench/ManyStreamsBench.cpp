// Many responses at once, as a script that asks for them all in one frame
// sees them: `range(0)` requests of `range(1)` MiB each to a local server,
// each read whole as its "load" fires, while the display refreshes at 60 Hz
// on the real clock. The run loop turns until every request ended; each gap
// between two refreshes is timed on the wall clock. "longest_gap_ms" is the
// longest, the most a frame waited for the streams; "gaps_over_33ms" counts
// the refreshes that came a whole frame or more late; "MiB_per_s" is the
// rate the bodies came at.

#include "BenchSetUp.h"
#include "host/QZJavaScriptView.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"

#include "support/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMebibyte = size_t{1} << 20;

class ManyStreamsView {
public:
    ManyStreamsView()
    {
        quietHeadlessSetUp();
        view_ = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 568});
        view_->evaluateScript(std::string(kScript), std::string("manystreams.js"));
    }

    ~ManyStreamsView() { view_.reset(); }

    struct Gaps {
        double longestMs = 0;
        int overFrame = 0;
    };

    // Starts the requests and turns the loop until all ended, timing the
    // gaps between refreshes.
    Gaps stream(const std::string& url, int requests)
    {
        Gaps gaps;
        Clock::time_point last = Clock::now();
        auto link = platform::DisplayLink::create([&] {
            const Clock::time_point now = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            gaps.longestMs = std::max(gaps.longestMs, ms);
            if (ms > 33.0)
                ++gaps.overFrame;
        });
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::RealTime60Hz);
        link->addToRunLoop();
        view_->evaluateScript("start('" + url + "', " + std::to_string(requests) + ");", std::string("manystreams.js"));
        last = Clock::now();
        while (!allEnded())
            platform::RunLoop::main().iterate(true);
        link->invalidate();
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
        return gaps;
    }

    double loadedBytes() { return number("loadedBytes"); }

private:
    static constexpr char kScript[] = R"JS(
var ended = 0, wanted = 0, loadedBytes = 0;
function countLoad() { loadedBytes += this.responseText.length; }
function countEnd() { ++ended; }
function start(url, n) {
    ended = 0;
    wanted = n;
    loadedBytes = 0;
    for (var i = 0; i < n; ++i) {
        var x = new Quazel.HttpRequest();
        x.onload = countLoad;
        x.onloadend = countEnd;
        x.open('GET', url);
        x.send();
    }
}
)JS";

    bool allEnded() { return number("ended") >= number("wanted"); }

    double number(const char* name)
    {
        JSGlobalContextRef context = view_->jsGlobalContext();
        return JSValueToNumber(context, view_->evaluateScript(std::string(name), std::string("manystreams.js")), nullptr);
    }

    std::shared_ptr<QZJavaScriptView> view_;
};

void BM_ManyStreamsLongestRefreshGap(benchmark::State& state)
{
    const int requests = static_cast<int>(state.range(0));
    const size_t bodyBytes = static_cast<size_t>(state.range(1)) * kMebibyte;
    TestHttpServer server;
    const std::string body(bodyBytes, 'm');
    server.handle("/body", [&body](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.headers.emplace_back("Content-Type", "text/plain");
        response.body = body;
    });
    ManyStreamsView view;
    ManyStreamsView::Gaps worst;
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const ManyStreamsView::Gaps gaps = view.stream(server.url("/body"), requests);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        worst.longestMs = std::max(worst.longestMs, gaps.longestMs);
        worst.overFrame += gaps.overFrame;
        if (view.loadedBytes() != static_cast<double>(requests) * static_cast<double>(bodyBytes))
            state.SkipWithError("a body did not load whole");
    }
    state.counters["longest_gap_ms"] = worst.longestMs;
    state.counters["gaps_over_33ms"] = worst.overFrame;
    state.counters["MiB_per_s"] = static_cast<double>(requests) * static_cast<double>(state.range(1)) *
                                  static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_ManyStreamsLongestRefreshGap)
    ->Args({16, 1})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
