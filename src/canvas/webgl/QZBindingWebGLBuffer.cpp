/*
 * Deletes the wrapper's buffer through its context, then lets the base zero the name, so a
 * repeated invalidate deletes nothing.
 */
#include "canvas/webgl/QZBindingWebGLBuffer.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLBuffer::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteBuffer(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLBuffer::classInfo = {
    "WebGLBuffer", &QZBindingWebGLObject::classInfo, {}, nullptr};
