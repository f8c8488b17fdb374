/*
 * Exercises GLLayer, whose pixel size is its bounds times its contents scale, rounded and clamped.
 * It also checks that it allocates RGBA8 storage of that size for the bound renderbuffer, and that
 * presenting counts the present and, while the static capture switch is on, records the frame top
 * row first. Every test but the size ones runs with a fresh context made current and capture
 * switched on by the fixture. makeDrawable gives each drawable a bottom row of a different colour,
 * so a flipped read-back shows up. Because capture and the present count are static, tests compare
 * counts against a value taken just before and reset the switch in TearDown.
 */
#include "platform/gl/GLLayer.h"

#include "platform/gl/GLContext.h"
#include "support/CaseName.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

namespace {

using platform::GLContext;
using platform::GLLayer;

// Some queries return more than one value and glGetIntegerv writes all of them, so an 8-slot
// buffer holds any of them; only the first is returned.
GLint integer(GLenum name)
{
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

class GLLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context must be current before any GL call or layer call, since the layer only works
        // against the current context.
        context_ = GLContext::create();
        ASSERT_TRUE(context_);
        ASSERT_TRUE(GLContext::setCurrent(context_));
        GLLayer::setCaptureEnabled(true);
    }

    void TearDown() override
    {
        // The capture switch is global to GLLayer, so it is turned off here or the next suite
        // would start with it on.
        GLLayer::setCaptureEnabled(false);
        GLContext::setCurrent(nullptr);
    }

    // A renderbuffer with the layer's storage, attached to a framebuffer,
    // cleared to `body` with its bottom GL row set to `bottomRow`.
    bool makeDrawable(GLLayer& layer, Pixel body, Pixel bottomRow)
    {
        if (!makeLayerDrawable(layer, renderbuffer_, framebuffer_))
            return false;
        // The viewport matches the storage, e.g. 20x12 for bounds 10x6 at scale 2.
        glViewport(0, 0, layer.pixelWidth(), layer.pixelHeight());
        clear(body);
        // glClear ignores the viewport but obeys the scissor box, so a box one row high at y 0
        // limits the second clear to the bottom GL row; disabling it afterwards lets later clears
        // fill the whole buffer.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, layer.pixelWidth(), 1);
        clear(bottomRow);
        glDisable(GL_SCISSOR_TEST);
        return true;
    }

    static void clear(Pixel colour)
    {
        // Maps 0..255 channels onto 0..1, e.g. 255 gives 1.0 and 128 about 0.502.
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::shared_ptr<GLContext> context_;
    // Filled by makeLayerDrawable and used by the tests as the buffer to present and the read
    // framebuffer; 0 until then.
    GLuint renderbuffer_ = 0;
    GLuint framebuffer_ = 0;
};

// Bounds and scale fed to the layer, and the pixel size it must report.
struct SizeCase {
    float width;
    float height;
    float scale;
    int pixelWidth;
    int pixelHeight;
};

// gtest uses this to show a case in failure messages instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << "@" << c.scale;
}

class GLLayerSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GLLayerSizeTest, PixelSizeIsBoundsTimesScaleRounded)
{
    const SizeCase& c = GetParam();
    GLLayer layer;
    layer.setBounds(c.width, c.height);
    layer.setContentsScale(c.scale);
    EXPECT_EQ(layer.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(layer.pixelHeight(), c.pixelHeight);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Rounding is to nearest: 10.4 gives 10 and 3.5 gives 4, and 100x50 at 1.5 gives 150x75. Negative,
// NaN and infinite bounds give 0. The last case has finite values whose float product overflows,
// yet each axis is expected to clamp to 65536 rather than fall to 0 like an infinite bound.
INSTANTIATE_TEST_SUITE_P(Sizes, GLLayerSizeTest,
    ::testing::Values(SizeCase{320, 568, 2, 640, 1136}, SizeCase{10.4f, 3.5f, 1, 10, 4},
        SizeCase{100, 50, 1.5f, 150, 75}, SizeCase{0, 10, 2, 0, 20}, SizeCase{-5, 10, 1, 0, 10},
        SizeCase{kNaN, 10, 1, 0, 10}, SizeCase{kInfinity, 10, 1, 0, 10},
        // Scales that are not positive numbers keep the previous scale (1).
        SizeCase{10, 20, 0, 10, 20}, SizeCase{10, 20, -2, 10, 20}, SizeCase{10, 20, kNaN, 10, 20},
        // Huge sizes stay representable.
        SizeCase{1e30f, 1, 1e30f, 65536, 65536}),
    [](const auto& info) {
        const SizeCase& c = info.param;
        std::ostringstream text;
        text << c.width << " by " << c.height << " at " << c.scale;
        // The text holds spaces, dots and minus signs, so it is handed with the case index to
        // caseName for the name gtest appends.
        return caseName(text.str(), info.index);
    });

TEST_F(GLLayerTest, StorageHasThePixelSize)
{
    GLLayer layer;
    layer.setBounds(12, 7);
    layer.setContentsScale(2);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Storage goes to whatever renderbuffer is bound to GL_RENDERBUFFER; 12x7 at scale 2 must come
    // out as 24x14.
    ASSERT_TRUE(layer.renderbufferStorage());
    GLint width = 0, height = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 14);
    EXPECT_EQ(format, GL_RGBA8);
}

TEST_F(GLLayerTest, StorageNeedsABoundRenderbufferAndASize)
{
    GLLayer layer;
    layer.setBounds(4, 4);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // With no renderbuffer bound there is nothing to give storage to, so the call reports failure.
    EXPECT_FALSE(layer.renderbufferStorage());

    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLLayer empty;
    // A default layer has zero pixel size, which also fails, even with a renderbuffer bound.
    EXPECT_FALSE(empty.renderbufferStorage());
}

TEST_F(GLLayerTest, CapturedFrameIsTopRowFirst)
{
    GLLayer layer;
    layer.setBounds(10, 6);
    layer.setContentsScale(2);
    const Pixel body{0, 0, 255, 255};
    const Pixel bottom{255, 0, 0, 255};
    ASSERT_TRUE(makeDrawable(layer, body, bottom));

    // The present count is static and shared by all layers, so only its growth by one is checked.
    const uint64_t presentsBefore = GLLayer::presentCount();
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer_));
    EXPECT_EQ(GLLayer::presentCount(), presentsBefore + 1);

    const auto& frame = GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 20);
    ASSERT_EQ(frame.height, 12);
    // 20x12 pixels at 4 bytes each make 960 bytes.
    ASSERT_EQ(frame.pixels.size(), 20u * 12u * 4u);
    for (int x = 0; x < frame.width; ++x) {
        EXPECT_EQ(capturedPixel(frame, x, 0), body) << "top row, x " << x;
        EXPECT_EQ(capturedPixel(frame, x, frame.height - 2), body) << "row above the bottom, x " << x;
        // GL reads rows bottom first; the red bottom GL row must end up as the last captured row,
        // proving the frame was flipped.
        EXPECT_EQ(capturedPixel(frame, x, frame.height - 1), bottom) << "bottom row, x " << x;
    }
}

// The caller's pixel-store state must neither shape the read-back (a 3-pixel
// row with alignment 8 or a row length of 5 would run past the frame) nor be
// lost.
TEST_F(GLLayerTest, PresentRestoresTheCallersState)
{
    GLLayer layer;
    layer.setBounds(3, 3);
    layer.setContentsScale(1);
    const Pixel body{10, 20, 30, 255};
    const Pixel bottom{200, 100, 50, 255};
    ASSERT_TRUE(makeDrawable(layer, body, bottom));

    GLuint callerFramebuffer = 0;
    GLuint callerRenderbuffer = 0;
    GLuint callerPackBuffer = 0;
    glGenFramebuffers(1, &callerFramebuffer);
    glGenRenderbuffers(1, &callerRenderbuffer);
    glGenBuffers(1, &callerPackBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, callerFramebuffer);
    // GL_FRAMEBUFFER binds both targets, so the read target is then moved to the layer's
    // framebuffer to check that draw and read bindings are restored independently.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, callerRenderbuffer);
    // With a pack buffer bound, glReadPixels writes into that buffer instead of client memory, so
    // the capture must work around this binding and then restore it.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, callerPackBuffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, 256, nullptr, GL_STREAM_READ);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 5);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 1);
    glPixelStorei(GL_PACK_SKIP_ROWS, 1);
    glEnable(GL_SCISSOR_TEST);

    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer_));

    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(callerFramebuffer));
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer_));
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), static_cast<GLint>(callerRenderbuffer));
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(callerPackBuffer));
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(integer(GL_PACK_ROW_LENGTH), 5);
    EXPECT_EQ(integer(GL_PACK_SKIP_PIXELS), 1);
    EXPECT_EQ(integer(GL_PACK_SKIP_ROWS), 1);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    const auto& frame = GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 3);
    ASSERT_EQ(frame.height, 3);
    // 3x3 pixels at 4 bytes each make 36 bytes, tightly packed despite the caller's alignment of 8
    // and row length of 5.
    ASSERT_EQ(frame.pixels.size(), 36u);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(capturedPixel(frame, x, 0), body);
        EXPECT_EQ(capturedPixel(frame, x, 1), body);
        EXPECT_EQ(capturedPixel(frame, x, 2), bottom);
    }
    // The present must leave no pending GL error behind for the caller to pick up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLLayerTest, PresentWithoutCaptureKeepsTheLastFrame)
{
    GLLayer layer;
    layer.setBounds(4, 2);
    ASSERT_TRUE(makeDrawable(layer, {0, 255, 0, 255}, {0, 255, 0, 255}));
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer_));
    ASSERT_EQ(capturedPixel(GLLayer::lastCapturedFrame(), 0, 0), (Pixel{0, 255, 0, 255}));

    // This white clear lands after the first capture, so an unexpected capture would turn pixel
    // (0, 0) white.
    clear({255, 255, 255, 255});
    GLLayer::setCaptureEnabled(false);
    const uint64_t presentsBefore = GLLayer::presentCount();
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer_));
    // Presents are counted even with capture off.
    EXPECT_EQ(GLLayer::presentCount(), presentsBefore + 1);
    EXPECT_EQ(capturedPixel(GLLayer::lastCapturedFrame(), 0, 0), (Pixel{0, 255, 0, 255}));
}

// Headless and without capture, nothing reads the frame back: the present
// itself must hand what the frame drew to GL, as a swap does, or the driver
// keeps queueing every frame's draws. Another context of the share group, on
// a thread of its own (so that no context switch flushes for us), then sees
// the new picture instead of the one before.
TEST_F(GLLayerTest, PresentWithoutCaptureHandsTheFrameToGL)
{
    GLLayer layer;
    layer.setBounds(64, 64);
    layer.setContentsScale(2);
    ASSERT_TRUE(makeDrawable(layer, {0, 0, 255, 255}, {0, 0, 255, 255}));
    // Finishing the blue clear first leaves only the red clear pending, so it is the present that
    // has to hand it over.
    glFinish();
    GLLayer::setCaptureEnabled(false);
    clear({255, 0, 0, 255});
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer_));

    Pixel seen{};
    std::thread reader([&] {
        // The second context shares objects with the first, so it can attach the same renderbuffer
        // name.
        auto other = GLContext::create(context_->shareGroup());
        if (!other || !GLContext::setCurrent(other))
            return;
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glReadPixels(64, 64, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
        glDeleteFramebuffers(1, &framebuffer);
        GLContext::setCurrent(nullptr);
    });
    // seen stays all zero if the thread could not get a context or a complete framebuffer, which
    // fails the check below rather than passing it.
    reader.join();
    EXPECT_EQ(seen, (Pixel{255, 0, 0, 255}));
}

TEST_F(GLLayerTest, PresentOfSomethingElseFails)
{
    GLLayer layer;
    layer.setBounds(4, 4);
    const uint64_t presentsBefore = GLLayer::presentCount();
    EXPECT_FALSE(layer.presentRenderbuffer(0));
    // 0 and a name never generated are both refused.
    EXPECT_FALSE(layer.presentRenderbuffer(12345));

    GLuint noStorage = 0;
    glGenRenderbuffers(1, &noStorage);
    glBindRenderbuffer(GL_RENDERBUFFER, noStorage);
    EXPECT_FALSE(layer.presentRenderbuffer(noStorage));
    // A failed present still leaves the caller's renderbuffer binding in place.
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), static_cast<GLint>(noStorage));

    GLuint multisampled = 0;
    glGenRenderbuffers(1, &multisampled);
    glBindRenderbuffer(GL_RENDERBUFFER, multisampled);
    // A 4-sample renderbuffer is refused even though its size and format match.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 4, 4);
    EXPECT_FALSE(layer.presentRenderbuffer(multisampled));

    // Failed presents are not counted.
    EXPECT_EQ(GLLayer::presentCount(), presentsBefore);
}

TEST_F(GLLayerTest, NothingWorksWithoutACurrentContext)
{
    GLLayer layer;
    layer.setBounds(4, 4);
    ASSERT_TRUE(makeDrawable(layer, {1, 2, 3, 255}, {1, 2, 3, 255}));
    // The name is kept while the context is still current, so it can be presented after the
    // context is dropped.
    const GLuint renderbuffer = renderbuffer_;
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    // Without a current context both calls report failure instead of touching GL.
    EXPECT_FALSE(layer.renderbufferStorage());
    EXPECT_FALSE(layer.presentRenderbuffer(renderbuffer));
}

} // namespace
