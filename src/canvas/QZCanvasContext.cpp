/*
 * A side set to its current value is cleared through `clearAtSameSize`; a new value resizes,
 * keeping the other side.
 */
#include "canvas/QZCanvasContext.h"

QZCanvasContext::~QZCanvasContext() = default;

void QZCanvasContext::setWidth(int16_t width)
{
    if (width == width_)
        clearAtSameSize();
    else
        resizeToWidth(width, height_);
}

void QZCanvasContext::setHeight(int16_t height)
{
    if (height == height_)
        clearAtSameSize();
    else
        resizeToWidth(width_, height);
}
