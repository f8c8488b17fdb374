/*
 * Checks platform::GLContext against a live OpenGL ES 3 driver. A context created with another
 * context's share group sees that context's textures, even after the context that made them is
 * gone, while contexts of separate groups do not. Each test makes a context current with the
 * static setCurrent and drives it through the helpers below, which build textures and
 * framebuffers, draw, and read one pixel back. The tests also pin down ownership: the current
 * record holds a reference that keeps the context alive until the record is replaced, cleared or
 * its thread ends, and current() is per thread.
 */
#include "platform/gl/GLContext.h"
#include "platform/gl/GLShareGroup.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using platform::GLContext;
using platform::GLShareGroup;

// Unpack alignment 1 keeps the layout of the single 4-byte row independent of the default. The
// NEAREST filters mean sampling needs no mipmap levels. glFinish completes the upload before
// another context of the share group reads the texture.
GLuint makeTexture(const std::array<uint8_t, 4>& rgba)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFinish();
    return texture;
}

// Reads the 1 x 1 texture back through a framebuffer of the current context.
std::array<uint8_t, 4> readTexture(GLuint texture)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::array<uint8_t, 4> pixel{};
    // If the attachment did not take, for a name that is not a texture here, the framebuffer is
    // incomplete and the pixel stays all zero.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixel;
}

// Clears a fresh renderbuffer to a colour and reads it back: proof that the
// current context really draws.
std::array<uint8_t, 4> clearAndRead(float r, float g, float b)
{
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2, 2);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<uint8_t, 4> pixel{};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    return pixel;
}

class GLContextTest : public ::testing::Test {
protected:
    // Releases the test thread's current record, so no context outlives its test through it.
    void TearDown() override { GLContext::setCurrent(nullptr); }
};

TEST_F(GLContextTest, VersionIsOpenGLES3)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Only the 12-character prefix "OpenGL ES 3." is compared, so any minor version passes; the
    // full string is printed on failure.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES 3.", 12), 0) << version;
}

TEST_F(GLContextTest, ContextsOfOneGroupShareTextures)
{
    auto first = GLContext::create();
    ASSERT_TRUE(first);
    // Passing first's share group puts second in that same group; both then report one group.
    auto second = GLContext::create(first->shareGroup());
    ASSERT_TRUE(second);
    EXPECT_EQ(first->shareGroup(), second->shareGroup());

    ASSERT_TRUE(GLContext::setCurrent(first));
    const GLuint texture = makeTexture({10, 200, 30, 255});
    ASSERT_TRUE(GLContext::setCurrent(second));
    // The name made in first is a texture in second only because the group shares object names.
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(readTexture(texture), (std::array<uint8_t, 4>{10, 200, 30, 255}));
}

TEST_F(GLContextTest, ContextsOfSeparateGroupsDoNotShare)
{
    auto first = GLContext::create();
    auto second = GLContext::create();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->shareGroup(), second->shareGroup());
    ASSERT_TRUE(GLContext::setCurrent(first));
    const GLuint texture = makeTexture({1, 2, 3, 4});
    ASSERT_TRUE(GLContext::setCurrent(second));
    // In another group the name is unknown, so glIsTexture is false although the same number names
    // a texture in first.
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, SharingOutlivesTheContextThatMadeTheObject)
{
    auto maker = GLContext::create();
    ASSERT_TRUE(maker);
    // group is held across maker.reset(), so the share group stays alive with no context in it.
    auto group = maker->shareGroup();
    ASSERT_TRUE(GLContext::setCurrent(maker));
    const GLuint texture = makeTexture({50, 60, 70, 255});
    // The current record is cleared first; otherwise it would still hold maker and the reset below
    // would not destroy it.
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    maker.reset();

    // A member that joins after every earlier member is gone still shares.
    auto late = GLContext::create(group);
    ASSERT_TRUE(late);
    ASSERT_TRUE(GLContext::setCurrent(late));
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(readTexture(texture), (std::array<uint8_t, 4>{50, 60, 70, 255}));
}

TEST_F(GLContextTest, CurrentRecordKeepsTheContextAlive)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    std::weak_ptr<GLContext> watch = context;
    ASSERT_TRUE(GLContext::setCurrent(context));
    // From here the current record is the only owner, as watch shows.
    context.reset();

    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(GLContext::current(), watch.lock().get());
    EXPECT_EQ(clearAndRead(1, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    // Clearing the record drops the last reference, so the context is destroyed at once.
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(GLContext::current(), nullptr);
}

TEST_F(GLContextTest, SwitchingReleasesThePreviousRecord)
{
    auto first = GLContext::create();
    // If first failed, second gets a null group; the assertion below stops the test either way.
    auto second = GLContext::create(first ? first->shareGroup() : nullptr);
    ASSERT_TRUE(first && second);
    std::weak_ptr<GLContext> watchFirst = first;
    ASSERT_TRUE(GLContext::setCurrent(first));
    first.reset();
    // Switching releases the record's reference to first, the last one left after first.reset().
    ASSERT_TRUE(GLContext::setCurrent(second));
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_EQ(GLContext::current(), second.get());
    EXPECT_EQ(clearAndRead(0, 1, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(GLContextTest, SettingTheCurrentContextAgainKeepsIt)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    // Setting the context that is already current succeeds, and the context stays current and
    // draws.
    ASSERT_TRUE(GLContext::setCurrent(context));
    EXPECT_EQ(GLContext::current(), context.get());
    EXPECT_EQ(clearAndRead(0, 0, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST_F(GLContextTest, CreatingAContextLeavesTheCurrentOneCurrent)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    const GLuint texture = makeTexture({9, 8, 7, 255});
    // Creating a context must not change the calling thread's current one.
    auto other = GLContext::create(context->shareGroup());
    ASSERT_TRUE(other);
    EXPECT_EQ(GLContext::current(), context.get());
    // Still drawing with the first context: its objects are there.
    EXPECT_EQ(readTexture(texture), (std::array<uint8_t, 4>{9, 8, 7, 255}));
}

TEST_F(GLContextTest, CurrentContextIsPerThread)
{
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    GLContext* seenOnOtherThread = context.get();
    std::array<uint8_t, 4> drawnOnOtherThread{};
    auto other = GLContext::create(context->shareGroup());
    ASSERT_TRUE(other);
    std::weak_ptr<GLContext> watchOther = other;
    // other is moved into the worker, so besides the worker's current record nothing keeps it.
    // watchOther can expire only if the thread's end releases that record.
    std::thread worker([&, other = std::move(other)]() mutable {
        // A new thread starts with no current context, even while context is current on this one.
        seenOnOtherThread = GLContext::current();
        if (GLContext::setCurrent(std::move(other)))
            drawnOnOtherThread = clearAndRead(1, 1, 0);
        // Left current on purpose: the thread's end must release it.
    });
    worker.join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
    EXPECT_EQ(drawnOnOtherThread, (std::array<uint8_t, 4>{255, 255, 0, 255}));
    EXPECT_TRUE(watchOther.expired());
    // The worker's setCurrent left the main thread's current context untouched.
    EXPECT_EQ(GLContext::current(), context.get());
}

} // namespace
