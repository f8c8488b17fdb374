/*
 * Answers the WebGL query members by reading GL state and turning it into script values: numbers,
 * booleans, strings, typed arrays, plain arrays, or the script object a context registry holds for
 * a GL name. withArguments converts the script arguments before each lambda runs. GL writes its
 * answers into zeroed 16-element scratch arrays, and only the first count elements are passed on.
 * getUniform scans a program's active uniforms to learn the type of the wanted location, and
 * uniformValue then reads the value by that type.
 */
#include "canvas/webgl/QZWebGLQueries.h"

#include "canvas/QZGLState.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLObject.h"
#include "canvas/webgl/QZBindingWebGLProgram.h"
#include "canvas/webgl/QZBindingWebGLShaderPrecisionFormat.h"
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLRows.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bounds the name buffer in getUniform, whatever maximum length the driver reports.
constexpr int32_t kMaxUniformNameLength = 4096;

using QZWebGLArguments::toUnsigned;
using QZWebGLRows::Location;
using QZWebGLRows::NameOf;
using QZWebGLRows::withArguments;

// Copies count elements of the kind's size from values into a new array, so the caller must supply
// at least that many. When creation fails the result is null. When the count is zero or the buffer
// is too short, the new array is returned as it was created.
JSObjectRef makeTypedArray(JSContextRef ctx, JSTypedArrayKind kind, const void* values, size_t count)
{
    JSObjectRef array = JSObjectMakeTypedArrayOfKind(ctx, kind, count);
    if (!array)
        return nullptr;
    size_t byteLength = 0;
    void* bytes = JSObjectGetTypedArrayBytes(ctx, array, &byteLength);
    const size_t wanted = count * JSTypedArrayKindElementSize(kind);
    if (bytes && byteLength >= wanted && wanted != 0)
        std::memcpy(bytes, values, wanted);
    return array;
}

JSValueRef floatQuery(JSContextRef ctx, GLenum name, size_t count)
{
    // 16 zeroed slots hold any answer these names give, and slots GL leaves unwritten read as 0.
    GLfloat values[16] = {};
    glGetFloatv(name, values);
    return makeTypedArray(ctx, kJSTypedArrayKindFloat32Array, values, count);
}

JSValueRef integerQuery(JSContextRef ctx, GLenum name, size_t count)
{
    GLint values[16] = {};
    glGetIntegerv(name, values);
    return makeTypedArray(ctx, kJSTypedArrayKindInt32Array, values, count);
}

JSValueRef booleanArray(JSContextRef ctx, const GLint* values, size_t count)
{
    // A plain array, because a typed array cannot hold booleans.
    std::vector<JSValueRef> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(JSValueMakeBoolean(ctx, values[i] != 0));
    return JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
}

JSValueRef registryEntry(QZWebGLRegistry& registry, JSContextRef ctx, GLenum bindingName)
{
    // A binding of 0 means nothing is bound, and it answers null without asking the registry.
    const GLint name = glInteger(bindingName);
    if (name <= 0)
        return nullptr;
    return registry.lookup(ctx, static_cast<GLuint>(name));
}

// How a uniform of a GL type reads back: its component type and count.
struct UniformLayout {
    // None marks a type that has no read-back here; getUniform then answers null.
    enum class Component { None, Float, Int, Bool };
    Component component = Component::None;
    size_t count = 0;
};

UniformLayout uniformLayout(GLenum type)
{
    using Component = UniformLayout::Component;
    switch (type) {
    case GL_FLOAT:
        return {Component::Float, 1};
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
        // The three vector enums are consecutive, so the offset gives the size: FLOAT_VEC3 is 2 +
        // 1 = 3 components.
        return {Component::Float, 2 + static_cast<size_t>(type - GL_FLOAT_VEC2)};
    case GL_FLOAT_MAT2:
        return {Component::Float, 4};
    case GL_FLOAT_MAT3:
        return {Component::Float, 9};
    case GL_FLOAT_MAT4:
        return {Component::Float, 16};
    case GL_INT:
        return {Component::Int, 1};
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
        return {Component::Int, 2 + static_cast<size_t>(type - GL_INT_VEC2)};
    case GL_BOOL:
        return {Component::Bool, 1};
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
        return {Component::Bool, 2 + static_cast<size_t>(type - GL_BOOL_VEC2)};
    default:
        // Samplers and every other type fall here and read back as nothing.
        return {};
    }
}

// A single component reads as a number (or boolean), several as an array.
JSValueRef uniformValue(JSContextRef ctx, GLuint program, GLint location, GLenum type)
{
    using Component = UniformLayout::Component;
    const UniformLayout layout = uniformLayout(type);
    if (layout.component == Component::None)
        return nullptr;
    if (layout.component == Component::Float) {
        GLfloat floats[16] = {};
        // The whole uniform is written, up to 16 floats for a 4x4 matrix, which fills the scratch
        // array.
        glGetUniformfv(program, location, floats);
        if (layout.count == 1)
            return JSValueMakeNumber(ctx, floats[0]);
        return makeTypedArray(ctx, kJSTypedArrayKindFloat32Array, floats, layout.count);
    }
    GLint ints[16] = {};
    // Integer and boolean uniforms are both read as integers; for booleans, a nonzero value means
    // true.
    glGetUniformiv(program, location, ints);
    if (layout.component == Component::Bool)
        return layout.count == 1 ? JSValueMakeBoolean(ctx, ints[0] != 0) : booleanArray(ctx, ints, layout.count);
    if (layout.count == 1)
        return JSValueMakeNumber(ctx, ints[0]);
    return makeTypedArray(ctx, kJSTypedArrayKindInt32Array, ints, layout.count);
}

// getParameter's answer for one name, by the kind of value it has.
JSValueRef parameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, GLenum name)
{
    switch (name) {
    // The unpack flags live in the binding's state, not in GL, so they are answered from there.
    case QZWebGLState::kUnpackFlipY:
        return JSValueMakeBoolean(ctx, gl.state().unpackFlipY);
    case QZWebGLState::kUnpackPremultiplyAlpha:
        return JSValueMakeBoolean(ctx, gl.state().premultiplyAlpha);
    // Always false, because pixelStorei only logs this setting and never stores it.
    case QZWebGLState::kUnpackColorspaceConversion:
        return JSValueMakeBoolean(ctx, false);
    case GL_LINE_WIDTH:
    case GL_DEPTH_CLEAR_VALUE:
    case GL_POLYGON_OFFSET_UNITS:
    case GL_POLYGON_OFFSET_FACTOR:
    case GL_SAMPLE_COVERAGE_VALUE: {
        GLfloat values[16] = {};
        glGetFloatv(name, values);
        return JSValueMakeNumber(ctx, values[0]);
    }
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
        return floatQuery(ctx, name, 2);
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR:
        return floatQuery(ctx, name, 4);
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
        return integerQuery(ctx, name, 4);
    case GL_MAX_VIEWPORT_DIMS:
        return integerQuery(ctx, name, 2);
    case GL_COLOR_WRITEMASK: {
        GLint values[16] = {};
        glGetIntegerv(name, values);
        return booleanArray(ctx, values, 4);
    }
    case GL_VENDOR:
    case GL_RENDERER:
    case GL_VERSION:
    case GL_SHADING_LANGUAGE_VERSION: {
        // A null string from GL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return stringToScriptValue(ctx, text ? std::string(text) : std::string());
    }
    // Bound GL names are answered with their registered script objects.
    case GL_ARRAY_BUFFER_BINDING:
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
        return registryEntry(gl.buffers(), ctx, name);
    case GL_FRAMEBUFFER_BINDING:
        return registryEntry(gl.framebuffers(), ctx, name);
    case GL_RENDERBUFFER_BINDING:
        return registryEntry(gl.renderbuffers(), ctx, name);
    case GL_CURRENT_PROGRAM:
        return registryEntry(gl.programs(), ctx, name);
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_CUBE_MAP:
        return registryEntry(gl.textures(), ctx, name);
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS:
        // Reports the binding's own unit count rather than what GL reports.
        return JSValueMakeNumber(ctx, QZWebGLState::kTextureUnitCount);
    case GL_COMPRESSED_TEXTURE_FORMATS:
        return JSObjectMakeTypedArrayOfKind(ctx, kJSTypedArrayKindFloat32Array, 0);
    default:
        // Any other name, including an unknown one, is answered with glInteger's number.
        return JSValueMakeNumber(ctx, glInteger(name));
    }
}

} // namespace

JSValueRef QZWebGLQueries::getTexParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<GLenum, GLenum>(gl, ctx, argc, argv, [&gl, ctx](GLenum target, GLenum name) -> JSValueRef {
        // Without a texture for the target, the answer is 0.
        auto texture = gl.state().parameterTexture(target);
        return JSValueMakeNumber(ctx, texture ? texture->getParam(name) : 0);
    });
}

JSValueRef QZWebGLQueries::getParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<GLenum>(gl, ctx, argc, argv, [&gl, ctx](GLenum name) { return parameter(gl, ctx, name); });
}

JSValueRef QZWebGLQueries::getUniform(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<NameOf<QZBindingWebGLProgram>, Location>(
        gl, ctx, argc, argv, [ctx](GLuint program, GLint wanted) -> JSValueRef {
            GLint count = 0;
            GLint maxLength = 0;
            glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
            if (count <= 0)
                return nullptr;
            // Example: a reported length of 0 becomes 1, and 10000 becomes 4096. The buffer is one
            // byte longer, so it stays terminated.
            const GLint nameLength = std::clamp(maxLength, 1, kMaxUniformNameLength);
            std::vector<char> name(static_cast<size_t>(nameLength) + 1, 0);
            for (GLint i = 0; i < count; ++i) {
                GLint size = 0;
                GLenum type = 0;
                // Cleared on each pass, so a call that writes nothing leaves an empty name instead
                // of the previous uniform's.
                std::fill(name.begin(), name.end(), 0);
                glGetActiveUniform(program, static_cast<GLuint>(i), nameLength, nullptr, &size, &type, name.data());
                // The first active uniform whose location equals the wanted one supplies the type;
                // when none matches, the answer is null.
                if (glGetUniformLocation(program, name.data()) == wanted)
                    return uniformValue(ctx, program, wanted, type);
            }
            return nullptr;
        });
}

JSValueRef QZWebGLQueries::getVertexAttrib(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<GLuint, GLenum>(gl, ctx, argc, argv, [&gl, ctx](GLuint index, GLenum name) -> JSValueRef {
        // The current attribute value is always answered as 4 floats.
        if (name == GL_CURRENT_VERTEX_ATTRIB) {
            GLfloat values[16] = {};
            glGetVertexAttribfv(index, name, values);
            return makeTypedArray(ctx, kJSTypedArrayKindFloat32Array, values, 4);
        }
        GLint values[16] = {};
        glGetVertexAttribiv(index, name, values);
        // A buffer binding becomes the registered buffer object, or null when none is bound.
        if (name == GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)
            return values[0] > 0 ? gl.buffers().lookup(ctx, static_cast<GLuint>(values[0])) : nullptr;
        return JSValueMakeNumber(ctx, values[0]);
    });
}

JSValueRef QZWebGLQueries::getFramebufferAttachmentParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx,
                                                             size_t argc, Args argv)
{
    return withArguments<GLenum, GLenum, GLenum>(
        gl, ctx, argc, argv, [&gl, ctx](GLenum target, GLenum attachment, GLenum name) -> JSValueRef {
            GLint values[16] = {};
            glGetFramebufferAttachmentParameteriv(target, attachment, name, values);
            if (name != GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)
                return JSValueMakeNumber(ctx, values[0]);
            GLint types[16] = {};
            // A second query gets the object type, which picks the registry to look the name up
            // in.
            glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, types);
            // A negative name is clamped to 0 before the lookup.
            const auto objectName = static_cast<GLuint>(std::max(values[0], 0));
            if (types[0] == GL_TEXTURE)
                return gl.textures().lookup(ctx, objectName);
            if (types[0] == GL_RENDERBUFFER)
                return gl.renderbuffers().lookup(ctx, objectName);
            return JSValueMakeNumber(ctx, values[0]);
        });
}

JSValueRef QZWebGLQueries::getShaderPrecisionFormat(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                                    Args argv)
{
    if (argc < 2)
        return nullptr;
    const GLenum shaderType = toUnsigned(ctx, argv[0]);
    const GLenum precisionType = toUnsigned(ctx, argv[1]);
    if (shaderType != GL_FRAGMENT_SHADER && shaderType != GL_VERTEX_SHADER)
        return nullptr;
    // The six precision enums are consecutive, from LOW_FLOAT to HIGH_INT, with the three float
    // ones first; that is what isFloat relies on.
    if (precisionType < GL_LOW_FLOAT || precisionType > GL_HIGH_INT)
        return nullptr;
    const bool isFloat = precisionType <= GL_HIGH_FLOAT;
    // Fixed ranges and precision, one set for floats and one for ints, for every shader type and
    // precision level; GL is not asked.
    return QZBindingWebGLShaderPrecisionFormat::createJSObject(ctx, gl.scriptView, isFloat ? 127 : 31,
                                                               isFloat ? 127 : 30, isFloat ? 23 : 0);
}
