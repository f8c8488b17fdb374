/*
 * Declares the vertex array extension. Its four script functions work on the vertex arrays of the
 * context it holds. Each takes the engine's callback arguments and returns a script value, which
 * is null when there is nothing to report.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLExtension.h"

// The object of the "OES_vertex_array_object" extension: vertex array
// objects of its context.
class QZBindingWebGLExtensionOES_vertex_array_object : public QZBindingWebGLExtension {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    JSValueRef _func_createVertexArrayOES(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_deleteVertexArrayOES(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isVertexArrayOES(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindVertexArrayOES(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
};
