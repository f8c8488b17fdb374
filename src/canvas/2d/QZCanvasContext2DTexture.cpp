/*
 * Sizes and exposes the render-target texture of an offscreen 2D canvas. resizeToWidth sizes the
 * buffer from the canvas size times the retina scale. It replaces the texture, attaching the new
 * one as the colour target of the view framebuffer. texture resolves pending multisampled drawing,
 * then hands out the target itself, or a snapshot while this context is current.
 */
#include "canvas/2d/QZCanvasContext2DTexture.h"

#include "canvas/QZNumberText.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJavaScriptView.h"

#include "platform/Log.h"

QZCanvasContext2DTexture::QZCanvasContext2DTexture(QZJavaScriptView* scriptView, int16_t width, int16_t height)
    : QZCanvasContext2D(scriptView, width, height)
{
}

QZCanvasContext2DTexture::~QZCanvasContext2DTexture() = default;

void QZCanvasContext2DTexture::resizeToWidth(int16_t width, int16_t height)
{
    flushBuffers();
    width_ = width;
    height_ = height;
    const float ratio = retinaScale(useRetinaResolution_);
    // The buffer is the canvas size itself scaled: 300x150 at scale 2 gives 600x300, with a ratio
    // of 2.
    backingStoreRatio_ = ratio;
    const float pixelWidth = ratio * static_cast<float>(width_);
    const float pixelHeight = ratio * static_cast<float>(height_);
    bufferWidth_ = pixelWidth > 0 ? static_cast<int16_t>(std::min(pixelWidth, 32767.0f)) : 0;
    bufferHeight_ = pixelHeight > 0 ? static_cast<int16_t>(std::min(pixelHeight, 32767.0f)) : 0;

    platform::Log::line("Creating Offscreen Canvas (2D): size: " + std::to_string(width_) + "x" +
                        std::to_string(height_) + ", retina: " + (useRetinaResolution_ ? "yes" : "no") + " = " +
                        QZFormatFixed(pixelWidth, 0) + "x" + QZFormatFixed(pixelHeight, 0) +
                        ", msaa: " + msaaDescription());

    // This context drops its reference to the old target before the new one is made.
    texture_.reset();
    texture_ = QZTexture::createAsRenderTarget(width_, height_, viewFrameBuffer_, ratio);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
    // If no texture could be made, attachment 0 leaves the colour target empty.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_ ? texture_->textureId() : 0,
                           0);
    resetFramebuffer();
}

std::shared_ptr<QZTexture> QZCanvasContext2DTexture::texture()
{
    // Resolves only when multisampled and drawn since the last resolve.
    if (msaaEnabled_ && needsPresenting_) {
        // Under whatever context is current; the resolve puts back the
        // bindings and scissor it borrows.
        flushBuffers();
        resolveMultisample();
        needsPresenting_ = false;
    }
    QZJavaScriptView* view = scriptView();
    // When this context is not current, the live target is returned without a copy.
    if (!view || view->currentRenderingContext().get() != this)
        return texture_;
    return snapshotTexture();
}
