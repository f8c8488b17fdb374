/*
 * Keeps a screen canvas's style and the view it draws into. frame fills any zero side of the style
 * from the canvas size. restyle compares the frames before and after a change. makeView creates
 * the view once, and attachLayerStorage backs a renderbuffer with the view's layer.
 */
#include "canvas/QZScreenCanvasView.h"

#include "canvas/EAGLView.h"
#include "host/QZJavaScriptView.h"

#include "platform/gl/GLLayer.h"

QZScreenCanvasView::QZScreenCanvasView(platform::Rect style) : style_(style) {}

QZScreenCanvasView::~QZScreenCanvasView()
{
    // The view is taken out of its superview before the pointer is dropped, so it leaves the
    // screen even if another holder keeps it alive.
    if (glview_)
        glview_->removeFromSuperview();
    glview_.reset();
}

platform::Rect QZScreenCanvasView::frame(int16_t canvasWidth, int16_t canvasHeight) const
{
    platform::Rect frame = style_;
    if (frame.width == 0)
        frame.width = canvasWidth;
    if (frame.height == 0)
        frame.height = canvasHeight;
    return frame;
}

bool QZScreenCanvasView::restyle(platform::Rect style, int16_t canvasWidth, int16_t canvasHeight)
{
    const platform::Rect before = frame(canvasWidth, canvasHeight);
    style_ = style;
    const platform::Rect after = frame(canvasWidth, canvasHeight);
    // When the size changes, this returns without moving the view and leaves the caller to resize
    // its buffers.
    if (after.width != before.width || after.height != before.height)
        return true;
    if (glview_)
        glview_->setFrame(after);
    return false;
}

bool QZScreenCanvasView::makeView(QZJavaScriptView* scriptView, platform::Rect frame, float contentScale)
{
    if (glview_)
        return false;
    glview_ = std::make_shared<EAGLView>(frame, contentScale, true);
    if (scriptView)
        scriptView->addSubview(glview_);
    return true;
}

void QZScreenCanvasView::attachLayerStorage(GLuint framebuffer, GLuint renderbuffer) const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glview_->glLayer()->renderbufferStorage();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
}
