#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

class QZBindingCanvasContextWebGL;

// The WebGL members that move pixels or set how they move (texImage2D,
// readPixels, pixelStorei, texParameteri, ...). They work on the context
// binding's texture units, registries and unpack flags; the binding's member
// table points at them.
//
// Every typed array is sized the way GL walks it (rows padded to the pack or
// unpack alignment) before GL sees its memory, and uploads that flip or
// premultiply work on a scratch copy, so the script's own array is never
// changed and never over-read.
class QZWebGLPixelTransfer {
public:
    using Args = const JSValueRef*;

    // texImage2D (Whole) and texSubImage2D (Sub).
    enum class Image { Whole, Sub };
    template <Image Kind>
    static JSValueRef texImage(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    // copyTexImage2D (Whole) and copyTexSubImage2D (Sub).
    template <Image Kind>
    static JSValueRef copyTexImage(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef readPixels(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    static JSValueRef pixelStorei(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
    // texParameterf (GLfloat) and texParameteri (GLint).
    template <typename Value>
    static JSValueRef texParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv);
};
