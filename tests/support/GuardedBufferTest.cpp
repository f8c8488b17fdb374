/*
 * Checks GuardedBuffer end to end. The buffer gives zero-filled memory that ends at a page
 * boundary. Death tests show that one byte past the end crashes on a plain write, on a plain read
 * and on a GL readback that overruns. A typed array made over the memory shares it with the buffer
 * and keeps reading it after the buffer object is destroyed.
 */
#include "support/GuardedBuffer.h"

#include "host/QZJSString.h"
#include "support/ScriptViewFixture.h"

#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

TEST(GuardedBufferTest, HoldsZeroedMemoryUpToTheGuard)
{
    // One byte, a size that is not a page multiple, exactly one page, and a page plus three, so
    // the data spans a second page.
    for (size_t size : {size_t(1), size_t(36), GuardedBuffer::pageSize(), GuardedBuffer::pageSize() + 3}) {
        GuardedBuffer buffer(size);
        ASSERT_EQ(buffer.size(), size);
        for (size_t i = 0; i < size; ++i)
            EXPECT_EQ(buffer.data()[i], 0) << i;
        std::memset(buffer.data(), 0xAB, size);
        EXPECT_EQ(buffer.data()[size - 1], 0xAB);
        // The guard page starts right after the last byte.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data() + size) % GuardedBuffer::pageSize(), 0u);
    }
}

using GuardedBufferDeathTest = ::testing::Test;

TEST_F(GuardedBufferDeathTest, AWriteOnePastTheEndCrashes)
{
    // The threadsafe style runs the death test in a fresh run of the test binary rather than a
    // plain fork, which matters once GL or other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuardedBuffer buffer(36);
            volatile uint8_t* past = buffer.data() + 36;
            *past = 1;
        },
        "");
}

TEST_F(GuardedBufferDeathTest, AReadOnePastTheEndCrashes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuardedBuffer buffer(10);
            volatile uint8_t* past = buffer.data() + 10;
            std::printf("%d", *past);
        },
        "");
}

// The alignment-8 read of a 3 x 3 picture into 36 bytes: GL writes 44.
TEST_F(GuardedBufferDeathTest, AGLReadPastTheEndCrashes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto context = platform::GLContext::create();
            platform::GLContext::setCurrent(context);
            GLuint renderbuffer = 0;
            GLuint framebuffer = 0;
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8 */, 3, 3);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            GuardedBuffer buffer(36);
            glPixelStorei(GL_PACK_ALIGNMENT, 8);
            glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        },
        "");
}

class GuardedBufferScriptTest : public ScriptViewFixture {};

TEST_F(GuardedBufferScriptTest, ATypedArraySharesTheMemoryAndOutlivesTheBuffer)
{
    makeView();
    JSObjectRef array = nullptr;
    {
        GuardedBuffer buffer(16);
        // Byte 3 lies inside the first Float32 element; the script reads it back through a
        // Uint8Array over the same memory.
        buffer.data()[3] = 42;
        array = buffer.makeTypedArray(context(), kJSTypedArrayTypeFloat32Array);
        ASSERT_NE(array, nullptr);
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("guarded"),
                            array, kJSPropertyAttributeNone, nullptr);
        // 16 bytes at 4 bytes per Float32 element give 4.
        EXPECT_EQ(eval("guarded.length"), "4");
        EXPECT_EQ(eval("new Uint8Array(guarded.buffer)[3]"), "42");
        // A write from the script that shows up in buffer.data() proves the array holds no copy.
        eval("new Uint8Array(guarded.buffer)[15] = 7;");
        EXPECT_EQ(buffer.data()[15], 7);
    }
    // The array still reads the same memory once the buffer object went.
    EXPECT_EQ(eval("new Uint8Array(guarded.buffer)[15]"), "7");
    // Dropping the global and collecting lets the engine release the array's hold, the last one
    // once the buffer is gone.
    eval("guarded = null;");
    collectGarbage();
}

} // namespace
