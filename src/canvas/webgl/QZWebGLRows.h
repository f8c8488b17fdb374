#pragma once

#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLActiveInfo.h"
#include "canvas/webgl/QZBindingWebGLObject.h"
#include "canvas/webgl/QZBindingWebGLProgram.h"
#include "canvas/webgl/QZBindingWebGLTexture.h"
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLArrayArgument.h"
#include "host/QZScriptValue.h"

#include <GLES2/gl2.h>
#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Members of the WebGL context binding that many rows share, each a free
// function the member table points at (`QZRow<&directRow<&glEnable>>("enable")`).
// Every row follows one calling rule: too few arguments do nothing; every
// argument is converted first, in order (conversion can run script, which
// may draw with another context); then the context is made current; then
// wrapper names and typed-array memory are read and GL is called.
namespace QZWebGLRows {

using Binding = QZBindingCanvasContextWebGL;
using Args = const JSValueRef*;

// ---- Readers: one script argument into one GL parameter -------------------
// convert() runs before the context is made current and may run script;
// usable() refuses the call (a text that does not convert); resolve() runs
// after, and only reads.

// Numbers by the GL parameter's type: unsigned types truncate and clamp to
// 0..4294967295, signed ones to the 32-bit range, NaN gives 0, floats go to
// single precision, flags are signed integers that are not 0.
template <typename T>
struct Number {
    using Converted = T;
    static T convert(JSContextRef ctx, JSValueRef value)
    {
        if constexpr (std::is_same_v<T, GLboolean>)
            return QZWebGLArguments::toSigned(ctx, value) != 0 ? GL_TRUE : GL_FALSE;
        else if constexpr (std::is_floating_point_v<T>)
            return QZWebGLArguments::toFloat(ctx, value);
        else if constexpr (std::is_unsigned_v<T>)
            return QZWebGLArguments::toUnsigned(ctx, value);
        else
            return QZWebGLArguments::toSigned(ctx, value);
    }
    static bool usable(T) { return true; }
    static T resolve(JSContextRef, T value) { return value; }
};

// The script value itself, for members that read it in more than one way.
struct ScriptValue {
    using Converted = JSValueRef; // an argument of the call: a root on its stack
    static JSValueRef convert(JSContextRef, JSValueRef value) { return value; }
    static bool usable(JSValueRef) { return true; }
    static JSValueRef resolve(JSContextRef, JSValueRef value) { return value; }
};

// A NUL-terminated UTF-8 text; a value that gives no text refuses the call.
struct Text {
    using Converted = std::optional<std::string>;
    static Converted convert(JSContextRef ctx, JSValueRef value) { return scriptValueToString(ctx, value); }
    static bool usable(const Converted& text) { return text.has_value(); }
    static const GLchar* resolve(JSContextRef, const Converted& text) { return text->c_str(); }
};

// The GL name of a wrapper of class K; anything else, null included, is 0.
template <typename K, typename Name = GLuint>
struct NameOf : ScriptValue {
    static Name resolve(JSContextRef ctx, JSValueRef value)
    {
        return static_cast<Name>(QZBindingWebGLObject::indexFromJSValue<K>(ctx, value));
    }
};

// A uniform location: anything that is not a location object is location 0.
using Location = NameOf<QZBindingWebGLUniformLocation, GLint>;

// The GL name of the texture behind a texture wrapper (0 without one, and 0
// for a texture that has no GL name yet).
struct TextureName : ScriptValue {
    static GLuint resolve(JSContextRef ctx, JSValueRef value)
    {
        std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, value);
        return texture ? texture->textureId() : 0;
    }
};

// An array of groups of N values (the uniform and attribute vectors): a
// value that is no such array refuses the call; the typed array's memory is
// read only after the context is current.
template <typename Array, int N>
struct ArrayOf {
    using Converted = std::optional<Array>;
    struct Values {
        const typename Array::Element* data;
        GLsizei count;
    };
    static Converted convert(JSContextRef ctx, JSValueRef value)
    {
        Array array;
        if (!array.convert(ctx, value, N))
            return std::nullopt;
        return array;
    }
    static bool usable(const Converted& array) { return array.has_value(); }
    static Values resolve(JSContextRef ctx, const Converted& array)
    {
        Values values{nullptr, 0};
        values.data = array->data(ctx, &values.count);
        return values;
    }
};

template <typename P>
struct ReaderFor {
    using type = Number<P>;
};
template <>
struct ReaderFor<const GLchar*> {
    using type = Text;
};

// A reader named by the GL type it gives (GLenum, GLint, ...) or one of the
// readers above.
template <typename T>
concept IsReader = requires { typename T::Converted; };
template <typename T>
struct ReaderOf {
    using type = typename ReaderFor<T>::type;
};
template <IsReader T>
struct ReaderOf<T> {
    using type = T;
};

template <typename F>
struct GLSignature;
template <typename R, typename... P>
struct GLSignature<R (*)(P...)> {
    using Result = R;
    using Parameters = std::tuple<P...>;
    static constexpr size_t arity = sizeof...(P);
};

// The reader of parameter I: the row's own for the leading parameters it
// names, else the one of the parameter's type.
template <size_t I, typename Leading, typename Parameters>
constexpr auto readerAt()
{
    if constexpr (I < std::tuple_size_v<Leading>)
        return std::type_identity<std::tuple_element_t<I, Leading>>{};
    else
        return std::type_identity<typename ReaderFor<std::tuple_element_t<I, Parameters>>::type>{};
}
template <size_t I, typename Leading, typename Parameters>
using ReaderAt = typename decltype(readerAt<I, Leading, Parameters>())::type;

template <typename R>
JSValueRef toScript(JSContextRef ctx, R value)
{
    if constexpr (std::is_same_v<R, GLboolean>)
        return JSValueMakeBoolean(ctx, value != GL_FALSE);
    else if constexpr (std::is_pointer_v<R>)
        return JSValueMakeNumber(ctx, static_cast<double>(reinterpret_cast<uintptr_t>(value)));
    else
        return JSValueMakeNumber(ctx, static_cast<double>(value));
}

// Converts the first sizeof...(I) arguments, makes the context current and
// hands the resolved values to `call`.
template <typename Leading, typename Parameters, size_t... I, typename Call>
JSValueRef convertThenCall(Binding& gl, [[maybe_unused]] JSContextRef ctx, size_t argc, [[maybe_unused]] Args argv,
                           std::index_sequence<I...>, Call&& call)
{
    if (argc < sizeof...(I))
        return nullptr;
    // Braced: evaluated left to right, in the script's order.
    std::tuple<typename ReaderAt<I, Leading, Parameters>::Converted...> converted{
        ReaderAt<I, Leading, Parameters>::convert(ctx, argv[I])...};
    if (!(ReaderAt<I, Leading, Parameters>::usable(std::get<I>(converted)) && ...))
        return nullptr;
    gl.makeCurrent();
    return call(ReaderAt<I, Leading, Parameters>::resolve(ctx, std::get<I>(converted))...);
}

// The calling rule for a member with steps of its own:
// withArguments<GLenum, NameOf<QZBindingWebGLBuffer>>(gl, ctx, argc, argv,
// [&](GLenum target, GLuint buffer) -> JSValueRef { ... }) converts the
// arguments in order, makes the context current and calls.
template <typename... Arguments, typename Call>
JSValueRef withArguments(Binding& gl, JSContextRef ctx, size_t argc, Args argv, Call&& call)
{
    return convertThenCall<std::tuple<typename ReaderOf<Arguments>::type...>, std::tuple<>>(
        gl, ctx, argc, argv, std::index_sequence_for<Arguments...>{}, std::forward<Call>(call));
}

// ---- Rows ----------------------------------------------------------------

// One GL call with the script's arguments in order; its result (if any) as
// a number, GLboolean results as booleans.
template <auto GLCall, typename... Leading>
JSValueRef directRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    using Signature = GLSignature<decltype(GLCall)>;
    return convertThenCall<std::tuple<Leading...>, typename Signature::Parameters>(
        gl, ctx, argc, argv, std::make_index_sequence<Signature::arity>{}, [ctx](auto... values) -> JSValueRef {
            if constexpr (std::is_void_v<typename Signature::Result>) {
                GLCall(values...);
                return nullptr;
            } else {
                return toScript(ctx, GLCall(values...));
            }
        });
}

// A GL query whose last parameter is where GL writes: the others come from
// the script; the first value written (into zeroed room, since some names
// write several) is the result.
template <auto GLCall, typename... Leading>
JSValueRef queryRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    using Signature = GLSignature<decltype(GLCall)>;
    using Output = std::remove_pointer_t<std::tuple_element_t<Signature::arity - 1, typename Signature::Parameters>>;
    return convertThenCall<std::tuple<Leading...>, typename Signature::Parameters>(
        gl, ctx, argc, argv, std::make_index_sequence<Signature::arity - 1>{}, [ctx](auto... values) -> JSValueRef {
            Output room[16] = {};
            GLCall(values..., room);
            return toScript(ctx, room[0]);
        });
}

// uniform1fv .. uniform4iv: (location, array of groups of N).
template <auto GLCall, int N>
JSValueRef uniformVectorRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    using Values = std::tuple_element_t<2, typename GLSignature<decltype(GLCall)>::Parameters>;
    using Array = std::conditional_t<std::is_same_v<Values, const GLfloat*>, QZWebGLFloatArray, QZWebGLIntArray>;
    return withArguments<Location, ArrayOf<Array, N>>(
        gl, ctx, argc, argv, [](GLint location, auto values) -> JSValueRef {
            if (values.data)
                GLCall(location, values.count, values.data);
            return nullptr;
        });
}

// uniformMatrix2fv .. 4fv: (location, transpose, array of N-element matrices).
template <auto GLCall, int N>
JSValueRef uniformMatrixRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<Location, GLboolean, ArrayOf<QZWebGLFloatArray, N>>(
        gl, ctx, argc, argv, [](GLint location, GLboolean transpose, auto values) -> JSValueRef {
            if (values.data)
                GLCall(location, values.count, transpose, values.data);
            return nullptr;
        });
}

// vertexAttrib1fv .. 4fv: (index, array); GL reads the first N values.
template <auto GLCall, int N>
JSValueRef vertexAttribVectorRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<GLuint, ArrayOf<QZWebGLFloatArray, N>>(gl, ctx, argc, argv,
                                                               [](GLuint index, auto values) -> JSValueRef {
                                                                   if (values.data)
                                                                       GLCall(index, values.data);
                                                                   return nullptr;
                                                               });
}

// One new GL name from a glGen* call.
template <auto GLGenerate>
GLuint generateOne()
{
    GLuint name = 0;
    GLGenerate(1, &name);
    return name;
}

// createBuffer, createProgram, ...: a new wrapper of class K for a new GL
// name, entered in the binding's registry for K.
template <auto GLCreate, typename K, QZWebGLRegistry& (Binding::*Registry)()>
JSValueRef createRow(Binding& gl, JSContextRef ctx, size_t, Args)
{
    gl.makeCurrent();
    const GLuint name = GLCreate();
    auto self = std::static_pointer_cast<Binding>(gl.shared_from_this());
    JSObjectRef object = QZBindingWebGLObject::createJSObject<K>(ctx, gl.scriptView, self, name);
    if (name != 0)
        (gl.*Registry)().add(ctx, name, object);
    return object;
}

// bindFramebuffer, bindRenderbuffer: a name other than 0 is bound as given;
// 0 binds the render target's own object. Either way the render target
// records it, so that it rebinds it whenever the context becomes current.
template <typename K, auto GLBind, void (QZCanvasContextWebGL::*BindOwn)(),
          void (QZCanvasContextWebGL::*Record)(GLuint)>
JSValueRef bindTargetObjectRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<GLenum, NameOf<K>>(gl, ctx, argc, argv, [&gl](GLenum target, GLuint name) -> JSValueRef {
            QZCanvasContextWebGL* renderTarget = gl.renderingContext().get();
            if (!renderTarget)
                return nullptr;
            if (name != 0)
                GLBind(target, name);
            else
                (renderTarget->*BindOwn)();
            (renderTarget->*Record)(name);
            return nullptr;
        });
}

// getProgramInfoLog, getShaderInfoLog, getShaderSource: the length GL
// gives for LengthName, then that many bytes of text from GLGetText.
template <typename K, auto GLGetLength, GLenum LengthName, auto GLGetText>
JSValueRef textRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<NameOf<K>>(gl, ctx, argc, argv, [ctx](GLuint name) -> JSValueRef {
        GLint lengths[16] = {};
        GLGetLength(name, LengthName, lengths);
        const GLsizei length = std::max(lengths[0], 0);
        // One byte more than GL was told, so the text always ends.
        std::vector<char> text(static_cast<size_t>(length) + 1, 0);
        if (length > 0) {
            GLsizei written = 0;
            GLGetText(name, length, &written, text.data());
        }
        return stringToScriptValue(ctx, std::string(text.data()));
    });
}

// getActiveAttrib, getActiveUniform: (program, index) to an info object;
// MaxLengthName gives the room the name needs.
template <GLenum MaxLengthName, auto GLGetActive>
JSValueRef activeInfoRow(Binding& gl, JSContextRef ctx, size_t argc, Args argv)
{
    return withArguments<NameOf<QZBindingWebGLProgram>, GLuint>(
        gl, ctx, argc, argv, [&gl, ctx](GLuint program, GLuint index) -> JSValueRef {
            GLint lengths[16] = {};
            glGetProgramiv(program, MaxLengthName, lengths);
            const GLsizei length = std::max(lengths[0], 0);
            std::vector<char> name(static_cast<size_t>(length) + 1, 0);
            GLsizei written = 0;
            GLint size = 0;
            GLenum type = 0;
            if (length > 0)
                GLGetActive(program, index, length, &written, &size, &type, name.data());
            return QZBindingWebGLActiveInfo::createJSObject(ctx, gl.scriptView, size, type, std::string(name.data()));
        });
}

// ---- Table lines -----------------------------------------------------------

// The trampoline of a row: the same checks and guard as a member function's
// (QZFunction), for a free function that takes the binding first.
template <JSValueRef (*Row)(Binding&, JSContextRef, size_t, Args)>
JSValueRef rowTrampoline(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t argc,
                         const JSValueRef argv[], JSValueRef* exception)
{
    return QZBindingTrampolines::guardedCall<Binding>(context, thisObject, exception,
                                                      [&](Binding& binding) { return Row(binding, context, argc, argv); });
}

// A member table line for a row: QZRow<&directRow<&glEnable>>("enable").
template <JSValueRef (*Row)(Binding&, JSContextRef, size_t, Args)>
constexpr QZBindingMember QZRow(const char* name)
{
    return {.name = name, .kind = QZBindingMember::Kind::Function, .function = &rowTrampoline<Row>};
}

} // namespace QZWebGLRows
