#include "canvas/webgl/QZBindingWebGLObject.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLObject::initWithWebGLContext(std::shared_ptr<QZBindingCanvasContextWebGL> context, GLuint name)
{
    webglContext = std::move(context);
    index = name;
}

void QZBindingWebGLObject::invalidate()
{
    index = 0;
}

void QZBindingWebGLObject::detachFromScriptObject()
{
    invalidate();
    // The context may go with this reference; inside a finalizer its
    // teardown queues its GL work.
    webglContext.reset();
    QZBindingBase::detachFromScriptObject();
}

const QZBindingClassInfo QZBindingWebGLObject::classInfo = {"WebGLObject", &QZBindingBase::classInfo, {}, nullptr};
