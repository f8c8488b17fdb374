// What the GL driver alone takes for the rectangle and text frames of the
// script workloads, with no script, no binding and no 2D context: vertices
// built once, then each frame hands them over the way the 2D context does
// (batches of 272 quads into an orphaned buffer, a glFlush after every
// fourth) onto a 640 x 960 RGBA8 renderbuffer, with the 2D renderer's own
// vertices and programs, and reads one pixel back.
// On a software rasteriser this is the floor under the 2D context's time
// for the same frame. One iteration is one frame, timed on the wall clock.

#include "BenchSetUp.h"
#include "canvas/QZVertex.h"
#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/shaders/QZShaderSources2D.h"
#include "platform/gl/GLContext.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr GLsizei kWidth = 640;
constexpr GLsizei kHeight = 960;
constexpr size_t kQuadsPerBatch = 272;
constexpr size_t kBatchesPerFlush = 4;

// A GL context of its own with a renderbuffer like a 2D canvas's, a buffer
// object for the batches and the given fragment program in use.
class DriverFloor {
public:
    explicit DriverFloor(std::string_view fragmentSource)
    {
        quietHeadlessSetUp();
        context_ = platform::GLContext::create();
        platform::GLContext::setCurrent(context_);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        glViewport(0, 0, kWidth, kHeight);
        program_ = QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, fragmentSource);
        glUseProgram(program_->program());
        glUniform2f(program_->screen(), static_cast<float>(kWidth), static_cast<float>(kHeight));
        bindVertexBuffer();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DITHER);
    }

    ~DriverFloor()
    {
        glDeleteBuffers(1, &buffer_);
        program_.reset();
        glDeleteRenderbuffers(1, &renderbuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        platform::GLContext::setCurrent(nullptr);
    }

    DriverFloor(const DriverFloor&) = delete;
    DriverFloor& operator=(const DriverFloor&) = delete;

    // One frame: every quad (six vertices each) in batches, then a pixel read.
    void drawFrame(const std::vector<QZVertex>& vertices) const
    {
        const size_t batchVertices = kQuadsPerBatch * 6;
        size_t batches = 0;
        for (size_t first = 0; first < vertices.size(); first += batchVertices) {
            const size_t count = std::min(batchVertices, vertices.size() - first);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(QZVertex)), &vertices[first],
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
            if (++batches % kBatchesPerFlush == 0)
                glFlush();
        }
        std::array<uint8_t, 4> pixel{};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        benchmark::DoNotOptimize(pixel);
    }

private:
    void bindVertexBuffer()
    {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        const auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
        glEnableVertexAttribArray(kQZVertexAttributePos);
        glEnableVertexAttribArray(kQZVertexAttributeUv);
        glEnableVertexAttribArray(kQZVertexAttributeColor);
        glVertexAttribPointer(kQZVertexAttributePos, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex),
                              offset(offsetof(QZVertex, pos)));
        glVertexAttribPointer(kQZVertexAttributeUv, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex),
                              offset(offsetof(QZVertex, uv)));
        glVertexAttribPointer(kQZVertexAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QZVertex),
                              offset(offsetof(QZVertex, color)));
    }

    std::shared_ptr<platform::GLContext> context_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
    std::unique_ptr<QZGLProgram2D> program_;
    GLuint buffer_ = 0;
};

// A quad as two triangles, in the order the 2D context writes them.
void appendQuad(std::vector<QZVertex>& vertices, float x, float y, float w, float h,
                std::array<float, 4> uvRect, RGBAColor color)
{
    const auto [u, v, uw, vh] = uvRect;
    const QZVertex topLeft{{x, y}, {u, v}, color};
    const QZVertex topRight{{x + w, y}, {u + uw, v}, color};
    const QZVertex bottomLeft{{x, y + h}, {u, v + vh}, color};
    const QZVertex bottomRight{{x + w, y + h}, {u + uw, v + vh}, color};
    vertices.insert(vertices.end(), {topLeft, topRight, bottomLeft, topRight, bottomLeft, bottomRight});
}

// Small deterministic numbers for positions and sizes.
class FloorRandom {
public:
    uint32_t below(uint32_t bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_ = 777;
};

// The rectangle workload's frame: a full-canvas background, then 20,000
// rectangles of 4 to 39 pixels a side in eight colours, two of them half
// transparent (premultiplied).
void BM_DriverFloorRectangles(benchmark::State& state)
{
    DriverFloor floor(QZShaderSources2D::kFragmentFlat);
    constexpr std::array<RGBAColor, 8> colors{{{230, 25, 75, 255},
                                                {60, 180, 75, 255},
                                                {255, 225, 25, 255},
                                                {67, 99, 216, 255},
                                                {245, 130, 49, 255},
                                                {145, 30, 180, 255},
                                                {35, 120, 120, 128},
                                                {120, 25, 115, 128}}};
    FloorRandom random;
    std::vector<QZVertex> vertices;
    appendQuad(vertices, 0, 0, kWidth, kHeight, {}, {16, 16, 16, 255});
    for (uint32_t i = 0; i < 20000; ++i) {
        const auto x = static_cast<float>(random.below(kWidth + 40)) - 40;
        const auto y = static_cast<float>(random.below(kHeight));
        const auto w = static_cast<float>(4 + random.below(36));
        const auto h = static_cast<float>(4 + random.below(36));
        appendQuad(vertices, x, y, w, h, {}, colors[i % colors.size()]);
    }
    for (auto _ : state)
        floor.drawFrame(vertices);
}

// The text workload's frame if every string were a single quad: a
// background, then 2,000 quads of 56 x 20 pixels sampling an alpha texture
// (about the size of the workload's strings at 16 pixels). Drawn glyph by
// glyph the same strings make about seven times as many quads.
void BM_DriverFloorStringQuads(benchmark::State& state)
{
    DriverFloor floor(QZShaderSources2D::kFragmentAlphaTexture);
    constexpr GLsizei kAtlas = 256;
    std::vector<uint8_t> coverage(static_cast<size_t>(kAtlas) * kAtlas);
    for (size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = static_cast<uint8_t>((i * 37) & 255);
    coverage[0] = 255; // the background's texel
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlas, kAtlas, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    FloorRandom random;
    std::vector<QZVertex> vertices;
    appendQuad(vertices, 0, 0, kWidth, kHeight, {0, 0, 0, 0}, {0, 0, 0, 255});
    for (uint32_t i = 0; i < 2000; ++i) {
        const auto x = static_cast<float>(random.below(kWidth - 60));
        const auto y = static_cast<float>(random.below(kHeight - 20));
        const float row = static_cast<float>(i % 12) * 20.0f / kAtlas;
        const std::array<float, 4> uvRect{0, row, 56.0f / kAtlas, 20.0f / kAtlas};
        appendQuad(vertices, x, y, 56, 20, uvRect, {255, 255, 255, 255});
    }
    for (auto _ : state)
        floor.drawFrame(vertices);
    glDeleteTextures(1, &texture);
}

} // namespace

BENCHMARK(BM_DriverFloorRectangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverFloorStringQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
