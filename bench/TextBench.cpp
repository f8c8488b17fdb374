// Text frames on a headless 640 x 960 offscreen 2D canvas: 2,000 fillText
// calls of short strings in a 16 pixel sans-serif per frame, once from
// native code and once through the script's 2D context. Each frame ends with
// the batch drawn and GL finished. Frames are timed one by one on the wall
// clock (never the virtual clock); "median_ms_per_frame" is the number to
// read. The first frame, which rasterises the glyphs, is left out.

#include "BenchSetUp.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/text/QZFontDescriptor.h"
#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/gl/GLContext.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCallsPerFrame = 2000;

const char* const kWords[] = {"Score", "x2", "Level 3", "Go!", "12345", "Lives", "Tiku", "Best: 88"};

struct TextBenchView {
    TextBenchView()
    {
        quietHeadlessSetUp();
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
        // The first script canvas takes the screen role; the measured ones
        // are offscreen.
        view->evaluateScript(kScript, std::string("textbench.js"));
        scriptContext = scriptContext2D(*view, "ctx");

        nativeContext = std::make_shared<QZCanvasContext2DTexture>(view.get(), 640, 960);
        nativeContext->setUseRetinaResolution(false);
        view->setCurrentRenderingContext(nullptr);
        platform::GLContext::setCurrent(nativeContext->glContext());
        nativeContext->create();
        view->setCurrentRenderingContext(nativeContext);
        nativeContext->setFont(QZFontDescriptor::descriptorWithName("sans-serif", 16));
        for (const char* word : kWords)
            words.emplace_back(word);
    }

    static constexpr char kScript[] = R"JS(
var screenRole = new Quazel.Canvas();
var canvas = new Quazel.Canvas();
canvas.retinaResolutionEnabled = false;
canvas.width = 640;
canvas.height = 960;
var ctx = canvas.getContext('2d');
ctx.font = '16px sans-serif';
var words = ['Score', 'x2', 'Level 3', 'Go!', '12345', 'Lives', 'Tiku', 'Best: 88'];
function textFrame(frame) {
    ctx.clearRect(0, 0, 640, 960);
    ctx.fillStyle = '#ffffff';
    for (var i = 0; i < 2000; i++)
        ctx.fillText(words[(i + frame) % 8], (i * 37) % 600, 16 + (i * 13) % 940);
}
)JS";

    std::shared_ptr<QZJavaScriptView> view;
    std::shared_ptr<QZCanvasContext2D> scriptContext;
    std::shared_ptr<QZCanvasContext2DTexture> nativeContext;
    std::vector<std::string> words;
};

TextBenchView& benchView()
{
    static TextBenchView shared;
    return shared;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Frame>
void runFrames(benchmark::State& state, QZCanvasContext2D& context, Frame frame)
{
    frame(0); // glyphs rendered once, outside the timing
    glFinish();
    std::vector<double> frameMs;
    const uint64_t drawsBefore = context.drawCallCount();
    int index = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame(index++);
        glFinish();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        frameMs.push_back(elapsed.count());
    }
    state.counters["median_ms_per_frame"] = median(frameMs);
    // How much of the canvas the last frame covered: both workloads should
    // agree, or one of them is not drawing what it claims.
    QZImagePixels pixels = context.getImageDataHD(0, 0, context.bufferWidth(), context.bufferHeight());
    size_t inked = 0;
    for (size_t i = 3; i < pixels.rgba.size(); i += 4)
        inked += pixels.rgba[i] != 0 ? 1 : 0;
    state.counters["inked_pixels"] = static_cast<double>(inked);
    state.counters["draws_per_frame"] =
        static_cast<double>(context.drawCallCount() - drawsBefore) / static_cast<double>(state.iterations());
}

void BM_NativeFillText(benchmark::State& state)
{
    TextBenchView& bench = benchView();
    QZCanvasContext2DTexture& context = *bench.nativeContext;
    runFrames(state, context, [&](int frame) {
        bench.view->setCurrentRenderingContext(bench.nativeContext);
        context.clearRect(0, 0, 640, 960);
        context.state()->fillColor = {255, 255, 255, 255};
        for (int i = 0; i < kCallsPerFrame; ++i) {
            const std::string& word = bench.words[static_cast<size_t>(i + frame) % bench.words.size()];
            context.fillText(word, static_cast<float>((i * 37) % 600), static_cast<float>(16 + (i * 13) % 940));
        }
        context.flushBuffers();
    });
}

void BM_ScriptFillText(benchmark::State& state)
{
    TextBenchView& bench = benchView();
    if (!bench.scriptContext) {
        state.SkipWithError("no 2D context from the script");
        return;
    }
    JSObjectRef textFrame = scriptFunction(*bench.view, "textFrame");
    if (!textFrame) {
        state.SkipWithError("no frame function");
        return;
    }
    runFrames(state, *bench.scriptContext, [&](int frame) {
        callWithNumber(*bench.view, textFrame, frame);
        drawBatched(*bench.view, bench.scriptContext);
    });
}

} // namespace

BENCHMARK(BM_NativeFillText)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptFillText)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
