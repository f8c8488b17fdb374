#include "canvas/webgl/QZWebGLPixelTransfer.h"

#include "canvas/QZGLState.h"
#include "canvas/texture/QZDrawable.h"
#include "canvas/texture/QZPixelStoreScope.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLObject.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLPixelLayout.h"
#include "canvas/webgl/QZWebGLRows.h"
#include "host/QZBindingBase.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/Log.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl31.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using QZWebGLArguments::toSigned;
using QZWebGLArguments::toUnsigned;
using QZWebGLRows::ScriptValue;
using QZWebGLRows::withArguments;

// The typed-array kinds that may carry pixels of a GL type.
bool kindPairsWithType(JSTypedArrayKind kind, GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return kind == kJSTypedArrayKindUint8Array;
    case GL_FLOAT:
        return kind == kJSTypedArrayKindFloat32Array;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return kind == kJSTypedArrayKindUint16Array;
    default:
        return false;
    }
}

bool pixelsPairWithType(JSContextRef ctx, JSValueRef pixels, GLenum type)
{
    return kindPairsWithType(JSObjectGetTypedArrayKind(ctx, pixels), type);
}

// Where an upload to a target lands: the unit's 2D texture or its cube map,
// and the target the texture is bound to for it.
struct UploadSlot {
    std::shared_ptr<QZTexture> texture;
    JSValueRef jsTexture = nullptr;
    GLenum bindTarget = GL_TEXTURE_2D;
};

std::optional<UploadSlot> uploadSlot(QZWebGLState& state, GLenum target)
{
    QZWebGLTextureUnit& unit = state.activeUnit();
    if (target == GL_TEXTURE_2D)
        return UploadSlot{unit.texture, unit.jsTexture.get(), GL_TEXTURE_2D};
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return UploadSlot{unit.cubeMap, unit.jsCubeMap.get(), GL_TEXTURE_CUBE_MAP};
    return std::nullopt;
}

void prepareForWrite(const std::shared_ptr<QZTexture>& texture, bool keepPixels, GLenum bindTarget)
{
    if (!texture)
        return;
    texture->ensureMutableKeepPixels(keepPixels, bindTarget);
    texture->bindToTarget(bindTarget);
}

// The bytes of a typed-array upload as GL will read them (rows padded to the
// unpack alignment), flipped or premultiplied on a copy as the flags ask.
// None when the array is too short or the layout is refused. Reads the
// array's memory, so the caller must have converted every argument before.
std::optional<std::vector<uint8_t>> typedUploadBytes(const QZWebGLState& state, JSContextRef ctx, JSValueRef pixels,
                                                     GLenum format, GLenum type, GLint width, GLint height)
{
    const GLint alignment = glInteger(GL_UNPACK_ALIGNMENT);
    size_t byteLength = 0;
    const auto* bytes = static_cast<const uint8_t*>(JSObjectGetTypedArrayBytes(ctx, pixels, &byteLength));
    if (!bytes && byteLength != 0)
        return std::nullopt;
    return QZWebGLPixelLayout::preparedCopy(
        std::span<const uint8_t>(bytes, byteLength), format, type, width, height, alignment,
        state.unpackFlipY ? QZWebGLPixelLayout::FlipY::Yes : QZWebGLPixelLayout::FlipY::No,
        state.premultiplyAlpha ? QZWebGLPixelLayout::Premultiply::Yes : QZWebGLPixelLayout::Premultiply::No);
}

// Zeroed memory of the size GL reads for a level, or none when the layout is
// refused or the level is larger than any texture can be.
std::optional<std::vector<uint8_t>> zeroUploadBytes(GLenum format, GLenum type, GLint width, GLint height)
{
    const int maxSize = QZTexture::maxTextureSize();
    if (width > maxSize || height > maxSize)
        return std::nullopt;
    const auto count = QZWebGLPixelLayout::requiredByteCount(format, type, width, height,
                                                             glInteger(GL_UNPACK_ALIGNMENT));
    if (!count || *count > kQZMaxTypedArrayBytes)
        return std::nullopt;
    return std::vector<uint8_t>(static_cast<size_t>(*count), 0);
}

// A source texture's level 0 as RGBA8 rows, flipped and unpremultiplied as
// the unpack flags ask; empty when the texture has no pixels.
std::vector<uint8_t> drawablePixels(const QZWebGLState& state, QZTexture& source, int& width, int& height)
{
    std::vector<uint8_t> pixels = source.pixels();
    width = source.width();
    height = source.height();
    const uint64_t expected = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * 4;
    if (pixels.empty() || expected == 0 || pixels.size() < expected)
        return {};
    if (state.unpackFlipY)
        QZPixelHelpers::flipPixelsY(pixels.data(), static_cast<size_t>(width) * 4, height);
    if (!state.premultiplyAlpha)
        QZPixelHelpers::unPremultiplyPixels(pixels.data(), pixels.data(), static_cast<size_t>(expected), GL_RGBA);
    return pixels;
}

QZDrawable* drawableFromValue(JSContextRef ctx, JSValueRef value)
{
    return dynamic_cast<QZDrawable*>(QZBindingBase::fromValue(ctx, value));
}

// After an upload the texture may have a new GL name (a shared storage taken
// over, or a storage of its own): the registry follows it.
void followTextureName(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, const UploadSlot& slot, GLuint oldName)
{
    if (!slot.texture)
        return;
    const GLuint newName = slot.texture->textureId();
    if (oldName != 0 && oldName != newName)
        gl.textures().remove(ctx, oldName);
    if (newName != 0 && newName != oldName) {
        slot.texture->bindToTarget(slot.bindTarget);
        if (slot.jsTexture && JSValueIsObject(ctx, slot.jsTexture))
            gl.textures().add(ctx, newName, const_cast<JSObjectRef>(slot.jsTexture));
    }
}

// Makes the context current, runs an upload into the slot of the target
// and lets the registry follow the texture's GL name; an upload that reports
// a refused source leaves the registry alone. A target outside TEXTURE_2D
// and the cube faces uploads nothing.
template <typename Upload>
void uploadIntoSlot(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, GLenum target, Upload&& upload)
{
    gl.makeCurrent();
    const auto slot = uploadSlot(gl.state(), target);
    if (!slot)
        return;
    const GLuint oldName = slot->texture ? slot->texture->textureId() : 0;
    if (upload(*slot))
        followTextureName(gl, ctx, *slot, oldName);
}

// The 9-argument texImage2D and texSubImage2D forms share this: a typed
// array, or null for zeroed pixels.
struct RectUpload {
    GLenum target;
    GLint level;
    GLint xOffset;
    GLint yOffset;
    GLint width;
    GLint height;
    GLint border;
    GLenum format;
    GLenum type;
    JSValueRef pixels;
};

bool isTextureImageTarget(GLenum target)
{
    return target == GL_TEXTURE_2D ||
           (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
}

// Whether a rectangle at (x, y) of that size lies inside the level of the
// texture bound to the target, computed in 64 bits: GL's own check adds in
// 32 bits, and an offset near 2^31 then sends the driver outside its
// buffers. Other targets are left to GL, which refuses them first.
bool fitsTextureLevel(GLenum target, GLint level, GLint x, GLint y, GLint width, GLint height)
{
    if (!isTextureImageTarget(target))
        return true;
    const int maxLevel = static_cast<int>(std::bit_width(static_cast<unsigned>(QZTexture::maxTextureSize()))) - 1;
    if (level < 0 || level > maxLevel || x < 0 || y < 0 || width < 0 || height < 0)
        return false;
    GLint levelWidth[16] = {};
    GLint levelHeight[16] = {};
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, levelWidth);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, levelHeight);
    return int64_t{x} + width <= levelWidth[0] && int64_t{y} + height <= levelHeight[0];
}

// Whether the far corner of a source rectangle stays in the 32-bit range
// (sources may reach beyond the framebuffer, but GL computes that corner in
// 32 bits); refused as browsers do.
bool endsInRange(GLint x, GLint y, GLint width, GLint height)
{
    constexpr int64_t kMax = std::numeric_limits<GLint>::max();
    return int64_t{x} + width <= kMax && int64_t{y} + height <= kMax;
}

void uploadRect(QZWebGLState& state, JSContextRef ctx, const UploadSlot& slot, const RectUpload& upload,
                bool subImage)
{
    if (upload.width < 0 || upload.height < 0) {
        state.synthesizeError(GL_INVALID_VALUE);
        return;
    }
    std::optional<std::vector<uint8_t>> bytes;
    if (upload.border == 0 && pixelsPairWithType(ctx, upload.pixels, upload.type))
        bytes = typedUploadBytes(state, ctx, upload.pixels, upload.format, upload.type, upload.width, upload.height);
    else if (JSValueIsNull(ctx, upload.pixels))
        bytes = zeroUploadBytes(upload.format, upload.type, upload.width, upload.height);
    if (!bytes)
        return;
    const bool keepPixels = subImage || upload.level != 0;
    prepareForWrite(slot.texture, keepPixels, slot.bindTarget);
    if (subImage && !fitsTextureLevel(upload.target, upload.level, upload.xOffset, upload.yOffset, upload.width,
                                      upload.height)) {
        state.synthesizeError(GL_INVALID_VALUE);
        return;
    }
    if (subImage)
        glTexSubImage2D(upload.target, upload.level, upload.xOffset, upload.yOffset, upload.width, upload.height,
                        upload.format, upload.type, bytes->data());
    else
        glTexImage2D(upload.target, upload.level, static_cast<GLint>(upload.format), upload.width, upload.height,
                     0, upload.format, upload.type, bytes->data());
}

// The drawable forms copy the source's pixels (or, for texImage2D under the
// usual flags, share its storage). False when the source is no drawable.
bool uploadDrawable(QZWebGLState& state, JSContextRef ctx, const UploadSlot& slot, GLenum target,
                    GLint level, GLint xOffset, GLint yOffset, bool subImage, bool formatsGiven, JSValueRef source)
{
    QZDrawable* drawable = drawableFromValue(ctx, source);
    if (!drawable)
        return false;
    std::shared_ptr<QZTexture> sourceTexture = drawable->texture();
    if (slot.texture && sourceTexture && formatsGiven) {
        const bool share = !subImage && !state.unpackFlipY && state.premultiplyAlpha && level == 0 &&
                           target == GL_TEXTURE_2D && !sourceTexture->isDynamic();
        if (share) {
            slot.texture->createWithTexture(*sourceTexture);
        } else {
            int width = 0;
            int height = 0;
            std::vector<uint8_t> pixels = drawablePixels(state, *sourceTexture, width, height);
            if (!pixels.empty()) {
                prepareForWrite(slot.texture, subImage || level != 0, slot.bindTarget);
                QZPixelStoreScope unpack(QZPixelStoreScope::Transfer::Upload);
                if (subImage && !fitsTextureLevel(target, level, xOffset, yOffset, width, height))
                    state.synthesizeError(GL_INVALID_VALUE);
                else if (subImage)
                    glTexSubImage2D(target, level, xOffset, yOffset, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                    pixels.data());
                else
                    glTexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 pixels.data());
            }
        }
    }
    if (sourceTexture)
        sourceTexture->maybeReleaseStorage();
    return true;
}

// The arguments the whole- and sub-image members begin with: the target and
// level, then the internal format (whole) or the x and y offset (sub).
struct ImageStart {
    GLenum target;
    GLint level;
    GLenum internalFormat;
    GLint xOffset;
    GLint yOffset;
};

template <bool SubImage>
ImageStart imageStart(JSContextRef ctx, const JSValueRef* argv)
{
    ImageStart start{toUnsigned(ctx, argv[0]), toSigned(ctx, argv[1]), 0, 0, 0};
    if constexpr (SubImage) {
        start.xOffset = toSigned(ctx, argv[2]);
        start.yOffset = toSigned(ctx, argv[3]);
    } else {
        start.internalFormat = toUnsigned(ctx, argv[2]);
    }
    return start;
}

// Outside the member template: a closure there holding a RectUpload would
// take the template's linkage with a type of this file's own.
void uploadRectIntoSlot(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, GLenum target, const RectUpload& upload,
                        bool subImage)
{
    uploadIntoSlot(gl, ctx, target, [&](const UploadSlot& slot) {
        uploadRect(gl.state(), ctx, slot, upload, subImage);
        return true;
    });
}

} // namespace

// texImage2D and texSubImage2D: the same two forms, the sub-image ones with
// an x and y offset where the whole-image ones have the internal format (and
// without the border).
template <QZWebGLPixelTransfer::Image Kind>
JSValueRef QZWebGLPixelTransfer::texImage(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, Args argv)
{
    constexpr bool subImage = Kind == Image::Sub;
    // The drawable form's argument count; the typed-array form has 9.
    constexpr size_t drawableForm = subImage ? 7 : 6;
    // Where width and height, or format and type and the source, begin.
    constexpr size_t rest = subImage ? 4 : 3;
    if (argc < drawableForm)
        return nullptr;
    const auto [target, level, internalFormat, xOffset, yOffset] = imageStart<subImage>(ctx, argv);
    if (argc == 9) {
        const GLint width = toSigned(ctx, argv[rest]);
        const GLint height = toSigned(ctx, argv[rest + 1]);
        const GLint border = subImage ? 0 : toSigned(ctx, argv[5]);
        const RectUpload upload{target, level, xOffset, yOffset, width, height,
                                border, toUnsigned(ctx, argv[6]), toUnsigned(ctx, argv[7]), argv[8]};
        uploadRectIntoSlot(gl, ctx, target, upload, subImage);
        return nullptr;
    }
    const bool drawableGiven = argc == drawableForm;
    const GLenum format = drawableGiven ? toUnsigned(ctx, argv[rest]) : 0;
    const GLenum type = drawableGiven ? toUnsigned(ctx, argv[rest + 1]) : 0;
    uploadIntoSlot(gl, ctx, target, [&](const UploadSlot& slot) {
        if (!drawableGiven)
            return true;
        const bool formatsGiven = (subImage || internalFormat != 0) && format != 0 && type != 0;
        if (uploadDrawable(gl.state(), ctx, slot, target, level, xOffset, yOffset, subImage, formatsGiven, argv[rest + 2]))
            return true;
        platform::Log::line(subImage ? "ERROR: texSubImage2D image is not an Image, ImageData or Canvas element"
                                     : "ERROR: texImage2D image is not an Image, ImageData or Canvas element");
        return false;
    });
    return nullptr;
}

template JSValueRef QZWebGLPixelTransfer::texImage<QZWebGLPixelTransfer::Image::Whole>(QZBindingCanvasContextWebGL&,
                                                                                      JSContextRef, size_t, Args);
template JSValueRef QZWebGLPixelTransfer::texImage<QZWebGLPixelTransfer::Image::Sub>(QZBindingCanvasContextWebGL&,
                                                                                    JSContextRef, size_t, Args);

// copyTexImage2D and copyTexSubImage2D: the sub-image form has the x and y
// offset where the whole-image form has the internal format (its border is
// not read: GL gets 0).
template <QZWebGLPixelTransfer::Image Kind>
JSValueRef QZWebGLPixelTransfer::copyTexImage(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                              Args argv)
{
    constexpr bool subImage = Kind == Image::Sub;
    constexpr size_t rest = subImage ? 4 : 3; // where x, y, width and height begin
    if (argc < rest + 4)
        return nullptr;
    const auto [target, level, internalFormat, xOffset, yOffset] = imageStart<subImage>(ctx, argv);
    const GLint x = toSigned(ctx, argv[rest]);
    const GLint y = toSigned(ctx, argv[rest + 1]);
    const GLint width = toSigned(ctx, argv[rest + 2]);
    const GLint height = toSigned(ctx, argv[rest + 3]);
    gl.makeCurrent();
    if (!endsInRange(x, y, width, height)) {
        gl.state().synthesizeError(GL_INVALID_VALUE);
        return nullptr;
    }
    QZWebGLTextureUnit& unit = gl.state().activeUnit();
    const bool flat = target == GL_TEXTURE_2D;
    prepareForWrite(flat ? unit.texture : unit.cubeMap, subImage || level != 0,
                    flat ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
    if (!subImage) {
        glCopyTexImage2D(target, level, internalFormat, x, y, width, height, 0);
        return nullptr;
    }
    if (!fitsTextureLevel(target, level, xOffset, yOffset, width, height)) {
        gl.state().synthesizeError(GL_INVALID_VALUE);
        return nullptr;
    }
    glCopyTexSubImage2D(target, level, xOffset, yOffset, x, y, width, height);
    return nullptr;
}

template JSValueRef QZWebGLPixelTransfer::copyTexImage<QZWebGLPixelTransfer::Image::Whole>(
    QZBindingCanvasContextWebGL&, JSContextRef, size_t, Args);
template JSValueRef QZWebGLPixelTransfer::copyTexImage<QZWebGLPixelTransfer::Image::Sub>(
    QZBindingCanvasContextWebGL&, JSContextRef, size_t, Args);

JSValueRef QZWebGLPixelTransfer::readPixels(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                            Args argv)
{
    return withArguments<GLint, GLint, GLint, GLint, GLenum, GLenum, ScriptValue>(
        gl, ctx, argc, argv,
        [&gl, ctx](GLint x, GLint y, GLint width, GLint height, GLenum format, GLenum type,
                   JSValueRef pixels) -> JSValueRef {
            if (!pixelsPairWithType(ctx, pixels, type))
                return nullptr;
            if (width < 0 || height < 0 || !endsInRange(x, y, width, height)) {
                gl.state().synthesizeError(GL_INVALID_VALUE);
                return nullptr;
            }
            const auto required =
                QZWebGLPixelLayout::requiredByteCount(format, type, width, height, glInteger(GL_PACK_ALIGNMENT));
            if (!required)
                return nullptr;
            size_t byteLength = 0;
            void* bytes = JSObjectGetTypedArrayBytes(ctx, pixels, &byteLength);
            if (!bytes || byteLength < *required)
                return nullptr;
            glReadPixels(x, y, width, height, format, type, bytes);
            return nullptr;
        });
}

JSValueRef QZWebGLPixelTransfer::pixelStorei(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                             Args argv)
{
    if (argc < 2)
        return nullptr;
    const GLenum name = toUnsigned(ctx, argv[0]);
    const GLint value = toSigned(ctx, argv[1]);
    switch (name) {
    case QZWebGLState::kUnpackFlipY:
        gl.state().unpackFlipY = (value & 0xFF) != 0;
        return nullptr;
    case QZWebGLState::kUnpackPremultiplyAlpha:
        gl.state().premultiplyAlpha = (value & 0xFF) != 0;
        return nullptr;
    case QZWebGLState::kUnpackColorspaceConversion:
        if (value != 0)
            platform::Log::line("Warning: UNPACK_COLORSPACE_CONVERSION_WEBGL is unsupported");
        return nullptr;
    default:
        break;
    }
    gl.makeCurrent();
    // Only the two alignments exist in WebGL 1. The ES 3 context under it
    // would also take row lengths and skips, which make GL walk memory the
    // array sizes above do not account for.
    if (name != GL_PACK_ALIGNMENT && name != GL_UNPACK_ALIGNMENT) {
        gl.state().synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    if (value != 1 && value != 2 && value != 4 && value != 8) {
        gl.state().synthesizeError(GL_INVALID_VALUE);
        return nullptr;
    }
    glPixelStorei(name, value);
    return nullptr;
}

// texParameterf and texParameteri: the float form truncates its value
// toward zero, negative values 0.
template <typename Value>
JSValueRef QZWebGLPixelTransfer::texParameter(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc,
                                              Args argv)
{
    return withArguments<GLenum, GLenum, Value>(
        gl, ctx, argc, argv, [&gl](GLenum target, GLenum name, Value value) -> JSValueRef {
            GLint parameter = 0;
            if constexpr (std::is_floating_point_v<Value>)
                parameter = static_cast<GLint>(QZCheckedInteger<GLuint>(value));
            else
                parameter = value;
            if (auto texture = gl.state().parameterTexture(target)) {
                texture->setParam(name, parameter);
                texture->bindToTarget(target);
            }
            return nullptr;
        });
}

template JSValueRef QZWebGLPixelTransfer::texParameter<GLfloat>(QZBindingCanvasContextWebGL&, JSContextRef, size_t,
                                                                Args);
template JSValueRef QZWebGLPixelTransfer::texParameter<GLint>(QZBindingCanvasContextWebGL&, JSContextRef, size_t,
                                                              Args);
