/*
 * Registers WebGLShader. Its invalidate deletes a nonzero shader name through the held context,
 * and the base then zeroes it.
 */
#include "canvas/webgl/QZBindingWebGLShader.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLShader::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteShader(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLShader::classInfo = {
    "WebGLShader", &QZBindingWebGLObject::classInfo, {}, nullptr};
