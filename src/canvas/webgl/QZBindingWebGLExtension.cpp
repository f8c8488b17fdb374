#include "canvas/webgl/QZBindingWebGLExtension.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLExtensionEXT_texture_filter_anisotropic.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_standard_derivatives.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_float.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float_linear.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_vertex_array_object.h"
#include "host/QZBindingRegistry.h"

void QZBindingWebGLExtension::registerClasses()
{
    static const bool registered = [] {
        const QZBindingClassInfo* classes[] = {
            &QZBindingWebGLExtension::classInfo,
            &QZBindingWebGLExtensionEXT_texture_filter_anisotropic::classInfo,
            &QZBindingWebGLExtensionOES_texture_float::classInfo,
            &QZBindingWebGLExtensionOES_texture_half_float::classInfo,
            &QZBindingWebGLExtensionOES_texture_half_float_linear::classInfo,
            &QZBindingWebGLExtensionOES_standard_derivatives::classInfo,
            &QZBindingWebGLExtensionOES_vertex_array_object::classInfo,
        };
        for (const QZBindingClassInfo* info : classes)
            QZBindingRegistry::registerClass(*info);
        return true;
    }();
    (void)registered;
}

JSObjectRef QZBindingWebGLExtension::createJSObject(JSContextRef context, QZJavaScriptView* view,
                                                    const QZBindingClassInfo& info,
                                                    std::shared_ptr<QZBindingCanvasContextWebGL> webglContext)
{
    if (!info.create || !info.isSubclassOf(&classInfo))
        return nullptr;
    std::shared_ptr<QZBindingBase> made = info.create();
    auto* extension = static_cast<QZBindingWebGLExtension*>(made.get());
    extension->webglContext = std::move(webglContext);
    return createJSObjectWithContext(context, view, std::move(made));
}

void QZBindingWebGLExtension::detachFromScriptObject()
{
    webglContext.reset();
    QZBindingBase::detachFromScriptObject();
}

const QZBindingClassInfo QZBindingWebGLExtension::classInfo = {
    "WebGLExtension", &QZBindingBase::classInfo, {}, nullptr};
