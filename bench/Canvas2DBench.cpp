// Frames of the 2D renderer on a headless 640 x 960 offscreen canvas, driven
// from native code: textured quads with a transform and alpha each, and flat
// rectangles with changing colours. Each frame ends with the batch drawn and
// GL finished, so the time includes the rasteriser's work.
//
// The script workloads draw the same kinds of frame through the script's 2D
// context (sprites, rectangles, paths), 300 frames each, timed on the wall
// clock; "ms_per_frame" is the number to read.

#include "BenchSetUp.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/gl/GLContext.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Made once and shared by every benchmark here, including the script workloads. The GL context is
// made current before create(), and retina resolution is turned off before it, so the canvas keeps
// 640 x 960.
struct BenchCanvas {
    BenchCanvas()
    {
        quietHeadlessSetUp();
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
        context = std::make_shared<QZCanvasContext2DTexture>(view.get(), 640, 960);
        context->setUseRetinaResolution(false);
        platform::GLContext::setCurrent(context->glContext());
        context->create();
        view->setCurrentRenderingContext(context);
        // 32 x 32 RGBA with every byte 255: an opaque white texture.
        std::vector<uint8_t> rgba(32 * 32 * 4, 255);
        texture = QZTexture::createWithWidth(32, 32, rgba);
    }
    std::shared_ptr<QZJavaScriptView> view;
    std::shared_ptr<QZCanvasContext2DTexture> context;
    std::shared_ptr<QZTexture> texture;
};

BenchCanvas& canvas()
{
    static BenchCanvas shared;
    return shared;
}

// draws_per_frame is the growth of the draw-call count divided by the iterations. For
// us_per_frame, kIsRate divides by the elapsed seconds and kInvert takes the reciprocal, giving
// elapsed / (frames * 1e-6). For example, 300 frames in 0.6 s gives 0.6 / 0.0003 = 2000
// microseconds per frame.
void reportPerFrame(benchmark::State& state, uint64_t drawsBefore, QZCanvasContext2D& context)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = static_cast<double>(context.drawCallCount() - drawsBefore) / frames;
    state.counters["us_per_frame"] =
        benchmark::Counter(frames * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TexturedQuads(benchmark::State& state)
{
    BenchCanvas& bench = canvas();
    QZCanvasContext2D& context = *bench.context;
    QZGLProgram2D* program = bench.view->openGLContext()->glProgram2DTexture();
    const int quads = static_cast<int>(state.range(0));
    const uint64_t drawsBefore = context.drawCallCount();
    for (auto _ : state) {
        // The program and texture are set again each frame because the context is shared with the
        // other benchmarks.
        context.setProgram(program);
        context.setTexture(bench.texture);
        for (int i = 0; i < quads; ++i) {
            // Each quad starts from a fresh translation, then a rotation. For example, i = 137
            // gives x = 137, y = 959 % 920 = 39, and alpha (7 + 1) * 0.1 = 0.8. Alpha cycles from
            // 0.1 to 1.0.
            context.setTransform(1, 0, 0, 1, static_cast<float>(i % 600), static_cast<float>((i * 7) % 920));
            context.rotate(static_cast<float>(i) * 0.01f);
            context.state()->globalAlpha = static_cast<float>(i % 10 + 1) * 0.1f;
            // Centred on the origin, so the rotation spins the quad about its own centre. The UVs
            // cover the whole texture, and the state's transform carries the translation and
            // rotation.
            context.pushTexturedRect(-16, -16, 32, 32, 0, 0, 1, 1, context.vertexWhite(), context.state()->transform);
        }
        context.flushBuffers();
        // Waits for GL to finish, so each iteration's time includes the rasteriser's work, not
        // just the queued commands.
        glFinish();
    }
    reportPerFrame(state, drawsBefore, context);
}

void BM_FlatRectangles(benchmark::State& state)
{
    BenchCanvas& bench = canvas();
    QZCanvasContext2D& context = *bench.context;
    QZGLProgram2D* program = bench.view->openGLContext()->glProgram2DFlat();
    const int rectangles = static_cast<int>(state.range(0));
    // The identity transform and full alpha are set once, outside the timed loop, because the
    // shared context still holds whatever the last benchmark left.
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.state()->globalAlpha = 1;
    const uint64_t drawsBefore = context.drawCallCount();
    for (auto _ : state) {
        context.setProgram(program);
        context.setTexture(nullptr);
        for (int i = 0; i < rectangles; ++i) {
            // The channels wrap as uint8_t. For example, i = 100 gives (100, 44, 188, 255).
            const RGBAColor color{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
            context.pushRect(static_cast<float>(i % 620), static_cast<float>((i * 13) % 940), 20, 20,
                             context.vertexColor(color), context.state()->transform);
        }
        context.flushBuffers();
        glFinish();
    }
    reportPerFrame(state, drawsBefore, context);
}

// The inner operations of the paths workload: one filled full circle, one
// filled closed two-curve path and one stroked curve of width 3 each, in
// opaque colours, the batch drawn and GL finished per frame.
void BM_FilledAndStrokedPaths(benchmark::State& state)
{
    BenchCanvas& bench = canvas();
    QZCanvasContext2D& context = *bench.context;
    const int paths = static_cast<int>(state.range(0));
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.state()->globalAlpha = 1;
    // Stays at 3 for the whole run and is put back to 1 afterwards, so later users of the shared
    // context start from width 1.
    context.setLineWidth(3);
    const uint64_t drawsBefore = context.drawCallCount();
    for (auto _ : state) {
        for (int i = 0; i < paths; ++i) {
            const float x = static_cast<float>((i * 37) % 640);
            const float y = static_cast<float>((i * 91) % 960);
            const RGBAColor color{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 200, 255};
            context.state()->fillColor = color;
            context.beginPath();
            // Radius 5 to 29. The end angle is 2π, a full circle.
            context.arc(x, y, static_cast<float>(5 + i % 25), 0, 6.2831853f, false);
            context.fill(QZFillRule::NonZero);
            context.beginPath();
            context.moveTo(x, y);
            context.bezierCurveTo(x + 10, y - 20, x + 30, y + 20, x + 40, y);
            context.bezierCurveTo(x + 30, y + 40, x + 10, y + 20, x, y);
            context.closePath();
            context.fill(QZFillRule::NonZero);
            // The stroke uses the same colour as the fills. The open curve is stroked without
            // closePath.
            context.state()->strokeColor = color;
            context.beginPath();
            context.moveTo(x, y);
            context.bezierCurveTo(x + 20, y - 40, x + 60, y + 40, x + 80, y);
            context.stroke();
        }
        context.flushBuffers();
        glFinish();
    }
    context.setLineWidth(1);
    reportPerFrame(state, drawsBefore, context);
}

// ---- Script workloads -----------------------------------------------------------

// The canvases and frame functions every script workload shares. The first
// script canvas takes the screen role, so the measured one is offscreen.
constexpr char kScriptSetup[] = R"JS(
var screenRole = new Quazel.Canvas();
var canvas = new Quazel.Canvas();
canvas.retinaResolutionEnabled = false;
canvas.width = 640;
canvas.height = 960;
var ctx = canvas.getContext('2d');

var sprite = new Quazel.Canvas();
sprite.retinaResolutionEnabled = false;
sprite.width = 32;
sprite.height = 32;
var spriteCtx = sprite.getContext('2d');
spriteCtx.fillStyle = '#ffcc00';
spriteCtx.fillRect(0, 0, 32, 32);
spriteCtx.fillStyle = 'rgba(0, 0, 128, 0.5)';
spriteCtx.fillRect(8, 8, 16, 16);

function spritesFrame(frame) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, 640, 960);
    for (var i = 0; i < 10000; i++) {
        var angle = (i + frame) * 0.01;
        var c = Math.cos(angle), s = Math.sin(angle);
        ctx.setTransform(c, s, -s, c, (i * 37 + frame) % 640, (i * 91) % 960);
        ctx.globalAlpha = ((i + frame) % 10 + 1) / 10;
        ctx.drawImage(sprite, -16, -16);
    }
}

var colors = ['#ff0000', 'rgba(0, 255, 0, 0.5)', 'blue', '#123456', 'hsl(200, 50%, 50%)'];
function rectsFrame(frame) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, 640, 960);
    for (var i = 0; i < 20000; i++) {
        ctx.fillStyle = colors[i % colors.length];
        ctx.fillRect((i * 7 + frame) % 620, (i * 13) % 940, 20, 20);
    }
}

function pathsFrame(frame) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, 640, 960);
    var i, x, y;
    ctx.fillStyle = 'rgba(255, 0, 0, 0.8)';
    for (i = 0; i < 500; i++) {
        x = (i * 37 + frame) % 640; y = (i * 91) % 960;
        ctx.beginPath();
        ctx.arc(x, y, 5 + i % 20, 0, Math.PI * 2);
        ctx.fill();
    }
    ctx.fillStyle = 'rgba(0, 0, 255, 0.8)';
    for (i = 0; i < 500; i++) {
        x = (i * 53 + frame) % 600; y = (i * 29) % 920;
        ctx.beginPath();
        ctx.moveTo(x, y);
        ctx.bezierCurveTo(x + 10, y - 20, x + 30, y + 20, x + 40, y);
        ctx.bezierCurveTo(x + 30, y + 40, x + 10, y + 20, x, y);
        ctx.fill();
    }
    ctx.lineWidth = 3;
    ctx.strokeStyle = '#00aa00';
    for (i = 0; i < 500; i++) {
        x = (i * 41 + frame) % 600; y = (i * 67) % 920;
        ctx.beginPath();
        if (i % 2) {
            ctx.arc(x, y, 5 + i % 15, 0, Math.PI * 1.5);
        } else {
            ctx.moveTo(x, y);
            ctx.bezierCurveTo(x + 10, y - 20, x + 30, y + 20, x + 40, y);
        }
        ctx.stroke();
    }
}
)JS";

// Reuses the BenchCanvas view, so the script's canvases live in the same GL setup. The setup
// script is evaluated once, and context is the 2D context of the script global ctx, or null when
// ctx holds anything else.
struct ScriptBench {
    ScriptBench()
    {
        BenchCanvas& bench = canvas();
        view = bench.view;
        view->evaluateScript(kScriptSetup, std::string("bench.js"));
        context = scriptContext2D(*view, "ctx");
    }

    std::shared_ptr<QZJavaScriptView> view;
    std::shared_ptr<QZCanvasContext2D> context;
};

// Made on first use, by whichever script workload runs first.
ScriptBench& scriptBench()
{
    static ScriptBench shared;
    return shared;
}

void runScriptWorkload(benchmark::State& state, const char* function)
{
    ScriptBench& bench = scriptBench();
    // Reports an error and skips when either the context or the frame function is missing, so no
    // frame runs against a null context or function.
    if (!bench.context) {
        state.SkipWithError("no 2D context from the script");
        return;
    }
    JSObjectRef frameFunction = scriptFunction(*bench.view, function);
    if (!frameFunction) {
        state.SkipWithError("no frame function");
        return;
    }
    const uint64_t drawsBefore = bench.context->drawCallCount();
    int frame = 0;
    // Wall-clock time of the frames themselves, never the virtual clock: each
    // is the script function, then the batch drawn and GL finished.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The frame number is passed in and moves the drawing, so no two frames are the same.
        // drawBatched draws what the script batched, with the context made current.
        callWithNumber(*bench.view, frameFunction, frame++);
        drawBatched(*bench.view, bench.context);
        glFinish();
    }
    // Measured around the whole loop, so the benchmark library's per-iteration overhead is
    // included. For example, 300 frames in 4.5 s gives ms_per_frame = 15.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double frames = static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = static_cast<double>(bench.context->drawCallCount() - drawsBefore) / frames;
    state.counters["ms_per_frame"] = elapsed.count() / frames;
}

void BM_ScriptSprites(benchmark::State& state)
{
    runScriptWorkload(state, "spritesFrame");
}

void BM_ScriptRects(benchmark::State& state)
{
    runScriptWorkload(state, "rectsFrame");
}

void BM_ScriptPaths(benchmark::State& state)
{
    runScriptWorkload(state, "pathsFrame");
}

} // namespace

// Exactly 300 frames each. Real time is used because most of the work is on the GL side, not on
// this thread's CPU clock.
BENCHMARK(BM_ScriptSprites)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptRects)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptPaths)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
// The Arg is state.range(0), the number of quads, rectangles or paths drawn per frame.
BENCHMARK(BM_TexturedQuads)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FlatRectangles)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FilledAndStrokedPaths)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();
