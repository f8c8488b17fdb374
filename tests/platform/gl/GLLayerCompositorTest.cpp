/*
 * Tests GLLayerCompositor. The compositor copies a frame from a renderbuffer with keepFrame, takes
 * an RGBA picture in client memory with setOverlay, and draws both into a target framebuffer with
 * drawTo. The fixture makes a fresh context current and, in TearDown, destroys the compositor
 * before clearing the current context. The tests check that drawTo gives back every piece of GL
 * state it borrows and that the kept frame is a copy. They also check that missing frames, bad
 * sizes, bad overlay regions and the lack of a context are refused without GL errors, and that a
 * context of another share group makes the compositor start over.
 */
#include "platform/gl/GLLayerCompositor.h"

#include "platform/gl/GLContext.h"
#include "support/Pixel.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::GLContext;
using platform::GLLayerCompositor;

// Reads through an 8-slot array so that queries returning several values, such as GL_VIEWPORT with
// four, cannot write past it; only the first value is returned.
GLint compositorTestInteger(GLenum name)
{
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

// A 4 x 4 renderbuffer in a framebuffer, cleared to a colour.
struct Drawable {
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;

    // Leaves its framebuffer bound to GL_FRAMEBUFFER and its renderbuffer bound, so reads and
    // draws go to it until something rebinds. Channels are divided by 255, so {0, 255, 0, 255}
    // clears to pure green.
    explicit Drawable(Pixel colour, GLenum format = GL_RGBA8, int width = 4, int height = 4)
    {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class GLLayerCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = GLContext::create();
        // A fatal failure here skips the test body, so no test runs without a current context.
        ASSERT_TRUE(context_ && GLContext::setCurrent(context_));
    }
    void TearDown() override
    {
        // Destroyed before the current context is cleared, so its destructor runs with a context
        // current.
        compositor_.reset();
        GLContext::setCurrent(nullptr);
    }

    std::shared_ptr<GLContext> context_;
    // Built at construction, before SetUp creates any context, so constructing a compositor needs
    // no current context.
    std::unique_ptr<GLLayerCompositor> compositor_ = std::make_unique<GLLayerCompositor>();
};

// A script's WebGL context presents: every piece of state that the copy,
// the upload and the draw borrow is the script's again afterwards, and GL
// reports no error.
TEST_F(GLLayerCompositorTest, GivesTheCallersStateBack)
{
    Drawable frame({0, 255, 0, 255});
    Drawable target({0, 0, 0, 255});

    GLuint program = glCreateProgram();
    GLuint vertexArray = 0;
    GLuint texture = 0;
    GLuint sampler = 0;
    GLuint unpackBuffer = 0;
    GLuint packBuffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glGenTextures(1, &texture);
    glGenSamplers(1, &sampler);
    glGenBuffers(1, &unpackBuffer);
    glGenBuffers(1, &packBuffer);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The sampler is bound to unit 0, then the active unit moves to 3. The checks below therefore
    // see a non-default active unit and unit 0's bindings.
    glBindSampler(0, sampler);
    glActiveTexture(GL_TEXTURE3);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    // With an unpack buffer bound, GL reads upload pointers as offsets into that buffer, and these
    // row settings would skip and stride wrongly. drawTo must use its own settings and then put
    // these back.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glViewport(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    // Draw and read bindings differ on purpose: if one binding were restored from the other, the
    // checks below would fail.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);
    // The program is only bound once it links; an empty one does not.
    glUseProgram(0);

    // The frame is copied now, while all of the script's state is in place.
    ASSERT_TRUE(compositor_->keepFrame(frame.renderbuffer, 4, 4));
    const std::vector<uint8_t> overlay(4 * 4 * 4, 128);
    // Every byte is 128 in a 4 x 4 picture; only a 2 x 2 region is drawn, landing on pixels (1, 1)
    // to (2, 2) as read below.
    compositor_->setOverlay({overlay.data(), 4, 1, 1, 2, 2, 4, 4});
    ASSERT_TRUE(compositor_->drawTo({target.framebuffer, 4, 4}));

    // The empty program was never bound, so 0 must come back rather than any program of the
    // compositor's.
    EXPECT_EQ(compositorTestInteger(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(compositorTestInteger(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vertexArray));
    // The active unit is checked before switching to unit 0, since the switch changes it.
    EXPECT_EQ(compositorTestInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(compositorTestInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    EXPECT_EQ(compositorTestInteger(GL_SAMPLER_BINDING), static_cast<GLint>(sampler));
    EXPECT_EQ(compositorTestInteger(GL_PIXEL_UNPACK_BUFFER_BINDING), static_cast<GLint>(unpackBuffer));
    EXPECT_EQ(compositorTestInteger(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(packBuffer));
    EXPECT_EQ(compositorTestInteger(GL_UNPACK_ALIGNMENT), 8);
    EXPECT_EQ(compositorTestInteger(GL_UNPACK_ROW_LENGTH), 7);
    EXPECT_EQ(compositorTestInteger(GL_UNPACK_SKIP_PIXELS), 2);
    EXPECT_EQ(compositorTestInteger(GL_UNPACK_SKIP_ROWS), 3);
    EXPECT_EQ(compositorTestInteger(GL_PACK_ALIGNMENT), 2);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(compositorTestInteger(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
    EXPECT_EQ(compositorTestInteger(GL_BLEND_DST_RGB), GL_DST_COLOR);
    EXPECT_EQ(compositorTestInteger(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(compositorTestInteger(GL_BLEND_DST_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(compositorTestInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(compositorTestInteger(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[1], 2);
    EXPECT_EQ(viewport[2], 3);
    EXPECT_EQ(viewport[3], 4);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(compositorTestInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(frame.framebuffer));
    EXPECT_EQ(compositorTestInteger(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(compositorTestInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(target.renderbuffer));
    // Checked after every query, so any error left by drawTo or by the getters shows here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Neither the script's scissor nor its colour mask shaped the picture;
    // the overlay's 2 x 2 region (rows from the top) lies over the frame.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The test's own pack settings are undone before pixels are read back.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    // (3, 3) lies outside the script's 1 x 1 scissor, and green is masked off, so green here means
    // neither shaped the draw.
    expectPixel(readPixel(0, 0), {0, 255, 0, 255}, "the frame");
    expectPixel(readPixel(3, 3), {0, 255, 0, 255}, "the frame");
    // Read as premultiplied with alpha 128/255: red 128 + 0.498 × 0 = 128, green 128 + 0.498 × 255
    // ≈ 255, blue 128, alpha ≈ 255, within 1.
    expectPixel(readPixel(1, 1), {128, 255, 128, 255}, "the overlay over the frame", 1);
    expectPixel(readPixel(2, 2), {128, 255, 128, 255}, "the overlay over the frame", 1);
    glDeleteProgram(program);
}

// The last frame is the compositor's own copy: the renderbuffer can be
// cleared and drawn into again without changing what is shown.
TEST_F(GLLayerCompositorTest, KeepsACopyOfTheFrame)
{
    Drawable frame({255, 0, 0, 255});
    Drawable target({0, 0, 0, 255});
    ASSERT_TRUE(compositor_->keepFrame(frame.renderbuffer, 4, 4));
    // The renderbuffer is cleared to blue after keepFrame, yet red is shown, so keepFrame copied
    // the pixels rather than keeping the name.
    glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(compositor_->drawTo({target.framebuffer, 4, 4}));
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    expectPixel(readPixel(2, 2), {255, 0, 0, 255}, "the kept frame");
}

TEST_F(GLLayerCompositorTest, DrawsNothingWithoutAFrame)
{
    Drawable target({0, 0, 0, 255});
    // No frame kept yet, so there is nothing to draw.
    EXPECT_FALSE(compositor_->drawTo({target.framebuffer, 4, 4}));
    Drawable frame({255, 0, 0, 255});
    // A zero width is refused and keeps no frame.
    EXPECT_FALSE(compositor_->keepFrame(frame.renderbuffer, 0, 4));
    EXPECT_FALSE(compositor_->hasFrame());
    // With no context current both calls refuse. The context then returns so glGetError can show
    // that no refusal raised a GL error.
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    EXPECT_FALSE(compositor_->keepFrame(frame.renderbuffer, 4, 4));
    EXPECT_FALSE(compositor_->drawTo({target.framebuffer, 4, 4}));
    ASSERT_TRUE(GLContext::setCurrent(context_));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An overlay region that does not lie inside its picture, or has no area,
// is no overlay and is not uploaded.
TEST_F(GLLayerCompositorTest, RefusesOverlaysOutsideTheirPicture)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    // Refused in turn: a region at 3 needing 2 more columns of a 4-wide picture, a region with a
    // zero side, no pixel data, and a picture with a zero side.
    compositor_->setOverlay({pixels.data(), 4, 3, 0, 2, 2, 4, 4});
    compositor_->setOverlay({pixels.data(), 4, 0, 0, 0, 2, 4, 4});
    compositor_->setOverlay({nullptr, 4, 0, 0, 2, 2, 4, 4});
    compositor_->setOverlay({pixels.data(), 4, 0, 0, 2, 2, 0, 4});
    EXPECT_FALSE(compositor_->hasOverlay());
    // Zero uploads means none of the refused overlays reached GL.
    EXPECT_EQ(compositor_->overlayUploadCount(), 0u);
    // A region at 2 with 2 columns ends exactly at the picture's edge (2 + 2 = 4) and is accepted.
    compositor_->setOverlay({pixels.data(), 4, 2, 2, 2, 2, 4, 4});
    EXPECT_TRUE(compositor_->hasOverlay());
    EXPECT_EQ(compositor_->overlayUploadCount(), 1u);
    compositor_->clearOverlay();
    EXPECT_FALSE(compositor_->hasOverlay());
}

// Contexts of one share group draw with the same frame (each with its own
// vertex-array object); a context of another group cannot see the
// compositor's textures, so it starts over.
TEST_F(GLLayerCompositorTest, FollowsTheShareGroupOfTheCurrentContext)
{
    Drawable frame({255, 0, 0, 255});
    ASSERT_TRUE(compositor_->keepFrame(frame.renderbuffer, 4, 4));
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    // Zero in every byte, alpha included, adds nothing over the frame, so the sibling still reads
    // pure red.
    compositor_->setOverlay({pixels.data(), 4, 0, 0, 4, 4, 4, 4});

    auto sibling = GLContext::create(context_->shareGroup());
    ASSERT_TRUE(sibling && GLContext::setCurrent(sibling));
    {
        Drawable target({0, 0, 0, 255});
        // The sibling shares the group, so the kept frame is usable there and drawTo succeeds.
        ASSERT_TRUE(compositor_->drawTo({target.framebuffer, 4, 4}));
        expectPixel(readPixel(1, 1), {255, 0, 0, 255}, "the frame in a sibling context");
    }
    // Switching to a context of the same group does not count as a reset.
    EXPECT_EQ(compositor_->resetCount(), 0u);

    auto stranger = GLContext::create();
    ASSERT_TRUE(stranger && GLContext::setCurrent(stranger));
    Drawable target({0, 0, 0, 255});
    // In a context of another group the compositor resets once and drops both frame and overlay,
    // so drawTo has nothing to draw and returns false.
    EXPECT_FALSE(compositor_->drawTo({target.framebuffer, 4, 4}));
    EXPECT_EQ(compositor_->resetCount(), 1u);
    EXPECT_FALSE(compositor_->hasFrame());
    EXPECT_FALSE(compositor_->hasOverlay());
    Drawable strangerFrame({0, 0, 255, 255});
    // After the reset a frame is kept in the stranger's group and drawn as usual.
    ASSERT_TRUE(compositor_->keepFrame(strangerFrame.renderbuffer, 4, 4));
    ASSERT_TRUE(compositor_->drawTo({target.framebuffer, 4, 4}));
    // strangerFrame's constructor left its own framebuffer bound, so the target is bound again
    // before reading.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    expectPixel(readPixel(1, 1), {0, 0, 255, 255}, "the new group's frame");
    // Destroyed while stranger, the context it last drew in, is current. The fixture's context is
    // then restored, and TearDown's reset finds nothing.
    compositor_.reset();
    ASSERT_TRUE(GLContext::setCurrent(context_));
}

} // namespace
