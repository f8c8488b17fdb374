/*
 * Registers WebGLRenderbuffer. Its invalidate asks the context to delete the name, which must
 * happen before the base resets index to 0.
 */
#include "canvas/webgl/QZBindingWebGLRenderbuffer.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLRenderbuffer::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteRenderbuffer(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLRenderbuffer::classInfo = {
    "WebGLRenderbuffer", &QZBindingWebGLObject::classInfo, {}, nullptr};
