#pragma once

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/texture/QZDrawable.h"

#include <memory>

// The 2D context of every canvas but the screen canvas: it draws into a
// render-target texture that images, patterns and WebGL sample in place.
class QZCanvasContext2DTexture : public QZCanvasContext2D, public QZDrawable {
public:
    QZCanvasContext2DTexture(QZJavaScriptView* scriptView, int16_t width, int16_t height);
    ~QZCanvasContext2DTexture() override;

    void resizeToWidth(int16_t width, int16_t height) override;
    // The render target itself (resolved first when multisampled), or, while
    // this context is current and so may be drawing into it, a snapshot.
    std::shared_ptr<QZTexture> texture() override;
    const std::shared_ptr<QZTexture>& renderTarget() const { return texture_; }

private:
    std::shared_ptr<QZTexture> texture_;
};
