/*
 * Deletes a vertex array through its context, whether the script deletes it or its script object
 * goes, then clears the name. Also registers the WebGLVertexArrayObjectOES class.
 */
#include "canvas/webgl/QZBindingWebGLVertexArrayObjectOES.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLVertexArrayObjectOES::invalidate()
{
    if (index != 0 && webglContext)
        webglContext->deleteVertexArray(index);
    QZBindingWebGLObject::invalidate();
}

const QZBindingClassInfo QZBindingWebGLVertexArrayObjectOES::classInfo = {
    "WebGLVertexArrayObjectOES", &QZBindingWebGLObject::classInfo, {}, nullptr};
