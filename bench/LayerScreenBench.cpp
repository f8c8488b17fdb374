// What showing a presented 640 x 1136 frame costs with a banner over it:
// through GL (the frame copied into the layer's own texture, drawn into a
// framebuffer with the overlay texture blended over it; the overlay
// uploaded once, since it does not change) and through the capture's
// software road (the frame read back, the banner painted over it at every
// present). Headless the target is an RGBA texture, which GL fills with a
// plain copy; a window's framebuffer differs in format and row order, so
// there the frame's draw is a full pass of the rasteriser. One iteration is
// one present, waited for with glFinish; the time is the process's CPU time,
// the rasteriser's threads included.

#include "BenchSetUp.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/gl/GLLayerScreen.h"
#include "platform/ui/OverlayCanvas.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>

#include <memory>
#include <vector>

namespace {

constexpr float kScreenPoints[2] = {320, 568};
constexpr float kScreenScale = 2;

// The game's ad banner: a 50-point band across the top with a border and a
// label.
void paintBanner(platform::CapturedFrame& frame)
{
    platform::OverlayCanvas canvas(frame.pixels, frame.width, frame.height, frame.width / kScreenPoints[0]);
    canvas.fillRect({0, 0, 320, 50}, platform::Color{0.1f, 0.3f, 0.8f, 1});
    canvas.strokeRect({0.5f, 0.5f, 319, 49}, 1, platform::Color{1, 1, 1, 1});
    canvas.drawCentredText({0, 0, 320, 50}, "Tiku: climb higher", 16, platform::Color{1, 1, 1, 1});
}

// A context with the screen's layer drawable (cleared to a colour, as if the
// game had drawn) and a target of the same size.
class LayerScreenBench {
public:
    LayerScreenBench()
    {
        quietHeadlessSetUp();
        context_ = platform::GLContext::create();
        platform::GLContext::setCurrent(context_);
        layer_.setBounds(kScreenPoints[0], kScreenPoints[1]);
        layer_.setContentsScale(kScreenScale);
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        layer_.renderbufferStorage();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        glGenTextures(1, &targetTexture_);
        glBindTexture(GL_TEXTURE_2D, targetTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width(), height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &targetFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }

    ~LayerScreenBench()
    {
        screen_.reset();
        glDeleteFramebuffers(1, &targetFramebuffer_);
        glDeleteTextures(1, &targetTexture_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &renderbuffer_);
        platform::GLContext::setCurrent(nullptr);
    }

    LayerScreenBench(const LayerScreenBench&) = delete;
    LayerScreenBench& operator=(const LayerScreenBench&) = delete;

    int width() const { return layer_.pixelWidth(); }
    int height() const { return layer_.pixelHeight(); }

    void drawGameFrame(int frame)
    {
        glClearColor(static_cast<float>(frame % 256) / 255.0f, 0.5f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void presentThroughGL()
    {
        screen_->present(renderbuffer_, width(), height(), {1}, paintBanner,
                         {targetFramebuffer_, width(), height()});
        glFinish();
    }

    void presentThroughTheCapture()
    {
        layer_.presentRenderbuffer(renderbuffer_);
        glFinish();
    }

    uint64_t overlayUploads() const { return screen_->overlayUploadCount(); }

private:
    std::shared_ptr<platform::GLContext> context_;
    platform::GLLayer layer_;
    GLuint renderbuffer_ = 0;
    GLuint framebuffer_ = 0;
    GLuint targetTexture_ = 0;
    GLuint targetFramebuffer_ = 0;
    std::unique_ptr<platform::GLLayerScreen> screen_ = std::make_unique<platform::GLLayerScreen>();
};

void BM_LayerScreenBannerThroughGL(benchmark::State& state)
{
    LayerScreenBench bench;
    int frame = 0;
    for (auto _ : state) {
        bench.drawGameFrame(++frame);
        bench.presentThroughGL();
    }
    state.counters["overlay uploads"] = static_cast<double>(bench.overlayUploads());
}

void BM_LayerScreenBannerThroughTheCapture(benchmark::State& state)
{
    LayerScreenBench bench;
    platform::GLLayer::setOverlay({[](std::vector<uint64_t>& out) { out.push_back(1); }, paintBanner});
    platform::GLLayer::setCaptureEnabled(true);
    int frame = 0;
    for (auto _ : state) {
        bench.drawGameFrame(++frame);
        bench.presentThroughTheCapture();
    }
    platform::GLLayer::setCaptureEnabled(false);
    platform::GLLayer::setOverlay({});
}

} // namespace

BENCHMARK(BM_LayerScreenBannerThroughGL)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerScreenBannerThroughTheCapture)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
