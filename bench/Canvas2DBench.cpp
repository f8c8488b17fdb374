// Frames of the 2D renderer on a headless 640 x 960 offscreen canvas, driven
// from native code: textured quads with a transform and alpha each, and flat
// rectangles with changing colours. Each frame ends with the batch drawn and
// GL finished, so the time includes the rasteriser's work.

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJavaScriptView.h"
#include "platform/Bundle.h"
#include "platform/DisplayRefresh.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

namespace {

struct BenchCanvas {
    BenchCanvas()
    {
        platform::Log::setSink([](std::string_view) {});
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
        platform::Bundle::main().setResourcePath("/nonexistent");
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
        context = std::make_shared<QZCanvasContext2DTexture>(view.get(), 640, 960);
        context->setUseRetinaResolution(false);
        platform::GLContext::setCurrent(context->glContext());
        context->create();
        view->setCurrentRenderingContext(context);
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
        context.setProgram(program);
        context.setTexture(bench.texture);
        for (int i = 0; i < quads; ++i) {
            context.setTransform(1, 0, 0, 1, static_cast<float>(i % 600), static_cast<float>((i * 7) % 920));
            context.rotate(static_cast<float>(i) * 0.01f);
            context.state()->globalAlpha = static_cast<float>(i % 10 + 1) * 0.1f;
            context.pushTexturedRect(-16, -16, 32, 32, 0, 0, 1, 1, context.vertexWhite(), context.state()->transform);
        }
        context.flushBuffers();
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
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.state()->globalAlpha = 1;
    const uint64_t drawsBefore = context.drawCallCount();
    for (auto _ : state) {
        context.setProgram(program);
        context.setTexture(nullptr);
        for (int i = 0; i < rectangles; ++i) {
            const RGBAColor color{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
            context.pushRect(static_cast<float>(i % 620), static_cast<float>((i * 13) % 940), 20, 20,
                             context.vertexColor(color), context.state()->transform);
        }
        context.flushBuffers();
        glFinish();
    }
    reportPerFrame(state, drawsBefore, context);
}

} // namespace

BENCHMARK(BM_TexturedQuads)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FlatRectangles)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();
