// A script that reads `responseText` each time a streaming response reports
// progress: a file of `range(0)` MB of UTF-8 text (mostly ASCII, with two-,
// three- and four-byte characters) streams in the session's file pieces,
// a display refresh follows each run-loop turn, and after every refresh that
// reported new data the script reads `responseText.length`
// (BM_StreamingResponseTextReads) or also takes the part that is new with
// `substring`, which makes the engine look at the characters
// (BM_StreamingResponseTextNewParts). Only the reads are timed, one by one on
// the wall clock; "ms_per_read" is their mean over the whole stream and
// "last_read_ms" the read of the whole body, the cost a long stream reaches.

#include "BenchSetUp.h"
#include "host/QZJavaScriptView.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"

#include <benchmark/benchmark.h>

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr size_t kBytesPerMegabyte = size_t{1} << 20;

// One line of 64 bytes: "é" (2 bytes), "€" (3 bytes) and "😀" (4 bytes)
// among ASCII, so that file pieces end inside characters now and then.
std::string streamLine()
{
    std::string line = "progress \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ";
    while (line.size() < 63)
        line += 'x';
    return line + '\n';
}

class StreamBenchView {
public:
    StreamBenchView()
    {
        quietHeadlessSetUp();
        char pattern[] = "/tmp/tiku-xhr-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::create_directories(folder_ + "/App");
        platform::Bundle::main().setResourcePath(folder_);
        view_ = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 568});
        view_->evaluateScript(std::string(kScript), std::string("xhrbench.js"));
    }

    ~StreamBenchView()
    {
        view_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Makes the file the stream reads, once per size.
    void writeStream(size_t megabytes)
    {
        const std::string line = streamLine();
        std::ofstream out(folder_ + "/App/stream.txt", std::ios::binary | std::ios::trunc);
        for (size_t written = 0; written < megabytes * kBytesPerMegabyte; written += line.size())
            out << line;
    }

    struct Reads {
        int count = 0;
        double totalMs = 0;
        double lastMs = 0;
    };

    enum class Read { Length, NewPart };

    // One whole stream; the reads' times.
    Reads stream(Read kind)
    {
        Reads reads;
        view_->evaluateScript(std::string("start();"), std::string("xhrbench.js"));
        while (!flag("done")) {
            platform::RunLoop::main().iterate(false);
            platform::DisplayRefresh::shared().tick();
            if (flag("fresh"))
                timeRead(reads, kind);
        }
        if (flag("fresh"))
            timeRead(reads, kind);
        return reads;
    }

    double lastLength() { return number("lastLength"); }
    double newLines() { return number("newLines"); }

private:
    static constexpr char kScript[] = R"JS(
var x = new Quazel.HttpRequest(), fresh = false, done = false, lastLength = 0, newLines = 0;
x.onprogress = function () { fresh = true; };
x.onloadend = function () { done = true; };
function start() {
    fresh = false;
    done = false;
    lastLength = 0;
    newLines = 0;
    x.open('GET', 'stream.txt');
    x.send();
}
function readLength() {
    fresh = false;
    lastLength = x.responseText.length;
}
function readNewPart() {
    fresh = false;
    var text = x.responseText;
    newLines += text.substring(lastLength).split('\n').length - 1;
    lastLength = text.length;
}
)JS";

    bool flag(const char* name)
    {
        JSGlobalContextRef context = view_->jsGlobalContext();
        return JSValueToBoolean(context, view_->evaluateScript(std::string(name), std::string("xhrbench.js")));
    }

    double number(const char* name)
    {
        JSGlobalContextRef context = view_->jsGlobalContext();
        return JSValueToNumber(context, view_->evaluateScript(std::string(name), std::string("xhrbench.js")), nullptr);
    }

    void timeRead(Reads& reads, Read kind)
    {
        const std::string call = kind == Read::Length ? "readLength();" : "readNewPart();";
        const auto start = std::chrono::steady_clock::now();
        view_->evaluateScript(call, std::string("xhrbench.js"));
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        ++reads.count;
        reads.totalMs += elapsed.count();
        reads.lastMs = elapsed.count();
    }

    std::string folder_;
    std::shared_ptr<QZJavaScriptView> view_;
};

StreamBenchView& benchView()
{
    static StreamBenchView shared;
    return shared;
}

void runStream(benchmark::State& state, StreamBenchView::Read kind)
{
    StreamBenchView& bench = benchView();
    const size_t megabytes = static_cast<size_t>(state.range(0));
    bench.writeStream(megabytes);
    StreamBenchView::Reads all;
    for (auto _ : state) {
        const StreamBenchView::Reads reads = bench.stream(kind);
        state.SetIterationTime(reads.totalMs / 1000.0);
        all.count += reads.count;
        all.totalMs += reads.totalMs;
        all.lastMs = reads.lastMs;
    }
    state.counters["reads_per_stream"] = static_cast<double>(all.count) / static_cast<double>(state.iterations());
    state.counters["ms_per_read"] = all.count ? all.totalMs / all.count : 0;
    state.counters["last_read_ms"] = all.lastMs;
    state.counters["text_length"] = bench.lastLength();
    if (kind == StreamBenchView::Read::NewPart)
        state.counters["lines"] = bench.newLines();
}

void BM_StreamingResponseTextReads(benchmark::State& state)
{
    runStream(state, StreamBenchView::Read::Length);
}
BENCHMARK(BM_StreamingResponseTextReads)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StreamingResponseTextNewParts(benchmark::State& state)
{
    runStream(state, StreamBenchView::Read::NewPart);
}
BENCHMARK(BM_StreamingResponseTextNewParts)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
