#pragma once

#include "canvas/texture/QZDrawable.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"

#include <memory>

class QZTexture;

// The WebGL context of every canvas but the screen canvas: it draws into a
// render-target texture that 2D drawing, patterns and other WebGL contexts
// sample in place. GL keeps the texture's rows bottom first, so the texture
// is marked to be drawn flipped.
class QZCanvasContextWebGLTexture : public QZCanvasContextWebGL, public QZDrawable {
public:
    QZCanvasContextWebGLTexture(QZJavaScriptView* scriptView, int16_t width, int16_t height);
    ~QZCanvasContextWebGLTexture() override;

    void resizeToWidth(int16_t width, int16_t height) override;
    // The render target itself, the same object until the next resize;
    // nothing is flushed or copied.
    std::shared_ptr<QZTexture> texture() override;

private:
    std::shared_ptr<QZTexture> texture_;
};
