/*
 * Builds extension objects from a class info and the context that asked for them, and lets them
 * drop that context when their script objects go.
 */
#include "canvas/webgl/QZBindingWebGLExtension.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

JSObjectRef QZBindingWebGLExtension::createJSObject(JSContextRef context, QZJavaScriptView* view,
                                                    const QZBindingClassInfo& info,
                                                    std::shared_ptr<QZBindingCanvasContextWebGL> webglContext)
{
    // A class with no factory, such as WebGLExtension itself (its create is null), or one outside
    // the extension tree is refused with null. This check is what makes the static_cast below
    // valid.
    if (!info.create || !info.isSubclassOf(&classInfo))
        return nullptr;
    std::shared_ptr<QZBindingBase> made = info.create();
    auto* extension = static_cast<QZBindingWebGLExtension*>(made.get());
    extension->webglContext = std::move(webglContext);
    return createJSObjectWithContext(context, view, std::move(made));
}

void QZBindingWebGLExtension::detachFromScriptObject()
{
    // Letting go of the context here keeps a collected extension object from holding its context
    // alive.
    webglContext.reset();
    QZBindingBase::detachFromScriptObject();
}

const QZBindingClassInfo QZBindingWebGLExtension::classInfo = {
    "WebGLExtension", &QZBindingBase::classInfo, {}, nullptr};
