#include "canvas/webgl/QZCanvasContextWebGL.h"

#include "canvas/QZGLState.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZWebGLDeleteQueue.h"
#include "host/QZFinalizerScope.h"
#include "host/QZJavaScriptView.h"

#include "platform/gl/GLContext.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include <GLES2/gl2ext.h>

#include <utility>
#include <vector>

namespace {

// The share group every WebGL context joins: the shared 2D context's, so
// that textures, buffers and programs are seen by all contexts.
std::shared_ptr<platform::GLShareGroup> sharedGroup(QZJavaScriptView* scriptView)
{
    std::shared_ptr<QZSharedOpenGLContext> shared =
        scriptView && scriptView->openGLContext() ? scriptView->openGLContext() : QZSharedOpenGLContext::instance();
    if (!shared || !shared->glContext2D())
        return nullptr;
    return shared->glContext2D()->shareGroup();
}

// What a context leaves behind: its GL context and the names made in it.
struct ReleasedGLObjects {
    std::shared_ptr<platform::GLContext> context;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {};
    std::vector<std::shared_ptr<QZTexture>> textures;

    // Deletes the names with their own context current, then makes the
    // context that was current before current again; none when that was
    // the released one.
    void deleteNow()
    {
        platform::GLContext* previousContext = platform::GLContext::current();
        std::shared_ptr<platform::GLContext> previous =
            previousContext ? previousContext->shared_from_this() : nullptr;
        if (!context)
            return;
        platform::GLContext::setCurrent(context);
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        for (GLuint renderbuffer : renderbuffers) {
            if (renderbuffer)
                glDeleteRenderbuffers(1, &renderbuffer);
        }
        textures.clear();
        platform::GLContext::setCurrent(previous == context ? nullptr : previous);
        context.reset();
    }
};

} // namespace

QZCanvasContextWebGL::QZCanvasContextWebGL(QZJavaScriptView* scriptView, int16_t width, int16_t height)
    : scriptView_(scriptView)
{
    // The new context must see whatever the current one has issued so far
    // (textures it is about to sample, say).
    if (platform::GLContext::current())
        glFlush();
    QZWebGLDeleteQueue::drain();
    glContext_ = platform::GLContext::create(sharedGroup(scriptView_));
    if (!glContext_)
        platform::Log::line("Error: no OpenGL ES context could be made for the WebGL canvas");
    storeSize(width, height);
    msaaEnabled_ = false;
    msaaSamples_ = 2;
    boundFramebuffer_ = 0;
    boundRenderbuffer_ = 0;
}

QZCanvasContextWebGL::~QZCanvasContextWebGL()
{
    if (!glContext_)
        return;
    ReleasedGLObjects released{std::move(glContext_), viewFrameBuffer_, {viewRenderBuffer_, depthStencilBuffer_},
                               std::move(texturesToRelease_)};
    if (!QZFinalizerScope::isActive()) {
        released.deleteNow();
        return;
    }
    // The WebGL binding hands its context to the delete queue when its
    // script object goes, so the last hold is normally let go outside any
    // finalizer. Should a finalizer let go of it after all, GL must not be
    // called there: the deletes wait for the run loop.
    auto deferred = std::make_shared<ReleasedGLObjects>(std::move(released));
    platform::RunLoop::main().invoke([deferred] { deferred->deleteNow(); });
}

void QZCanvasContextWebGL::storeSize(int16_t width, int16_t height)
{
    width_ = width;
    height_ = height;
    bufferWidth_ = width;
    bufferHeight_ = height;
}

void QZCanvasContextWebGL::releaseWithFramebuffers(std::shared_ptr<QZTexture> texture)
{
    if (texture)
        texturesToRelease_.push_back(std::move(texture));
}

void QZCanvasContextWebGL::create()
{
    if (!glContext_)
        return;
    glGenFramebuffers(1, &viewFrameBuffer_);
    glGenRenderbuffers(1, &viewRenderBuffer_);
    glGenRenderbuffers(1, &depthStencilBuffer_);
    resizeToWidth(width_, height_);
}

void QZCanvasContextWebGL::prepare()
{
    if (!glContext_)
        return;
    // Deletes queued by finalizers run here at the latest; this context is
    // current again afterwards.
    QZWebGLDeleteQueue::drain();

    // A framebuffer or renderbuffer the script deleted while bound is no
    // longer one: GL would refuse to bind it and leave nothing bound, so the
    // canvas's own takes its place, as it does in GL after such a delete.
    if (boundFramebuffer_ && !glIsFramebuffer(boundFramebuffer_))
        boundFramebuffer_ = 0;
    if (boundRenderbuffer_ && !glIsRenderbuffer(boundRenderbuffer_))
        boundRenderbuffer_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer_ ? boundFramebuffer_ : viewFrameBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, boundRenderbuffer_ ? boundRenderbuffer_ : viewRenderBuffer_);

    // Binding a texture again makes GL take in what other contexts of the
    // group drew into it since.
    const GLint texture2D = glInteger(GL_TEXTURE_BINDING_2D);
    if (texture2D)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D));
    const GLint cubeMap = glInteger(GL_TEXTURE_BINDING_CUBE_MAP);
    if (cubeMap)
        glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(cubeMap));
}

void QZCanvasContextWebGL::clear()
{
    GLfloat clearColor[8] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(0, 0, 0, 0);
    clearWithOpenMasks(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

void QZCanvasContextWebGL::clearWithOpenMasks(GLbitfield buffers)
{
    QZWriteMaskScope masks;
    QZScissorScope scissor;
    glClear(buffers);
}

void QZCanvasContextWebGL::bindFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
}

void QZCanvasContextWebGL::bindRenderbuffer()
{
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer_);
}

void QZCanvasContextWebGL::clearAtSameSize()
{
    clear();
}

void QZCanvasContextWebGL::attachDepthStencilStorage()
{
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, bufferWidth_, bufferHeight_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
}
