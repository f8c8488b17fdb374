#pragma once

#include "host/QZBindingBase.h"

#include <GLES2/gl2.h>

#include <memory>

class QZBindingCanvasContextWebGL;

// The base of the script objects that stand for GL object names
// (WebGLBuffer, WebGLProgram, ...). A wrapper holds the context binding that
// made it; `index` is its GL name, 0 once deleted. When its script object is
// collected it deletes its GL object through the context's registry (which
// queues the GL call, since that happens inside a finalizer) and lets go of
// the context. Wrappers have no script members.
class QZBindingWebGLObject : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void initWithWebGLContext(std::shared_ptr<QZBindingCanvasContextWebGL> context, GLuint name);
    // Deletes the GL object (subclasses) and clears `index`; a second call
    // does nothing.
    virtual void invalidate();
    void detachFromScriptObject() override;

    // A new wrapper of class K and its script object (which holds it).
    template <typename K>
    static JSObjectRef createJSObject(JSContextRef context, QZJavaScriptView* view,
                                      std::shared_ptr<QZBindingCanvasContextWebGL> webglContext, GLuint name)
    {
        auto wrapper = std::make_shared<K>();
        wrapper->initWithWebGLContext(std::move(webglContext), name);
        return createJSObjectWithContext(context, view, std::move(wrapper));
    }
    // The wrapper behind the value when it is a K (or subclass), else null.
    template <typename K>
    static K* webGLObjectFromJSValue(JSContextRef context, JSValueRef value)
    {
        return fromValueAs<K>(context, value);
    }
    // Its GL name; 0 for anything that is not a K wrapper, null included.
    template <typename K>
    static GLuint indexFromJSValue(JSContextRef context, JSValueRef value)
    {
        K* wrapper = fromValueAs<K>(context, value);
        return wrapper ? wrapper->index : 0;
    }

    GLuint index = 0;
    std::shared_ptr<QZBindingCanvasContextWebGL> webglContext;
};
