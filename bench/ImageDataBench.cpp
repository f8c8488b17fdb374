// Full-canvas image data on a headless 640 x 960 offscreen 2D canvas: the
// read (getImageData), the write (putImageData of a texture made from the
// pixels) and the conversion to the script's straight colours, each alone,
// then the script's round trip (getImageData, touch one byte of data,
// putImageData) as the getimagedata workload does it. Each iteration ends
// with GL finished; the time per iteration is the number to read.

#include "BenchSetUp.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/QZImageData.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/gl/GLContext.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

struct ImageDataBenchView {
    ImageDataBenchView()
    {
        quietHeadlessSetUp();
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
        view->evaluateScript(kScript, std::string("imagedatabench.js"));
        context = scriptContext2D(*view, "ctx");
    }

    // Mostly transparent black with opaque and half-transparent squares,
    // like the workload's canvas.
    static constexpr char kScript[] = R"JS(
var screenRole = new Quazel.Canvas();
var canvas = new Quazel.Canvas();
canvas.retinaResolutionEnabled = false;
canvas.width = 640;
canvas.height = 960;
var ctx = canvas.getContext('2d');
for (var i = 0; i < 200; i++) {
    ctx.fillStyle = (i % 4) ? 'rgb(' + (i * 7 % 256) + ',90,200)' : 'rgba(200,40,10,0.5)';
    ctx.fillRect((i * 53) % 600, (i * 97) % 900, 20 + i % 100, 20 + (i * 3) % 100);
}
function roundTrip(k) {
    ctx.fillStyle = (k & 1) ? '#ff0000' : '#0000ff';
    ctx.fillRect((k * 20) % 640, 0, 16, 16);
    var img = ctx.getImageData(0, 0, 640, 960);
    var d = img.data;
    var p = ((k * 4099) % (640 * 960)) * 4;
    d[p] = 255 - d[p];
    ctx.putImageData(img, 0, 0);
}
)JS";

    void finish()
    {
        drawBatched(*view, context);
        glFinish();
    }

    std::shared_ptr<QZJavaScriptView> view;
    std::shared_ptr<QZCanvasContext2D> context;
};

ImageDataBenchView& bench()
{
    static ImageDataBenchView shared;
    return shared;
}

// The shared view with its context current, or none (the run marked skipped)
// when the script made no 2D context.
ImageDataBenchView* readyBench(benchmark::State& state)
{
    ImageDataBenchView& b = bench();
    if (!b.context) {
        state.SkipWithError("no 2D context from the script");
        return nullptr;
    }
    b.view->setCurrentRenderingContext(b.context);
    return &b;
}

void BM_GetImageData(benchmark::State& state)
{
    ImageDataBenchView* ready = readyBench(state);
    if (!ready)
        return;
    ImageDataBenchView& b = *ready;
    for (auto _ : state) {
        QZImagePixels pixels = b.context->getImageData(0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(pixels.rgba.data());
    }
}

void BM_PutImageData(benchmark::State& state)
{
    ImageDataBenchView* ready = readyBench(state);
    if (!ready)
        return;
    ImageDataBenchView& b = *ready;
    std::shared_ptr<QZImageData> data = QZImageData::create(b.context->getImageData(0, 0, kWidth, kHeight));
    for (auto _ : state) {
        b.context->putImageData(data->texture(), 0, 0);
        b.finish();
    }
}

void BM_UnpremultiplyImageData(benchmark::State& state)
{
    ImageDataBenchView* ready = readyBench(state);
    if (!ready)
        return;
    ImageDataBenchView& b = *ready;
    std::shared_ptr<QZImageData> data = QZImageData::create(b.context->getImageData(0, 0, kWidth, kHeight));
    std::vector<uint8_t> straight(data->byteLength());
    for (auto _ : state) {
        data->unpremultiplyTo(straight.data(), straight.size());
        benchmark::DoNotOptimize(straight.data());
    }
}

void BM_ScriptImageDataRoundTrip(benchmark::State& state)
{
    ImageDataBenchView* ready = readyBench(state);
    if (!ready)
        return;
    ImageDataBenchView& b = *ready;
    JSObjectRef roundTrip = scriptFunction(*b.view, "roundTrip");
    if (!roundTrip) {
        state.SkipWithError("no roundTrip function");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        callWithNumber(*b.view, roundTrip, k++);
        b.finish();
    }
}

} // namespace

BENCHMARK(BM_GetImageData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PutImageData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpremultiplyImageData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptImageDataRoundTrip)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
