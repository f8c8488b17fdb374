/*
 * Sets up the view and its GL layer with the same content scale and bounds. It keeps the layer's
 * bounds matched to the frame when the view is resized. Each touch callback passes its touches and
 * event unchanged to the superview and drops them when there is none.
 */
#include "canvas/EAGLView.h"

EAGLView::EAGLView(platform::Rect frame, float contentScale, bool retainedBacking) : platform::View(frame)
{
    setMultipleTouchEnabled(true);
    setContentScaleFactor(contentScale);
    layer_.setContentsScale(contentScale);
    layer_.setBounds(frame.width, frame.height);
    // The layer is marked opaque whatever the canvas draws.
    layer_.setOpaque(true);
    layer_.setRetainedBacking(retainedBacking);
}

void EAGLView::setFrame(platform::Rect frame)
{
    platform::View::setFrame(frame);
    // Without this the layer would keep its old size after the frame changes.
    layer_.setBounds(frame.width, frame.height);
}

void EAGLView::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    if (platform::View* below = superview())
        below->touchesBegan(touches, event);
}

void EAGLView::touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    if (platform::View* below = superview())
        below->touchesMoved(touches, event);
}

void EAGLView::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    if (platform::View* below = superview())
        below->touchesEnded(touches, event);
}

void EAGLView::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    if (platform::View* below = superview())
        below->touchesCancelled(touches, event);
}
