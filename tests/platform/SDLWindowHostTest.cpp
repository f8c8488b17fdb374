#include "platform/SDLWindowHost.h"

#include "platform/GLBackend.h"
#include "platform/GLContext.h"
#include "platform/GLLayer.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using platform::GLBackend;
using platform::GLContext;
using platform::GLLayer;
using platform::SDLWindowHost;

using Pixel = std::array<uint8_t, 4>;

// Whatever the video driver (the suite runs with the dummy one), opening
// either gives a window or gives up cleanly, and GL then works either way.
TEST(SDLWindowHostTest, OpensOrFallsBackToHeadless)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto host = SDLWindowHost::open(320, 568, 2);
    if (host) {
        EXPECT_FALSE(GLBackend::isHeadless());
        host->pumpEvents();
    } else {
        EXPECT_TRUE(GLBackend::isHeadless());
    }
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    EXPECT_TRUE(GLContext::setCurrent(context));
    EXPECT_TRUE(GLContext::setCurrent(nullptr));
}

TEST(SDLWindowHostTest, RefusesScreensThatAreNotSizes)
{
    EXPECT_EQ(SDLWindowHost::open(0, 568, 2), nullptr);
    EXPECT_EQ(SDLWindowHost::open(320, -1, 2), nullptr);
    EXPECT_EQ(SDLWindowHost::open(320, 568, 0), nullptr);
    EXPECT_EQ(SDLWindowHost::open(1e30f, 568, 2), nullptr);
}

// SDL's offscreen driver keeps the window in a single-buffered EGL surface,
// so what present blitted can be read back from framebuffer 0 after the swap.
TEST(SDLWindowHostTest, PresentShowsTheFrameUprightInTheWindow)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto host = SDLWindowHost::open(8, 6, 2);
    if (!host)
        GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
    ASSERT_FALSE(GLBackend::isHeadless());
    EXPECT_FLOAT_EQ(host->pointsPerWindowUnitX(), 0.5f);

    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    int windowWidth = 0;
    int windowHeight = 0;
    GLBackend::shared().drawableSize(windowWidth, windowHeight);
    ASSERT_EQ(windowWidth, 16);
    ASSERT_EQ(windowHeight, 12);

    GLLayer layer;
    layer.setBounds(8, 6);
    layer.setContentsScale(2);
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(layer.renderbufferStorage());
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    GLLayer::setCaptureEnabled(true);
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer));
    EXPECT_EQ(GLLayer::lastCapturedFrame().width, 16);
    EXPECT_EQ(GLLayer::lastCapturedFrame().height, 12);
    EXPECT_EQ(GLLayer::lastCapturedFrame().pixels[0], 0) << "top-left of the captured frame is blue";
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));

    // Framebuffer 0 is the window; its bottom row is the frame's bottom row.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Pixel bottom{};
    Pixel top{};
    glReadPixels(8, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    glReadPixels(8, 11, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    EXPECT_EQ(bottom, (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(top, (Pixel{0, 0, 255, 255}));

    GLLayer::setCaptureEnabled(false);
    host->pumpEvents();
    std::weak_ptr<GLContext> watch = context;
    context.reset();
    host.reset();
    // Closing the window releases the current context.
    EXPECT_EQ(GLContext::current(), nullptr);
    EXPECT_TRUE(watch.expired());
}

} // namespace
