#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

class QZBindingCanvasContextWebGL;

// The WebGL members that answer queries with results of several kinds
// (numbers, booleans, typed arrays, strings, the script wrappers of GL
// names). GL writes every answer into zeroed room to spare; the texture
// parameters and the precision formats are answered without asking GL. The
// binding's member table points at them.
class QZWebGLQueries {
public:
    using Args = const JSValueRef*;

    static JSValueRef getParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef getUniform(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef getVertexAttrib(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef getTexParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef getFramebufferAttachmentParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx,
                                                        size_t argc, Args argv);
    static JSValueRef getShaderPrecisionFormat(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                               Args argv);
};
