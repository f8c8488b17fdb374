#pragma once

#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

#include <GLES2/gl2.h>
#include <JavaScriptCore/JavaScript.h>

// Script arguments to GL parameter types, shared by every WebGL source that
// reads them, so a number means the same thing to each (NaN 0, truncated,
// clamped).
namespace QZWebGLArguments {

inline GLuint toUnsigned(JSContextRef ctx, JSValueRef value)
{
    return QZCheckedInteger<GLuint>(scriptValueToNumberFast(ctx, value));
}

inline GLint toSigned(JSContextRef ctx, JSValueRef value)
{
    return QZCheckedInteger<GLint>(scriptValueToNumberFast(ctx, value));
}

inline GLfloat toFloat(JSContextRef ctx, JSValueRef value)
{
    return QZCheckedFloat(scriptValueToNumberFast(ctx, value));
}

} // namespace QZWebGLArguments
