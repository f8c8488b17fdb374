/*
 * Sets up and shows the screen canvas's 2D context. resizeToWidth sizes the drawing buffer from
 * the view's frame and retina scale, not from the canvas size, so the canvas is stretched over the
 * view. It then places the EAGLView and attaches its layer storage to the view framebuffer.
 * present resolves multisampling when it is on and hands the renderbuffer to the layer. texture
 * briefly makes this context current so the snapshot reads its pixels.
 */
#include "canvas/2d/QZCanvasContext2DScreen.h"

#include "canvas/QZNumberText.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/EAGLView.h"
#include "host/QZJavaScriptView.h"

#include "platform/gl/GLLayer.h"
#include "platform/Log.h"

#include <GLES3/gl3.h>

QZCanvasContext2DScreen::QZCanvasContext2DScreen(QZJavaScriptView* scriptView, int16_t width, int16_t height,
                                                 platform::Rect style)
    : QZCanvasContext2D(scriptView, width, height), view_(style)
{
}

void QZCanvasContext2DScreen::resizeToWidth(int16_t width, int16_t height)
{
    // Batched drawing goes out at the old sizes before they change.
    flushBuffers();
    width_ = width;
    height_ = height;
    const platform::Rect f = frame();
    const float s = retinaScale(useRetinaResolution_);
    // A canvas of width 0 has no units to stretch: keep the screen's ratio
    // rather than dividing by zero.
    backingStoreRatio_ = width_ > 0 ? s * f.width / static_cast<float>(width_) : s;
    // The buffer follows the frame, clamped to the int16 range, with 0 for a non-positive size: a
    // 320x480 frame at scale 2 gives 640x960, and a 640-wide canvas then has a backing ratio of
    // 2*320/640 = 1.
    const float pixelWidth = s * f.width;
    const float pixelHeight = s * f.height;
    bufferWidth_ = pixelWidth > 0 ? static_cast<int16_t>(std::min(pixelWidth, 32767.0f)) : 0;
    bufferHeight_ = pixelHeight > 0 ? static_cast<int16_t>(std::min(pixelHeight, 32767.0f)) : 0;

    platform::Log::line("Creating ScreenCanvas (2D): size: " + std::to_string(width_) + "x" + std::to_string(height_) +
                        ", style: " + QZFormatFixed(f.width, 0) + "x" + QZFormatFixed(f.height, 0) +
                        ", retina: " + (useRetinaResolution_ ? "yes" : "no") + " = " + QZFormatFixed(pixelWidth, 0) +
                        "x" + QZFormatFixed(pixelHeight, 0) + ", msaa: " + msaaDescription());

    // When makeView reports false, the frame is set on the existing glview instead.
    if (!view_.makeView(scriptView(), f, s))
        glview()->setFrame(f);

    view_.attachLayerStorage(viewFrameBuffer_, viewRenderBuffer_);
    // Set before resetFramebuffer, so the reset happens with the screen's orientation in place.
    upsideDown_ = true;
    resetFramebuffer();
}

void QZCanvasContext2DScreen::setStyle(platform::Rect style)
{
    // Moving a canvas whose style has no size keeps its pixels too.
    if (view_.restyle(style, width_, height_))
        resizeToWidth(width_, height_);
}

void QZCanvasContext2DScreen::present()
{
    flushBuffers();
    // Nothing drawn since the last present, or no view, means nothing to show.
    if (!needsPresenting_ || !glview())
        return;
    if (msaaEnabled_) {
        resolveMultisample();
        glview()->glLayer()->presentRenderbuffer(viewRenderBuffer_);
        // Drawing resumes in the multisample framebuffer after the resolve and present.
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer_);
    } else {
        glview()->glLayer()->presentRenderbuffer(viewRenderBuffer_);
    }
    needsPresenting_ = false;
}

void QZCanvasContext2DScreen::finish()
{
    glFinish();
}

std::shared_ptr<QZTexture> QZCanvasContext2DScreen::texture()
{
    QZJavaScriptView* view = scriptView();
    if (!view)
        return snapshotTexture();
    // The previous context is put back afterwards, so callers see no change of current context.
    std::shared_ptr<QZCanvasContext> previous = view->currentRenderingContext();
    view->setCurrentRenderingContext(shared_from_this());
    std::shared_ptr<QZTexture> snapshot = snapshotTexture();
    view->setCurrentRenderingContext(previous);
    return snapshot;
}
