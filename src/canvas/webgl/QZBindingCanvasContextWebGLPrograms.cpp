// The shader and program members of the WebGL context binding that have
// steps of their own (the plain ones are rows of the member table).

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/webgl/QZBindingWebGLProgram.h"
#include "canvas/webgl/QZBindingWebGLShader.h"
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"
#include "canvas/webgl/QZWebGLObjectRecords.h"
#include "canvas/webgl/QZWebGLRows.h"
#include "host/QZScriptValue.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace QZWebGLRows;

} // namespace

// ---- Shader and program rows ---------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_linkProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<NameOf<QZBindingWebGLProgram>>(*this, ctx, argc, argv, [this](GLuint program) -> JSValueRef {
        glLinkProgram(program);
        // The draw checks need the attributes the program reads; the queries
        // below must not hide the link's own error from the script.
        keepPendingGLError();
        // Attributes are recorded only for a nonzero name that glIsProgram accepts, and only when
        // records exist. A link that failed on a real program is still recorded.
        if (program != 0 && glIsProgram(program) && records_)
            records_->recordProgramAttributes(program);
        return nullptr;
    });
}

JSValueRef QZBindingCanvasContextWebGL::_func_shaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<NameOf<QZBindingWebGLShader>, Text>(
        *this, ctx, argc, argv, [](GLuint shader, const GLchar* text) -> JSValueRef {
            // One string is passed, and the nullptr lengths tell the GL to read it up to its
            // terminator.
            glShaderSource(shader, 1, &text, nullptr);
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_getUniformLocation(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    return withArguments<NameOf<QZBindingWebGLProgram>, Text>(
        *this, ctx, argc, argv, [this, ctx](GLuint program, const GLchar* name) -> JSValueRef {
            const GLint location = glGetUniformLocation(program, name);
            // Any negative location gives null. Otherwise the location is wrapped as a GLuint, so
            // location 3 becomes a wrapper holding 3.
            if (location < 0)
                return JSValueMakeNull(ctx);
            return QZBindingWebGLObject::createJSObject<QZBindingWebGLUniformLocation>(
                ctx, scriptView, self(), static_cast<GLuint>(location));
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_getShaderParameter(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    return withArguments<NameOf<QZBindingWebGLShader>, GLenum>(
        *this, ctx, argc, argv, [ctx](GLuint shader, GLenum name) -> JSValueRef {
            // Sixteen zeroed slots leave more room than one answer needs, and they leave 0 when
            // the GL writes nothing.
            GLint values[16] = {};
            glGetShaderiv(shader, name, values);
            // The two status queries answer booleans. Every other name, such as GL_SHADER_TYPE,
            // answers the first value as a number.
            if (name == GL_DELETE_STATUS || name == GL_COMPILE_STATUS)
                return JSValueMakeBoolean(ctx, values[0] != 0);
            return JSValueMakeNumber(ctx, values[0]);
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_getAttachedShaders(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    return withArguments<NameOf<QZBindingWebGLProgram>>(
        *this, ctx, argc, argv, [this, ctx](GLuint program) -> JSValueRef {
            GLint counts[16] = {};
            glGetProgramiv(program, GL_ATTACHED_SHADERS, counts);
            // Few shaders can be attached in ES; the bound keeps a wrong
            // answer small.
            const GLsizei count = std::clamp(counts[0], 0, 256);
            // The extra slot keeps data() valid when count is 0, and glGetAttachedShaders is
            // skipped then.
            std::vector<GLuint> names(static_cast<size_t>(count) + 1, 0);
            GLsizei written = 0;
            if (count > 0)
                glGetAttachedShaders(program, count, &written, names.data());
            // written is clamped too, so the loop reads only names the vector holds. For example,
            // count 2 with two shaders written reads names[0] and names[1].
            written = std::clamp(written, 0, count);
            std::vector<JSValueRef> shaders;
            for (GLsizei i = 0; i < written; ++i) {
                // A name with no entry in shaders_ becomes null in the returned array, which keeps
                // its length equal to written.
                JSValueRef shader = shaders_.lookup(ctx, names[static_cast<size_t>(i)]);
                shaders.push_back(shader ? shader : JSValueMakeNull(ctx));
            }
            return JSObjectMakeArray(ctx, shaders.size(), shaders.data(), nullptr);
        });
}
