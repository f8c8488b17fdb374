/*
 * Implements the extension's four script functions and lists them, together with its one constant,
 * as the class's members. Every GL call goes through the context that made the extension: create,
 * is and bind make that context current first, while deletion goes through the wrapper's
 * invalidate. Script values become names through indexFromJSValue, so anything other than a live
 * vertex array wrapper counts as name 0.
 */
#include "canvas/webgl/QZBindingWebGLExtensionOES_vertex_array_object.h"

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLVertexArrayObjectOES.h"

#include <GLES3/gl3.h>

JSValueRef QZBindingWebGLExtensionOES_vertex_array_object::_func_createVertexArrayOES(JSContextRef ctx, size_t,
                                                                                    const JSValueRef[])
{
    // Without a context there is nowhere to make the name, so null is returned.
    if (!webglContext)
        return nullptr;
    // The name must be generated in this extension's context, which need not be the current one.
    webglContext->makeCurrent();
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    // The wrapper takes both the context and the new name. Its script object is returned, and is
    // also passed to addVertexArray together with the name.
    JSObjectRef object = QZBindingWebGLObject::createJSObject<QZBindingWebGLVertexArrayObjectOES>(
        ctx, scriptView, webglContext, name);
    webglContext->addVertexArray(ctx, name, object);
    return object;
}

JSValueRef QZBindingWebGLExtensionOES_vertex_array_object::_func_deleteVertexArrayOES(JSContextRef ctx, size_t argc,
                                                                                    const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // Only a vertex array wrapper is acted on. Its invalidate deletes the name and sets index to
    // 0, so a second delete, null, or any other kind of object does nothing.
    if (auto* wrapper = QZBindingWebGLObject::webGLObjectFromJSValue<QZBindingWebGLVertexArrayObjectOES>(ctx, argv[0]))
        wrapper->invalidate();
    return nullptr;
}

JSValueRef QZBindingWebGLExtensionOES_vertex_array_object::_func_isVertexArrayOES(JSContextRef ctx, size_t argc,
                                                                                const JSValueRef argv[])
{
    if (argc < 1 || !webglContext)
        return nullptr;
    webglContext->makeCurrent();
    // A null, deleted or foreign value gives 0, which glIsVertexArray reports as false.
    const GLuint name = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLVertexArrayObjectOES>(ctx, argv[0]);
    return JSValueMakeBoolean(ctx, glIsVertexArray(name) == GL_TRUE);
}

JSValueRef QZBindingWebGLExtensionOES_vertex_array_object::_func_bindVertexArrayOES(JSContextRef ctx, size_t argc,
                                                                                  const JSValueRef argv[])
{
    if (argc < 1 || !webglContext)
        return nullptr;
    webglContext->makeCurrent();
    // A null, deleted or foreign value gives 0, which binds the default vertex array.
    glBindVertexArray(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLVertexArrayObjectOES>(ctx, argv[0]));
    return nullptr;
}

namespace {
// Each entry names one script member: the binding constant, and four functions that call the
// methods above on the extension object.
constexpr QZBindingMember kQZBindingWebGLExtensionOES_vertex_array_objectMembers[] = {
    QZConstant("VERTEX_ARRAY_BINDING_OES", 0x85B5),
    QZFunction<&QZBindingWebGLExtensionOES_vertex_array_object::_func_createVertexArrayOES>("createVertexArrayOES"),
    QZFunction<&QZBindingWebGLExtensionOES_vertex_array_object::_func_deleteVertexArrayOES>("deleteVertexArrayOES"),
    QZFunction<&QZBindingWebGLExtensionOES_vertex_array_object::_func_isVertexArrayOES>("isVertexArrayOES"),
    QZFunction<&QZBindingWebGLExtensionOES_vertex_array_object::_func_bindVertexArrayOES>("bindVertexArrayOES"),
};
}

const QZBindingClassInfo QZBindingWebGLExtensionOES_vertex_array_object::classInfo = {
    "WebGLExtensionOES_vertex_array_object", &QZBindingWebGLExtension::classInfo, kQZBindingWebGLExtensionOES_vertex_array_objectMembers,
    &QZMakeBinding<QZBindingWebGLExtensionOES_vertex_array_object>};
