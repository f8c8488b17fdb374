/*
 * Tests glInteger and the scope objects that record a piece of GL state when they are made and put
 * it back when they are destroyed. The fixture gives each test a current context. Each test
 * changes the state inside a block and queries it once the block has closed.
 */
#include "canvas/QZGLState.h"

#include "canvas/CanvasTestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using canvastest::CurrentContext;

class QZGLStateTest : public ::testing::Test {
protected:
    // Without a current context every GL call below would be meaningless, so the test stops here.
    void SetUp() override { ASSERT_TRUE(context_); }

    CurrentContext context_;
};

TEST_F(QZGLStateTest, IntegerQueryAnswersFirstValueOfManyValuedNames)
{
    glViewport(3, 4, 50, 60);
    // GL_VIEWPORT holds x, y, width and height, and glInteger answers only the first of them, the
    // x of 3.
    EXPECT_EQ(glInteger(GL_VIEWPORT), 3);
    // GL_MAX_VIEWPORT_DIMS holds two values, so the expected answer is read with glGetIntegerv
    // into a two-element array and its first entry is taken.
    EXPECT_EQ(glInteger(GL_MAX_VIEWPORT_DIMS), [] {
        GLint dims[2] = {};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        return dims[0];
    }());
}

TEST_F(QZGLStateTest, TextureBindingComesBackForFaceTargets)
{
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textures[1]);
    {
        QZTextureBindingScope plain(GL_TEXTURE_2D);
        // A scope made for a cube face target restores the GL_TEXTURE_CUBE_MAP binding, because a
        // face has no binding of its own.
        QZTextureBindingScope face(GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLint>(textures[1]));
    glDeleteTextures(2, textures);
}

TEST_F(QZGLStateTest, FramebufferBindingsComeBackApart)
{
    GLuint framebuffers[2] = {};
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
    {
        QZFramebufferBindingScope restore;
        // Binding GL_FRAMEBUFFER sets both the draw and the read binding to 0. The scope must
        // therefore restore each binding from its own saved value.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffers[0]));
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffers[1]));
    // Both bindings are reset before the framebuffers are deleted, so the context is left at its
    // defaults.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
}

TEST_F(QZGLStateTest, ScissorIsOffInsideAndComesBackWithItsBox)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    {
        // The scope turns the scissor test off while it lives. Changing the box in here must not
        // survive the scope.
        QZScissorScope noScissor;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        glScissor(0, 0, 9, 9);
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{1, 2, 3, 4}));
    glDisable(GL_SCISSOR_TEST);
    {
        // When the scissor test was already off, the scope must not turn it on when it ends.
        QZScissorScope noScissor;
    }
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(QZGLStateTest, WriteMasksAreOpenInsideAndComeBack)
{
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilMaskSeparate(GL_FRONT, 0x0F);
    glStencilMaskSeparate(GL_BACK, 0xF0);
    {
        // Inside this scope every channel of the colour mask, the depth mask, and both stencil
        // masks are open.
        QZWriteMaskScope open;
        std::array<GLboolean, 4> color{};
        glGetBooleanv(GL_COLOR_WRITEMASK, color.data());
        EXPECT_EQ(color, (std::array<GLboolean, 4>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
        GLboolean depth = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        EXPECT_TRUE(depth);
        // Only the low eight bits are compared, since an open stencil mask may report more set
        // bits than the stencil buffer has.
        EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);
        EXPECT_EQ(glInteger(GL_STENCIL_BACK_WRITEMASK) & 0xFF, 0xFF);
    }
    std::array<GLboolean, 4> color{};
    glGetBooleanv(GL_COLOR_WRITEMASK, color.data());
    EXPECT_EQ(color, (std::array<GLboolean, 4>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}));
    GLboolean depth = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_FALSE(depth);
    // The front and back stencil masks were set differently, so each must come back to its own
    // value.
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0x0F);
    EXPECT_EQ(glInteger(GL_STENCIL_BACK_WRITEMASK), 0xF0);
}

} // namespace
