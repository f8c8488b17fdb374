// The shader and program members of the WebGL context binding that have
// steps of their own (the plain ones are rows of the member table).

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/webgl/QZBindingWebGLActiveInfo.h"
#include "canvas/webgl/QZBindingWebGLProgram.h"
#include "canvas/webgl/QZBindingWebGLShader.h"
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLObjectRecords.h"
#include "host/QZScriptValue.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using QZWebGLArguments::toUnsigned;

std::string textOf(const std::vector<char>& buffer)
{
    return std::string(buffer.data());
}

} // namespace

// ---- Shader and program rows ---------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_linkProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    const GLuint program = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]);
    glLinkProgram(program);
    // The draw checks need the attributes the program reads; the queries
    // below must not hide the link's own error from the script.
    keepPendingGLError();
    if (program != 0 && glIsProgram(program) && records_)
        records_->recordProgramAttributes(program);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_shaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const std::optional<std::string> source = scriptValueToString(ctx, argv[1]);
    if (!source)
        return nullptr;
    makeCurrent();
    const GLchar* text = source->c_str();
    glShaderSource(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[0]), 1, &text, nullptr);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_getUniformLocation(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const std::optional<std::string> name = scriptValueToString(ctx, argv[1]);
    if (!name)
        return nullptr;
    makeCurrent();
    const GLint location = glGetUniformLocation(
        QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]), name->c_str());
    if (location < 0)
        return JSValueMakeNull(ctx);
    return QZBindingWebGLObject::createJSObject<QZBindingWebGLUniformLocation>(ctx, scriptView, self(),
                                                                                static_cast<GLuint>(location));
}

JSValueRef QZBindingCanvasContextWebGL::_func_getShaderParameter(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum name = toUnsigned(ctx, argv[1]);
    makeCurrent();
    GLint values[16] = {};
    glGetShaderiv(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[0]), name, values);
    if (name == GL_DELETE_STATUS || name == GL_COMPILE_STATUS)
        return JSValueMakeBoolean(ctx, values[0] != 0);
    return JSValueMakeNumber(ctx, values[0]);
}

JSValueRef QZBindingCanvasContextWebGL::programLog(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                   bool program, bool source)
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    const GLuint name = program ? QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0])
                                : QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[0]);
    GLint lengths[16] = {};
    if (program)
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, lengths);
    else
        glGetShaderiv(name, source ? GL_SHADER_SOURCE_LENGTH : GL_INFO_LOG_LENGTH, lengths);
    const GLsizei length = std::max(lengths[0], 0);
    // One byte more than GL was told, so the text always ends.
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    if (length > 0) {
        GLsizei written = 0;
        if (program)
            glGetProgramInfoLog(name, length, &written, text.data());
        else if (source)
            glGetShaderSource(name, length, &written, text.data());
        else
            glGetShaderInfoLog(name, length, &written, text.data());
    }
    return stringToScriptValue(ctx, textOf(text));
}

JSValueRef QZBindingCanvasContextWebGL::_func_getProgramInfoLog(JSContextRef ctx, size_t argc,
                                                                const JSValueRef argv[])
{
    return programLog(ctx, argc, argv, true, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getShaderInfoLog(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return programLog(ctx, argc, argv, false, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getShaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return programLog(ctx, argc, argv, false, true);
}

JSValueRef QZBindingCanvasContextWebGL::activeInfo(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                   bool uniform)
{
    if (argc < 2)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[1]);
    makeCurrent();
    const GLuint program = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]);
    GLint lengths[16] = {};
    glGetProgramiv(program, uniform ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, lengths);
    const GLsizei length = std::max(lengths[0], 0);
    std::vector<char> name(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    GLint size = 0;
    GLenum type = 0;
    if (length > 0) {
        if (uniform)
            glGetActiveUniform(program, index, length, &written, &size, &type, name.data());
        else
            glGetActiveAttrib(program, index, length, &written, &size, &type, name.data());
    }
    return QZBindingWebGLActiveInfo::createJSObject(ctx, scriptView, size, type, textOf(name));
}

JSValueRef QZBindingCanvasContextWebGL::_func_getActiveAttrib(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return activeInfo(ctx, argc, argv, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getActiveUniform(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return activeInfo(ctx, argc, argv, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getAttachedShaders(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    const GLuint program = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]);
    GLint counts[16] = {};
    glGetProgramiv(program, GL_ATTACHED_SHADERS, counts);
    // Few shaders can be attached in ES; the bound keeps a wrong answer small.
    const GLsizei count = std::clamp(counts[0], 0, 256);
    std::vector<GLuint> names(static_cast<size_t>(count) + 1, 0);
    GLsizei written = 0;
    if (count > 0)
        glGetAttachedShaders(program, count, &written, names.data());
    written = std::clamp(written, 0, count);
    std::vector<JSValueRef> shaders;
    for (GLsizei i = 0; i < written; ++i) {
        JSValueRef shader = shaders_.lookup(ctx, names[static_cast<size_t>(i)]);
        shaders.push_back(shader ? shader : JSValueMakeNull(ctx));
    }
    return JSObjectMakeArray(ctx, shaders.size(), shaders.data(), nullptr);
}
