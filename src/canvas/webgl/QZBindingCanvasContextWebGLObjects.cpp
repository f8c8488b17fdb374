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
#include "canvas/webgl/QZWebGLRows.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/Log.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QZWebGLRows;

// kDepthStencilAttachment, kDepthStencil and kDepth24Stencil8 are used only by
// framebufferRenderbuffer and renderbufferStorage below, which rewrite them before the GL sees
// them.
constexpr GLenum kDepthStencilAttachment = 0x821A;
constexpr GLenum kDepthStencil = 0x84F9;
constexpr GLenum kDepth24Stencil8 = 0x88F0;

// Only these two targets pass, and callers refuse every other value with GL_INVALID_ENUM before
// any GL call or record update.
bool isBufferTarget(GLenum target)
{
    // ES 3 offers more targets; pixel-unpack and pack buffers would turn the
    // pointers of the pixel-transfer members into offsets.
    return target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER;
}

// Gives the query that reads the name bound to a target. It is only called after isBufferTarget
// passed, so any value other than GL_ELEMENT_ARRAY_BUFFER here stands for GL_ARRAY_BUFFER.
GLenum bindingOf(GLenum target)
{
    return target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING;
}

// True for a non-null object whose JavaScriptCore typed-array kind is anything but none. That kind
// covers a plain ArrayBuffer as well as every typed-array view.
bool isTypedArrayOrBuffer(JSContextRef ctx, JSValueRef value)
{
    return value && JSValueIsObject(ctx, value) && JSObjectGetTypedArrayKind(ctx, value) != kJSTypedArrayKindNone;
}

// The data of bufferSubData, or of bufferData (which also takes a size): a
// typed array or ArrayBuffer; anything else refuses the call. A size is a
// number, whose conversion runs no script.
template <bool SizeToo>
struct BufferSource : ScriptValue {
    using Converted = JSValueRef;
    // Returns the value itself when it may be used and nullptr otherwise, so usable only tests for
    // null. For example, bufferSubData(target, 0, 16) gets nullptr because SizeToo is false there,
    // while bufferData(target, 16, usage) keeps the number.
    static JSValueRef convert(JSContextRef ctx, JSValueRef value)
    {
        const bool usable = (SizeToo && JSValueIsNumber(ctx, value)) || isTypedArrayOrBuffer(ctx, value);
        return usable ? value : nullptr;
    }
    static bool usable(JSValueRef value) { return value != nullptr; }
};

void warnNotImplemented(bool& warned, const char* member)
{
    if (!warned)
        platform::Log::line(std::string("Warning: method ") + member + " is not yet implemented!");
    warned = true;
}

} // namespace

// ---- Direct rows ---------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttribPointer(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    return withArguments<GLuint, GLint, GLenum, GLboolean, GLsizei, GLint>(
        *this, ctx, argc, argv,
        [this](GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
               GLint offset) -> JSValueRef {
            // GL takes the offset as a pointer: a negative one, or any one
            // without an array buffer, would address memory outside every
            // buffer.
            if (offset < 0) {
                state_.synthesizeError(GL_INVALID_VALUE);
                return nullptr;
            }
            // A zero binding means no array buffer is bound. The offset would then be taken as an
            // address in client memory, so GL_INVALID_OPERATION is recorded and the GL is not
            // called.
            if (glInteger(GL_ARRAY_BUFFER_BINDING) == 0) {
                state_.synthesizeError(GL_INVALID_OPERATION);
                return nullptr;
            }
            // The offset becomes the pointer's value, so an offset of 12 means byte 12 of the
            // bound array buffer.
            glVertexAttribPointer(index, size, type, normalized, stride,
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_getError(JSContextRef ctx, size_t, const JSValueRef[])
{
    // The context is made current first so that glGetError reads this context's errors.
    makeCurrent();
    // A recorded synthetic error is answered before the GL's own. The GL is queried only when none
    // is recorded, so a GL error still pending comes out on a later call.
    GLenum error = state_.takeSyntheticError();
    if (error == GL_NO_ERROR)
        error = glGetError();
    return JSValueMakeNumber(ctx, error);
}

// ---- Object rows -----------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_createShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum>(*this, ctx, argc, argv, [this, ctx](GLenum type) -> JSValueRef {
        // The ES 3 context would also make compute and other shader kinds.
        if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER) {
            // A wrong type returns null without calling glCreateShader, so no GL name is used up.
            state_.synthesizeError(GL_INVALID_ENUM);
            return JSValueMakeNull(ctx);
        }
        const GLuint name = glCreateShader(type);
        // A wrapper is made even when glCreateShader returned 0, but only a nonzero name is
        // registered. So shaders_ never maps name 0, and getAttachedShaders can turn names back
        // into these same wrappers.
        JSObjectRef object = QZBindingWebGLObject::createJSObject<QZBindingWebGLShader>(ctx, scriptView, self(), name);
        if (name != 0)
            shaders_.add(ctx, name, object);
        return object;
    });
}

JSValueRef QZBindingCanvasContextWebGL::_func_createTexture(JSContextRef ctx, size_t, const JSValueRef[])
{
    // Makes no GL call and adds nothing to textures_ here; the wrapper gets this binding through
    // self().
    return QZBindingWebGLTexture::createJSObject(ctx, scriptView, self());
}

JSValueRef QZBindingCanvasContextWebGL::_func_deleteObject(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // With no argument, or with a value that is not a WebGL object wrapper, nothing happens and no
    // error is recorded. Otherwise the deletion is left to the wrapper's invalidate.
    if (argc < 1)
        return nullptr;
    if (auto* wrapper = QZBindingWebGLObject::webGLObjectFromJSValue<QZBindingWebGLObject>(ctx, argv[0]))
        wrapper->invalidate();
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_compressedTexImage2D(JSContextRef, size_t, const JSValueRef[])
{
    static bool warned = false;
    warnNotImplemented(warned, "compressedTexImage2D");
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_compressedTexSubImage2D(JSContextRef, size_t, const JSValueRef[])
{
    static bool warned = false;
    warnNotImplemented(warned, "compressedTexSubImage2D");
    return nullptr;
}

// ---- Buffer rows -----------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_bindBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, NameOf<QZBindingWebGLBuffer>>(
        *this, ctx, argc, argv, [this](GLenum target, GLuint name) -> JSValueRef {
            if (!isBufferTarget(target)) {
                state_.synthesizeError(GL_INVALID_ENUM);
                return nullptr;
            }
            // A buffer holds vertices or indices, never both: the index copy
            // that keeps drawElements in bounds exists only for index buffers.
            if (records_ && !records_->bindBuffer(name, target)) {
                state_.synthesizeError(GL_INVALID_OPERATION);
                return nullptr;
            }
            // Reached only when the records accepted the name for this target, or when there are
            // no records to ask.
            glBindBuffer(target, name);
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_bufferData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, BufferSource<true>, GLenum>(
        *this, ctx, argc, argv, [this, ctx](GLenum target, JSValueRef source, GLenum usage) -> JSValueRef {
            if (!isBufferTarget(target)) {
                state_.synthesizeError(GL_INVALID_ENUM);
                return nullptr;
            }
            // The name is read before the upload so that the records update the buffer bound now.
            // With name 0 nothing is bound, and the GL refuses the upload on its own.
            const GLuint name = static_cast<GLuint>(glInteger(bindingOf(target)));
            // An error already pending is moved aside here. That way the glGetError below reports
            // only this upload's error, and the earlier one still reaches getError.
            keepPendingGLError();
            if (JSValueIsNumber(ctx, source)) {
                const GLsizeiptr size = QZCheckedInteger<GLint>(scriptValueToNumberFast(ctx, source));
                // A negative size goes to the GL unchanged, and the GL records GL_INVALID_VALUE
                // itself. Nothing is allocated and the records are untouched.
                if (size < 0) {
                    glBufferData(target, size, nullptr, usage);
                    return nullptr;
                }
                // Sizes above kQZMaxTypedArrayBytes are refused with GL_OUT_OF_MEMORY before the
                // zero vector is allocated.
                if (static_cast<size_t>(size) > kQZMaxTypedArrayBytes) {
                    state_.synthesizeError(GL_OUT_OF_MEMORY);
                    return nullptr;
                }
                // Zeros rather than undefined contents: an index buffer must
                // hold exactly what its copy says.
                std::vector<uint8_t> zeros(static_cast<size_t>(size), 0);
                glBufferData(target, size, zeros.data(), usage);
                // Any error from this upload is reported as GL_OUT_OF_MEMORY, and the records keep
                // what they held before.
                if (glGetError() != GL_NO_ERROR) {
                    state_.synthesizeError(GL_OUT_OF_MEMORY);
                    return nullptr;
                }
                // The records get the new size with a nullptr source; for example, a size of 16
                // has just placed 16 zero bytes in the buffer.
                if (records_)
                    records_->setBufferData(name, static_cast<size_t>(size), nullptr);
                return nullptr;
            }
            size_t bytes = 0;
            // The bytes are read only now, after every conversion has run, so no script can change
            // the array between this read and the upload.
            const void* data = JSObjectGetTypedArrayBytes(ctx, source, &bytes);
            glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
            // Reading the error consumes it, so a failure is recorded again as the synthetic error
            // for getError. On success the records get the same bytes and length the GL got.
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR) {
                state_.synthesizeError(error);
                return nullptr;
            }
            if (records_)
                records_->setBufferData(name, bytes, data);
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_bufferSubData(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, GLintptr, BufferSource<false>>(
        *this, ctx, argc, argv, [this, ctx](GLenum target, GLintptr offset, JSValueRef source) -> JSValueRef {
            if (!isBufferTarget(target)) {
                state_.synthesizeError(GL_INVALID_ENUM);
                return nullptr;
            }
            const GLuint name = static_cast<GLuint>(glInteger(bindingOf(target)));
            keepPendingGLError();
            size_t bytes = 0;
            const void* data = JSObjectGetTypedArrayBytes(ctx, source, &bytes);
            // If the offset is negative or the range runs past the buffer's end, the GL refuses
            // the call. The error branch then returns before the records are touched.
            glBufferSubData(target, offset, static_cast<GLsizeiptr>(bytes), data);
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR) {
                state_.synthesizeError(error);
                return nullptr;
            }
            // The offset test also keeps the size_t cast from wrapping. For example, offset 8 with
            // a 4-byte array updates bytes 8 to 11 of the record.
            if (records_ && offset >= 0)
                records_->setBufferSubData(name, static_cast<size_t>(offset), bytes, data);
            return nullptr;
        });
}

// ---- Binding, framebuffer and drawing rows ---------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_activeTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum>(*this, ctx, argc, argv, [this](GLenum unit) -> JSValueRef {
        // Units outside the kTextureUnitCount the state tracks are ignored, with no GL call and no
        // recorded error.
        if (unit < GL_TEXTURE0 || unit >= GL_TEXTURE0 + QZWebGLState::kTextureUnitCount)
            return nullptr;
        // Stored as a zero-based index, so GL_TEXTURE0 + 3 is kept as 3.
        state_.activeTexture = unit - GL_TEXTURE0;
        glActiveTexture(unit);
        return nullptr;
    });
}

JSValueRef QZBindingCanvasContextWebGL::_func_bindTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, ScriptValue>(
        *this, ctx, argc, argv, [this, ctx](GLenum target, JSValueRef wrapper) -> JSValueRef {
            // An empty pointer from textureFromJSValue is handled as an unbind in the else branch
            // below.
            std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, wrapper);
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
                // Any other target returns before either slot of the unit changes.
                return nullptr;
            }
            // The old wrapper is let go before the new one is stored, so each slot holds at most
            // one protected wrapper.
            jsSlot->release(ctx);
            if (texture) {
                // The texture binds itself here; its name is not passed to glBindTexture directly.
                texture->bindToTarget(target);
                *jsSlot = QZProtectedValue(ctx, wrapper);
                *slot = std::move(texture);
            } else {
                // Unbinding clears the texture slot, whose wrapper was already released, and binds
                // name 0 to the target.
                slot->reset();
                glBindTexture(target, 0);
            }
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_framebufferRenderbuffer(JSContextRef ctx, size_t argc,
                                                                      const JSValueRef argv[])
{
    return withArguments<GLenum, GLenum, GLenum, NameOf<QZBindingWebGLRenderbuffer>>(
        *this, ctx, argc, argv,
        [](GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint name) -> JSValueRef {
            // The kDepthStencilAttachment point is attached as both the depth and the stencil
            // attachment with the same renderbuffer. Every other attachment goes through
            // unchanged.
            if (attachment == kDepthStencilAttachment) {
                glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, renderbufferTarget, name);
                glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, renderbufferTarget, name);
            } else {
                glFramebufferRenderbuffer(target, attachment, renderbufferTarget, name);
            }
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_framebufferTexture2D(JSContextRef ctx, size_t argc,
                                                                   const JSValueRef argv[])
{
    return withArguments<GLenum, GLenum, GLenum, ScriptValue, GLint>(
        *this, ctx, argc, argv,
        [ctx](GLenum target, GLenum attachment, GLenum textureTarget, JSValueRef wrapper, GLint level) -> JSValueRef {
            // A texture is readied by ensureMutableKeepPixels and bound before its id is read. An
            // empty pointer attaches name 0, which detaches the point.
            std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, wrapper);
            GLuint name = 0;
            if (texture) {
                texture->ensureMutableKeepPixels(false, GL_TEXTURE_2D);
                texture->bindToTarget(GL_TEXTURE_2D);
                name = texture->textureId();
            }
            glFramebufferTexture2D(target, attachment, textureTarget, name, level);
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_renderbufferStorage(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    return withArguments<GLenum, GLenum, GLsizei, GLsizei>(
        *this, ctx, argc, argv, [](GLenum target, GLenum format, GLsizei width, GLsizei height) -> JSValueRef {
            // kDepthStencil is swapped for kDepth24Stencil8; every other format, valid or not,
            // reaches the GL unchanged.
            glRenderbufferStorage(target, format == kDepthStencil ? kDepth24Stencil8 : format, width, height);
            return nullptr;
        });
}

// What a draw's checks answered: a refusal is recorded for getError;
// otherwise the render target will need presenting, whatever framebuffer is
// bound.
bool QZBindingCanvasContextWebGL::admitDraw(GLenum refused)
{
    // A refused draw records its error and makes no GL call, and the target is not marked for
    // presenting.
    if (refused != GL_NO_ERROR) {
        state_.synthesizeError(refused);
        return false;
    }
    // Without a rendering context the draw is still admitted; only the mark is skipped.
    if (renderingContext_)
        renderingContext_->setNeedsPresenting(true);
    return true;
}

JSValueRef QZBindingCanvasContextWebGL::_func_clear(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLbitfield>(*this, ctx, argc, argv, [this](GLbitfield mask) -> JSValueRef {
        // Clearing is never refused, but it still marks the render target as needing presenting.
        if (admitDraw(GL_NO_ERROR))
            glClear(mask);
        return nullptr;
    });
}

JSValueRef QZBindingCanvasContextWebGL::_func_drawArrays(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, GLint, GLsizei>(
        *this, ctx, argc, argv, [this](GLenum mode, GLint first, GLsizei count) -> JSValueRef {
            // With no records the draw is skipped without recording an error. Otherwise
            // checkDrawArrays' answer goes through admitDraw, and only GL_NO_ERROR reaches
            // glDrawArrays.
            if (records_ &&
                admitDraw(QZWebGLDrawCheck::checkDrawArrays(*records_, maxVertexAttributes(), first, count)))
                glDrawArrays(mode, first, count);
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_drawElements(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLenum, GLsizei, GLenum, GLint>(
        *this, ctx, argc, argv, [this](GLenum mode, GLsizei count, GLenum type, GLint offset) -> JSValueRef {
            if (records_ &&
                admitDraw(QZWebGLDrawCheck::checkDrawElements(*records_, maxVertexAttributes(), count, type, offset)))
                glDrawElements(mode, count, type, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            return nullptr;
        });
}

JSValueRef QZBindingCanvasContextWebGL::_func_viewport(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return withArguments<GLint, GLint, GLint, GLint>(
        *this, ctx, argc, argv, [this](GLint x, GLint y, GLint width, GLint height) -> JSValueRef {
            // Each value is scaled by the backing-store ratio, which is 1 without a rendering
            // context. With ratio 2, viewport(0, 0, 300, 150) becomes glViewport(0, 0, 600, 300).
            const float ratio = renderingContext_ ? renderingContext_->backingStoreRatio() : 1.0f;
            const auto scaled = [ratio](GLint value) {
                // The value is multiplied as a float, widened to double and brought back to GLint
                // through QZCheckedInteger.
                return QZCheckedInteger<GLint>(static_cast<double>(static_cast<float>(value) * ratio));
            };
            glViewport(scaled(x), scaled(y), scaled(width), scaled(height));
            return nullptr;
        });
}
