/*
 * Registers WebGLProgram. Its invalidate deletes the program name through the context before the
 * base call sets index to 0.
 */
#include "canvas/webgl/QZBindingWebGLProgram.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLProgram::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteProgram(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLProgram::classInfo = {
    "WebGLProgram", &QZBindingWebGLObject::classInfo, {}, nullptr};
