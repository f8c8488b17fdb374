/*
 * Backs an offscreen WebGL canvas with a render-target texture attached as the colour buffer of
 * the context's own framebuffer. Each resize drops the old texture, creates a new one at the
 * stored size, attaches it along with the depth-stencil storage and clears it. It then puts back
 * the framebuffer and renderbuffer bindings the script had. texture() hands out that same object
 * to other drawing code until the next resize.
 */
#include "canvas/webgl/QZCanvasContextWebGLTexture.h"

#include "canvas/QZGLState.h"
#include "canvas/texture/QZTexture.h"

#include "platform/Log.h"

#include <string>

QZCanvasContextWebGLTexture::QZCanvasContextWebGLTexture(QZJavaScriptView* scriptView, int16_t width,
                                                         int16_t height)
    : QZCanvasContextWebGL(scriptView, width, height)
{
}

QZCanvasContextWebGLTexture::~QZCanvasContextWebGLTexture()
{
    // Its GL storage goes with the framebuffers, under this context's GL
    // context and never inside a finalizer.
    releaseWithFramebuffers(std::move(texture_));
}

void QZCanvasContextWebGLTexture::resizeToWidth(int16_t width, int16_t height)
{
    storeSize(width, height);
    platform::Log::line("Creating Offscreen Canvas (WebGL): size: " + std::to_string(width_) + "x" +
                        std::to_string(height_));

    // The script's bindings are saved so that the attachment work below leaves them as they were.
    const GLint framebuffer = glInteger(GL_FRAMEBUFFER_BINDING);
    const GLint renderbuffer = glInteger(GL_RENDERBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer_);

    // Only this reference to the previous texture goes here; other holders keep theirs.
    texture_.reset();
    texture_ = QZTexture::createAsRenderTarget(width_, height_, viewFrameBuffer_, backingStoreRatio());
    // GL keeps row 0 at the bottom; the 2D renderer draws row 0 at the top.
    texture_->setDrawFlippedY(true);

    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->textureId(), 0);
    attachDepthStencilStorage();
    glViewport(0, 0, width_, height_);
    clear();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
}

std::shared_ptr<QZTexture> QZCanvasContextWebGLTexture::texture()
{
    return texture_;
}
