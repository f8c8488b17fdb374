#pragma once

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/QZPresentable.h"
#include "canvas/QZScreenCanvasView.h"
#include "canvas/texture/QZDrawable.h"

#include "platform/ui/View.h"

#include <memory>

// The 2D context of the screen canvas: it draws into an EAGLView that it
// adds to the script view, whose layer gives the colour storage; presenting
// shows it. Canvas row 0 is at the top of the view.
class QZCanvasContext2DScreen : public QZCanvasContext2D, public QZPresentable, public QZDrawable {
public:
    QZCanvasContext2DScreen(QZJavaScriptView* scriptView, int16_t width, int16_t height, platform::Rect style);

    void resizeToWidth(int16_t width, int16_t height) override;
    void present() override;
    void finish() override;
    platform::Rect style() const override { return view_.style(); }
    void setStyle(platform::Rect style) override;
    // The style with a width or height of 0 replaced by the canvas's: the
    // view's frame in the script view.
    platform::Rect frame() const { return view_.frame(width_, height_); }
    // A snapshot of the whole framebuffer, a new texture at every call; the
    // script view's current rendering context stays what it was.
    std::shared_ptr<QZTexture> texture() override;

    const std::shared_ptr<EAGLView>& glview() const { return view_.glview(); }

private:
    QZScreenCanvasView view_;
};
