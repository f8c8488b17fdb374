/*
 * Registers WebGLFramebuffer. Its invalidate deletes the name through the context only while the
 * name is nonzero and a context is held.
 */
#include "canvas/webgl/QZBindingWebGLFramebuffer.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLFramebuffer::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteFramebuffer(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLFramebuffer::classInfo = {
    "WebGLFramebuffer", &QZBindingWebGLObject::classInfo, {}, nullptr};
