#include "canvas/EAGLView.h"

EAGLView::EAGLView(platform::Rect frame, float contentScale, bool retainedBacking) : platform::View(frame)
{
    setMultipleTouchEnabled(true);
    setContentScaleFactor(contentScale);
    layer_.setContentsScale(contentScale);
    layer_.setBounds(frame.width, frame.height);
    layer_.setOpaque(true);
    layer_.setRetainedBacking(retainedBacking);
}

void EAGLView::setFrame(platform::Rect frame)
{
    platform::View::setFrame(frame);
    layer_.setBounds(frame.width, frame.height);
}
