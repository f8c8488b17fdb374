#pragma once

#include "canvas/QZPresentable.h"
#include "canvas/QZScreenCanvasView.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"

#include "platform/ui/View.h"

#include <memory>

// The WebGL context of the screen canvas: its colour renderbuffer takes its
// storage from an EAGLView that it adds to the script view, and presenting
// shows it. The drawing buffer is the canvas size; the view's content scale
// stretches it over the style size. It hands out no texture.
class QZCanvasContextWebGLScreen : public QZCanvasContextWebGL, public QZPresentable {
public:
    QZCanvasContextWebGLScreen(QZJavaScriptView* scriptView, int16_t width, int16_t height, platform::Rect style);

    void resizeToWidth(int16_t width, int16_t height) override;
    // Shows the canvas's own colour renderbuffer when something was drawn,
    // then clears the canvas's own buffers with the script's clear values.
    void present() override;
    void finish() override;
    platform::Rect style() const override { return view_.style(); }
    void setStyle(platform::Rect style) override;
    // The style with a width or height of 0 replaced by the canvas's: the
    // view's frame in the script view.
    platform::Rect frame() const { return view_.frame(width_, height_); }
    // Device pixels per point of the view: the buffer width over the frame
    // width, always finite and positive.
    float contentScale() const { return contentScale_; }

    const std::shared_ptr<EAGLView>& glview() const { return view_.glview(); }

private:
    void clearOwnFramebufferAfterPresent();

    QZScreenCanvasView view_;
    float contentScale_ = 1;
};
