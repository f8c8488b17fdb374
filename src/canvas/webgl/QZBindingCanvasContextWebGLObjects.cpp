// The object, buffer, binding and drawing members of the WebGL context
// binding that have steps of their own (the plain ones are rows of the
// member table).

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/QZGLState.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingWebGLBuffer.h"
#include "canvas/webgl/QZBindingWebGLObject.h"
#include "canvas/webgl/QZBindingWebGLRenderbuffer.h"
#include "canvas/webgl/QZBindingWebGLShader.h"
#include "canvas/webgl/QZBindingWebGLTexture.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLDrawCheck.h"
#include "canvas/webgl/QZWebGLObjectRecords.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/Log.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using QZWebGLArguments::toSigned;
using QZWebGLArguments::toUnsigned;

constexpr GLenum kDepthStencilAttachment = 0x821A;
constexpr GLenum kDepthStencil = 0x84F9;
constexpr GLenum kDepth24Stencil8 = 0x88F0;

GLboolean toFlag(JSContextRef ctx, JSValueRef value)
{
    return toSigned(ctx, value) != 0 ? GL_TRUE : GL_FALSE;
}

bool isBufferTarget(GLenum target)
{
    // ES 3 offers more targets; pixel-unpack and pack buffers would turn the
    // pointers of the pixel-transfer members into offsets.
    return target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER;
}

GLenum bindingOf(GLenum target)
{
    return target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING;
}

bool isTypedArrayOrBuffer(JSContextRef ctx, JSValueRef value)
{
    return value && JSValueIsObject(ctx, value) && JSObjectGetTypedArrayKind(ctx, value) != kJSTypedArrayKindNone;
}

} // namespace

// ---- Direct rows ---------------------------------------------------------------

// The scalar rows differ only in count; index and values are converted
// before the context is made current.
JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttribPointer(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    if (argc < 6)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    const GLint size = toSigned(ctx, argv[1]);
    const GLenum type = toUnsigned(ctx, argv[2]);
    const GLboolean normalized = toFlag(ctx, argv[3]);
    const GLsizei stride = toSigned(ctx, argv[4]);
    const GLint offset = toSigned(ctx, argv[5]);
    makeCurrent();
    // GL takes the offset as a pointer: a negative one, or any one without
    // an array buffer, would address memory outside every buffer.
    if (offset < 0) {
        state_.synthesizeError(GL_INVALID_VALUE);
        return nullptr;
    }
    if (glInteger(GL_ARRAY_BUFFER_BINDING) == 0) {
        state_.synthesizeError(GL_INVALID_OPERATION);
        return nullptr;
    }
    glVertexAttribPointer(index, size, type, normalized, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_getError(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    GLenum error = state_.takeSyntheticError();
    if (error == GL_NO_ERROR)
        error = glGetError();
    return JSValueMakeNumber(ctx, error);
}

// ---- Object rows -----------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_createShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum type = toUnsigned(ctx, argv[0]);
    makeCurrent();
    // The ES 3 context would also make compute and other shader kinds.
    if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER) {
        state_.synthesizeError(GL_INVALID_ENUM);
        return JSValueMakeNull(ctx);
    }
    const GLuint name = glCreateShader(type);
    JSObjectRef object = QZBindingWebGLObject::createJSObject<QZBindingWebGLShader>(ctx, scriptView, self(), name);
    if (name != 0)
        shaders_.add(ctx, name, object);
    return object;
}

JSValueRef QZBindingCanvasContextWebGL::_func_createTexture(JSContextRef ctx, size_t, const JSValueRef[])
{
    return QZBindingWebGLTexture::createJSObject(ctx, scriptView, self());
}

JSValueRef QZBindingCanvasContextWebGL::_func_deleteObject(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    if (auto* wrapper = QZBindingWebGLObject::webGLObjectFromJSValue<QZBindingWebGLObject>(ctx, argv[0]))
        wrapper->invalidate();
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_compressedTexImage2D(JSContextRef, size_t, const JSValueRef[])
{
    static bool warned = false;
    if (!warned)
        platform::Log::line("Warning: method compressedTexImage2D is not yet implemented!");
    warned = true;
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_compressedTexSubImage2D(JSContextRef, size_t, const JSValueRef[])
{
    static bool warned = false;
    if (!warned)
        platform::Log::line("Warning: method compressedTexSubImage2D is not yet implemented!");
    warned = true;
    return nullptr;
}

// ---- Buffer rows -----------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_bindBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    const GLuint name = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLBuffer>(ctx, argv[1]);
    if (!isBufferTarget(target)) {
        state_.synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    // A buffer holds vertices or indices, never both: the index copy that
    // keeps drawElements in bounds exists only for index buffers.
    if (records_ && !records_->bindBuffer(name, target)) {
        state_.synthesizeError(GL_INVALID_OPERATION);
        return nullptr;
    }
    glBindBuffer(target, name);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bufferData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const bool isSize = JSValueIsNumber(ctx, argv[1]);
    const GLsizeiptr size = isSize ? QZCheckedInteger<GLint>(scriptValueToNumberFast(ctx, argv[1])) : 0;
    const GLenum usage = toUnsigned(ctx, argv[2]);
    if (!isSize && !isTypedArrayOrBuffer(ctx, argv[1]))
        return nullptr;
    makeCurrent();
    if (!isBufferTarget(target)) {
        state_.synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    const GLuint name = static_cast<GLuint>(glInteger(bindingOf(target)));
    keepPendingGLError();
    if (isSize) {
        if (size < 0) {
            glBufferData(target, size, nullptr, usage);
            return nullptr;
        }
        if (static_cast<size_t>(size) > kQZMaxTypedArrayBytes) {
            state_.synthesizeError(GL_OUT_OF_MEMORY);
            return nullptr;
        }
        // Zeros rather than undefined contents: an index buffer must hold
        // exactly what its copy says.
        std::vector<uint8_t> zeros(static_cast<size_t>(size), 0);
        glBufferData(target, size, zeros.data(), usage);
        if (glGetError() != GL_NO_ERROR) {
            state_.synthesizeError(GL_OUT_OF_MEMORY);
            return nullptr;
        }
        if (records_)
            records_->setBufferData(name, static_cast<size_t>(size), nullptr);
        return nullptr;
    }
    size_t bytes = 0;
    const void* data = JSObjectGetTypedArrayBytes(ctx, argv[1], &bytes);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        state_.synthesizeError(error);
        return nullptr;
    }
    if (records_)
        records_->setBufferData(name, bytes, data);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bufferSubData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLintptr offset = toSigned(ctx, argv[1]);
    if (!isTypedArrayOrBuffer(ctx, argv[2]))
        return nullptr;
    makeCurrent();
    if (!isBufferTarget(target)) {
        state_.synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    const GLuint name = static_cast<GLuint>(glInteger(bindingOf(target)));
    keepPendingGLError();
    size_t bytes = 0;
    const void* data = JSObjectGetTypedArrayBytes(ctx, argv[2], &bytes);
    glBufferSubData(target, offset, static_cast<GLsizeiptr>(bytes), data);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        state_.synthesizeError(error);
        return nullptr;
    }
    if (records_ && offset >= 0)
        records_->setBufferSubData(name, static_cast<size_t>(offset), bytes, data);
    return nullptr;
}

// ---- Binding, framebuffer and drawing rows ---------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_activeTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum unit = toUnsigned(ctx, argv[0]);
    makeCurrent();
    if (unit < GL_TEXTURE0 || unit >= GL_TEXTURE0 + QZWebGLState::kTextureUnitCount)
        return nullptr;
    state_.activeTexture = unit - GL_TEXTURE0;
    glActiveTexture(unit);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bindTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, argv[1]);
    QZWebGLTextureUnit& unit = state_.activeUnit();
    std::shared_ptr<QZTexture>* slot = nullptr;
    QZProtectedValue* jsSlot = nullptr;
    if (target == GL_TEXTURE_CUBE_MAP) {
        slot = &unit.cubeMap;
        jsSlot = &unit.jsCubeMap;
    } else if (target == GL_TEXTURE_2D) {
        slot = &unit.texture;
        jsSlot = &unit.jsTexture;
    } else {
        return nullptr;
    }
    jsSlot->release(ctx);
    if (texture) {
        texture->bindToTarget(target);
        *jsSlot = QZProtectedValue(ctx, argv[1]);
        *slot = std::move(texture);
    } else {
        slot->reset();
        glBindTexture(target, 0);
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_framebufferRenderbuffer(JSContextRef ctx, size_t argc,
                                                                      const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLenum attachment = toUnsigned(ctx, argv[1]);
    const GLenum renderbufferTarget = toUnsigned(ctx, argv[2]);
    makeCurrent();
    const GLuint name = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLRenderbuffer>(ctx, argv[3]);
    if (attachment == kDepthStencilAttachment) {
        glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, renderbufferTarget, name);
        glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, renderbufferTarget, name);
    } else {
        glFramebufferRenderbuffer(target, attachment, renderbufferTarget, name);
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_framebufferTexture2D(JSContextRef ctx, size_t argc,
                                                                   const JSValueRef argv[])
{
    if (argc < 5)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLenum attachment = toUnsigned(ctx, argv[1]);
    const GLenum textureTarget = toUnsigned(ctx, argv[2]);
    const GLint level = toSigned(ctx, argv[4]);
    makeCurrent();
    std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, argv[3]);
    GLuint name = 0;
    if (texture) {
        texture->ensureMutableKeepPixels(false, GL_TEXTURE_2D);
        texture->bindToTarget(GL_TEXTURE_2D);
        name = texture->textureId();
    }
    glFramebufferTexture2D(target, attachment, textureTarget, name, level);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_renderbufferStorage(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    GLenum format = toUnsigned(ctx, argv[1]);
    const GLsizei width = toSigned(ctx, argv[2]);
    const GLsizei height = toSigned(ctx, argv[3]);
    makeCurrent();
    if (format == kDepthStencil)
        format = kDepth24Stencil8;
    glRenderbufferStorage(target, format, width, height);
    return nullptr;
}

// What a draw's checks answered: a refusal is recorded for getError;
// otherwise the render target will need presenting, whatever framebuffer is
// bound.
bool QZBindingCanvasContextWebGL::admitDraw(GLenum refused)
{
    if (refused != GL_NO_ERROR) {
        state_.synthesizeError(refused);
        return false;
    }
    if (renderingContext_)
        renderingContext_->setNeedsPresenting(true);
    return true;
}

JSValueRef QZBindingCanvasContextWebGL::_func_clear(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLbitfield mask = toUnsigned(ctx, argv[0]);
    makeCurrent();
    if (admitDraw(GL_NO_ERROR))
        glClear(mask);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_drawArrays(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLenum mode = toUnsigned(ctx, argv[0]);
    const GLint first = toSigned(ctx, argv[1]);
    const GLsizei count = toSigned(ctx, argv[2]);
    makeCurrent();
    if (records_ && admitDraw(QZWebGLDrawCheck::checkDrawArrays(*records_, maxVertexAttributes(), first, count)))
        glDrawArrays(mode, first, count);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_drawElements(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum mode = toUnsigned(ctx, argv[0]);
    const GLsizei count = toSigned(ctx, argv[1]);
    const GLenum type = toUnsigned(ctx, argv[2]);
    const GLint offset = toSigned(ctx, argv[3]);
    makeCurrent();
    if (records_ &&
        admitDraw(QZWebGLDrawCheck::checkDrawElements(*records_, maxVertexAttributes(), count, type, offset)))
        glDrawElements(mode, count, type, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_viewport(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    GLint values[4];
    for (size_t i = 0; i < 4; ++i)
        values[i] = toSigned(ctx, argv[i]);
    makeCurrent();
    const float ratio = renderingContext_ ? renderingContext_->backingStoreRatio() : 1.0f;
    for (GLint& value : values)
        value = QZCheckedInteger<GLint>(static_cast<double>(static_cast<float>(value) * ratio));
    glViewport(values[0], values[1], values[2], values[3]);
    return nullptr;
}
