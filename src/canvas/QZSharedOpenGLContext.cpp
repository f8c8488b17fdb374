/*
 * Holds the shared 2D rendering state, handed out through QZSharedInstance. The constructor makes
 * the GL context and records its share group. The vertex memory, the buffer object and each
 * program are made on their first request and kept until this object is destroyed. Each program
 * goes through programOnFirstUse, which joins the common vertex shader with that program's
 * fragment text. The destructor frees the programs and buffers before the context itself, then
 * clears the current context.
 */
#include "canvas/QZSharedOpenGLContext.h"

#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/shaders/QZGLProgram2DRadialGradient.h"
#include "canvas/shaders/QZShaderSources2D.h"
#include "host/QZSharedInstance.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLShareGroup.h"
#include "platform/Log.h"

#include <memory>
#include <string_view>

namespace {

// Programs are compiled at their first use: a game that never draws a
// gradient never builds that shader.
template <typename Program>
Program* programOnFirstUse(std::unique_ptr<Program>& slot, std::string_view fragmentSource)
{
    // An empty slot means the program has not been built yet. The shown create functions always
    // return an object, even when compiling fails, so a failed build still fills the slot and is
    // not retried on later calls.
    if (!slot)
        slot = Program::createWithVertexShaderSource(QZShaderSources2D::kVertex, fragmentSource);
    return slot.get();
}

} // namespace

std::shared_ptr<QZSharedOpenGLContext> QZSharedOpenGLContext::instance()
{
    // The object is built with new inside this member because the constructor is private, which
    // std::make_shared could not reach.
    return QZSharedInstance<QZSharedOpenGLContext>::get([] { return std::shared_ptr<QZSharedOpenGLContext>(new QZSharedOpenGLContext()); });
}

QZSharedOpenGLContext::QZSharedOpenGLContext()
{
    glContext2D_ = platform::GLContext::create();
    // With no context the share group stays null, but the object still exists; callers then see an
    // empty glContext2D().
    if (!glContext2D_) {
        platform::Log::line("Error: no OpenGL ES context could be made; nothing will be drawn.");
        return;
    }
    glSharegroup_ = glContext2D_->shareGroup().get();
}

QZSharedOpenGLContext::~QZSharedOpenGLContext()
{
    // The programs delete their GL names under whatever context is current;
    // they belong to the share group, so any member context will do.
    glProgram2DFlat_.reset();
    glProgram2DTexture_.reset();
    glProgram2DAlphaTexture_.reset();
    glProgram2DPattern_.reset();
    glProgram2DRadialGradient_.reset();
    vertexBuffer_.reset();
    // A name of 0 means glGenBuffers was never called, so there is nothing to delete.
    if (vertexBufferObject_)
        glDeleteBuffers(1, &vertexBufferObject_);
    // The context goes last, after every GL name above has been deleted while it still exists.
    glContext2D_.reset();
    platform::GLContext::setCurrent(nullptr);
}

QZVertex* QZSharedOpenGLContext::vertexBuffer()
{
    // Allocated once, with room for 1638 vertices (1638 × 20 = 32760 bytes). make_unique of an
    // array value-initialises it, which is where the zero fill comes from.
    if (!vertexBuffer_)
        vertexBuffer_ = std::make_unique<QZVertex[]>(kVertexBufferCapacity);
    return vertexBuffer_.get();
}

GLuint QZSharedOpenGLContext::vertexBufferObject()
{
    // GL never hands out 0 as a buffer name, so 0 marks "not yet made".
    if (!vertexBufferObject_)
        glGenBuffers(1, &vertexBufferObject_);
    return vertexBufferObject_;
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DFlat()
{
    return programOnFirstUse(glProgram2DFlat_, QZShaderSources2D::kFragmentFlat);
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DTexture()
{
    return programOnFirstUse(glProgram2DTexture_, QZShaderSources2D::kFragmentTexture);
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DAlphaTexture()
{
    return programOnFirstUse(glProgram2DAlphaTexture_, QZShaderSources2D::kFragmentAlphaTexture);
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DPattern()
{
    return programOnFirstUse(glProgram2DPattern_, QZShaderSources2D::kFragmentPattern);
}

QZGLProgram2DRadialGradient* QZSharedOpenGLContext::glProgram2DRadialGradient()
{
    return programOnFirstUse(glProgram2DRadialGradient_, QZShaderSources2D::kFragmentRadialGradient);
}
