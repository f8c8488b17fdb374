#include "canvas/webgl/QZCanvasContextWebGLScreen.h"

#include "canvas/QZGLState.h"
#include "canvas/QZNumberText.h"
#include "canvas/EAGLView.h"
#include "host/QZJavaScriptView.h"

#include "platform/gl/GLLayer.h"
#include "platform/Log.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <string>

namespace {

// Framebuffer and renderbuffer bindings taken at construction and put back
// at destruction.
class SavedBindings {
public:
    SavedBindings() : renderbuffer_(glInteger(GL_RENDERBUFFER_BINDING)) {}
    ~SavedBindings() { glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_)); }
    SavedBindings(const SavedBindings&) = delete;
    SavedBindings& operator=(const SavedBindings&) = delete;

private:
    QZFramebufferBindingScope framebuffers_;
    GLint renderbuffer_;
};

} // namespace

QZCanvasContextWebGLScreen::QZCanvasContextWebGLScreen(QZJavaScriptView* scriptView, int16_t width, int16_t height,
                                                       platform::Rect style)
    : QZCanvasContextWebGL(scriptView, width, height), view_(style)
{
}

void QZCanvasContextWebGLScreen::resizeToWidth(int16_t width, int16_t height)
{
    storeSize(width, height);
    const platform::Rect f = frame();
    platform::Log::line("Creating ScreenCanvas (WebGL): size: " + std::to_string(width_) + "x" +
                        std::to_string(height_) + ", style: " + QZFormatFixed(f.width, 0) + "x" +
                        QZFormatFixed(f.height, 0));

    // A canvas of width 0 under an empty style has a frame of width 0 too:
    // 0 / 0 and any other non-finite or non-positive ratio would reach the
    // view and its layer; such a view shows nothing whatever its scale, so
    // it keeps scale 1.
    const float scale = static_cast<float>(bufferWidth_) / f.width;
    contentScale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
    if (std::isfinite(scale) && scale != 1.0f && scale != 2.0f) {
        platform::Log::line("Warning: contentScale for the WebGL ScreenCanvas is " + QZFormatFixed(scale, 6) +
                            ". You'll likely get a blank screen. The canvas's style width and height must be 1x "
                            "or 2x the internal width and height.");
    }

    if (!view_.makeView(scriptView(), f, contentScale_)) {
        glview()->setFrame(f);
        glview()->setContentScaleFactor(contentScale_);
        glview()->glLayer()->setContentsScale(contentScale_);
    }

    SavedBindings saved;
    view_.attachLayerStorage(viewFrameBuffer_, viewRenderBuffer_);
    attachDepthStencilStorage();
    glViewport(0, 0, width_, height_);
    clear();
}

void QZCanvasContextWebGLScreen::setStyle(platform::Rect style)
{
    if (view_.restyle(style, width_, height_))
        resizeToWidth(width_, height_);
}

void QZCanvasContextWebGLScreen::present()
{
    if (!needsPresenting_)
        return;
    // The canvas's own colour buffer is what the screen shows, also when
    // the script left a renderbuffer of its own bound.
    if (glview())
        glview()->glLayer()->presentRenderbuffer(viewRenderBuffer_);
    clearOwnFramebufferAfterPresent();
    needsPresenting_ = false;
}

void QZCanvasContextWebGLScreen::clearOwnFramebufferAfterPresent()
{
    // The drawing buffer starts each frame cleared to the script's clear
    // values; a framebuffer the script left bound is its own render target
    // and keeps its pixels.
    SavedBindings saved;
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
    clearWithOpenMasks(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void QZCanvasContextWebGLScreen::finish()
{
    glFinish();
}
