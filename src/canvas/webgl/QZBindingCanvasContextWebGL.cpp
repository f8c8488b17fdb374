#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingWebGLActiveInfo.h"
#include "canvas/webgl/QZBindingWebGLBuffer.h"
#include "canvas/webgl/QZBindingWebGLContextAttributes.h"
#include "canvas/webgl/QZBindingWebGLExtension.h"
#include "canvas/webgl/QZBindingWebGLFramebuffer.h"
#include "canvas/webgl/QZBindingWebGLProgram.h"
#include "canvas/webgl/QZBindingWebGLRenderbuffer.h"
#include "canvas/webgl/QZBindingWebGLShader.h"
#include "canvas/webgl/QZBindingWebGLTexture.h"
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/QZWebGLArguments.h"
#include "canvas/webgl/QZWebGLConstants.h"
#include "canvas/webgl/QZWebGLDrawCheck.h"
#include "canvas/webgl/QZWebGLObjectRecords.h"
#include "canvas/webgl/QZWebGLPixelTransfer.h"
#include "host/QZBindingRegistry.h"
#include "host/QZFinalizerScope.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"
#include "platform/gl/GLContext.h"
#include "platform/Log.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr GLenum kDepthStencilAttachment = 0x821A;
constexpr GLenum kDepthStencil = 0x84F9;
constexpr GLenum kDepth24Stencil8 = 0x88F0;

using QZWebGLArguments::queryInteger;
using QZWebGLArguments::toFloat;
using QZWebGLArguments::toSigned;
using QZWebGLArguments::toUnsigned;

GLboolean toFlag(JSContextRef ctx, JSValueRef value)
{
    return toSigned(ctx, value) != 0 ? GL_TRUE : GL_FALSE;
}

// Anything that is not a location object counts as location 0.
GLint uniformLocation(JSContextRef ctx, JSValueRef value)
{
    return static_cast<GLint>(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLUniformLocation>(ctx, value));
}

std::string textOf(const std::vector<char>& buffer)
{
    return std::string(buffer.data());
}

// An array argument of the uniform and attribute rows. Conversion (which may
// run script: getters, valueOf) copies plain arrays; the typed array of the
// row's own kind is read in place, its memory fetched only at data(), after
// everything else.
template <typename T, JSTypedArrayKind OwnKind>
class ArrayArgument {
public:
    // False when the value does not convert (the row then does nothing).
    bool convert(JSContextRef ctx, JSValueRef value, int n)
    {
        n_ = n;
        if (!value || !JSValueIsObject(ctx, value))
            return false;
        if (JSObjectGetTypedArrayKind(ctx, value) == OwnKind) {
            typed_ = value;
            size_t bytes = 0;
            JSObjectGetTypedArrayBytes(ctx, value, &bytes);
            const size_t count = bytes / sizeof(T);
            return count >= 1 && count % static_cast<size_t>(n) == 0;
        }
        JSObjectRef object = const_cast<JSObjectRef>(value);
        JSValueRef exception = nullptr;
        JSValueRef lengthValue = JSObjectGetProperty(ctx, object, QZJSString("length"), &exception);
        if (exception)
            return false;
        const int32_t length = QZCheckedInteger<int32_t>(scriptValueToNumberFast(ctx, lengthValue));
        // Any object can claim any length: refuse what no uniform needs.
        if (length < 1 || length % n != 0 || length > QZBindingCanvasContextWebGL::kMaxArrayLength)
            return false;
        copy_.resize(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i) {
            JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, static_cast<unsigned>(i), &exception);
            if (exception)
                return false;
            copy_[static_cast<size_t>(i)] = convertElement(ctx, element);
        }
        return true;
    }

    // The values and their count of n-element groups; none when a typed
    // array changed under the conversion of other arguments.
    const T* data(JSContextRef ctx, GLsizei* groups) const
    {
        *groups = 0;
        if (!typed_) {
            *groups = static_cast<GLsizei>(copy_.size() / static_cast<size_t>(n_));
            return copy_.data();
        }
        size_t bytes = 0;
        void* memory = JSObjectGetTypedArrayBytes(ctx, typed_, &bytes);
        const size_t count = bytes / sizeof(T);
        if (!memory || count < 1 || count % static_cast<size_t>(n_) != 0 || count / n_ > 0x7FFFFFFF)
            return nullptr;
        *groups = static_cast<GLsizei>(count / static_cast<size_t>(n_));
        return static_cast<const T*>(memory);
    }

private:
    static T convertElement(JSContextRef ctx, JSValueRef element)
    {
        if constexpr (std::is_same_v<T, GLfloat>)
            return toFloat(ctx, element);
        else
            return toSigned(ctx, element);
    }

    int n_ = 1;
    JSValueRef typed_ = nullptr; // on the stack of the call: a root
    std::vector<T> copy_;
};

using FloatArray = ArrayArgument<GLfloat, kJSTypedArrayKindFloat32Array>;
using IntArray = ArrayArgument<GLint, kJSTypedArrayKindInt32Array>;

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

// ---- Life ------------------------------------------------------------------

QZBindingCanvasContextWebGL::QZBindingCanvasContextWebGL() = default;

QZBindingCanvasContextWebGL::~QZBindingCanvasContextWebGL()
{
    try {
        tearDown();
    } catch (...) {
        platform::Log::line("Error: the WebGL context failed while it was being released.");
    }
}

void QZBindingCanvasContextWebGL::initWithCanvas(JSObjectRef canvas,
                                                 std::shared_ptr<QZCanvasContextWebGL> renderingContext)
{
    QZBindingBase::initWithContext(nullptr, 0, nullptr);
    jsCanvas_ = canvas;
    renderingContext_ = std::move(renderingContext);
    records_ = QZWebGLObjectRecords::shared();
    activeTexture_ = 0;
}

void QZBindingCanvasContextWebGL::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    // The canvas keeps this object alive, not the other way round: a weak
    // reference, so that `canvas` never yields a collected object.
    if (view && jsCanvas_)
        canvas_.watch(view->jsGlobalContext(), jsCanvas_);
    jsCanvas_ = nullptr;
}

void QZBindingCanvasContextWebGL::detachFromScriptObject()
{
    // Nobody can call this context's members any more. Wrappers, extension
    // objects and bound textures hold this binding; what it protected for
    // them is let go now, or the two would keep each other forever.
    JSContextRef context = scriptContext();
    for (auto& [name, object] : extensions_)
        unprotectScriptValue(context, object);
    extensions_.clear();
    for (QZWebGLTextureUnit& unit : textureUnits_) {
        unprotectScriptValue(context, unit.jsTexture);
        unprotectScriptValue(context, unit.jsCubeMap);
        unit.jsTexture = nullptr;
        unit.jsCubeMap = nullptr;
    }
    canvas_.clear(context);
    for (QZWebGLRegistry* registry :
         {&renderbuffers_, &framebuffers_, &buffers_, &textures_, &programs_, &shaders_, &vertexArrays_})
        registry->dropScriptObjects(context);
    QZBindingBase::detachFromScriptObject();
}

void QZBindingCanvasContextWebGL::tearDown()
{
    JSContextRef context = scriptContext();
    for (auto& [name, object] : extensions_)
        unprotectScriptValue(context, object);
    extensions_.clear();
    for (QZWebGLTextureUnit& unit : textureUnits_) {
        unprotectScriptValue(context, unit.jsTexture);
        unprotectScriptValue(context, unit.jsCubeMap);
        unit = {};
    }
    if (!renderingContext_)
        return;

    struct Pass {
        QZWebGLRegistry* registry;
        QZWebGLDeleteQueue::Kind kind;
    };
    const Pass passes[] = {
        {&buffers_, QZWebGLDeleteQueue::Kind::Buffer},
        {&programs_, QZWebGLDeleteQueue::Kind::Program},
        {&shaders_, QZWebGLDeleteQueue::Kind::Shader},
        {&framebuffers_, QZWebGLDeleteQueue::Kind::Framebuffer},
        {&renderbuffers_, QZWebGLDeleteQueue::Kind::Renderbuffer},
        {&vertexArrays_, QZWebGLDeleteQueue::Kind::VertexArray},
    };
    for (const Pass& pass : passes) {
        for (GLuint name : pass.registry->names()) {
            if (records_ && pass.kind == QZWebGLDeleteQueue::Kind::Buffer)
                records_->forgetBuffer(name);
            if (records_ && pass.kind == QZWebGLDeleteQueue::Kind::Program)
                records_->forgetProgram(name);
            QZWebGLDeleteQueue::add(renderingContext_, pass.kind, name);
        }
        pass.registry->clear(context);
    }
    textures_.clear(context);
    canvas_.clear(context);
    // The render target goes with the queue too: its own teardown is GL work.
    QZWebGLDeleteQueue::addTarget(std::move(renderingContext_));
    QZWebGLDeleteQueue::drain();
}

std::shared_ptr<QZBindingCanvasContextWebGL> QZBindingCanvasContextWebGL::self()
{
    return std::static_pointer_cast<QZBindingCanvasContextWebGL>(shared_from_this());
}

void QZBindingCanvasContextWebGL::makeCurrent()
{
    QZWebGLDeleteQueue::drain();
    if (!renderingContext_)
        return;
    if (QZJavaScriptView* view = renderingContext_->scriptView())
        view->setCurrentRenderingContext(renderingContext_);
}

void QZBindingCanvasContextWebGL::synthesizeError(GLenum error)
{
    if (syntheticError_ == GL_NO_ERROR)
        syntheticError_ = error;
}

void QZBindingCanvasContextWebGL::keepPendingGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        synthesizeError(error);
}

GLint QZBindingCanvasContextWebGL::maxVertexAttributes()
{
    if (maxVertexAttributes_ < 0)
        maxVertexAttributes_ = std::clamp(queryInteger(GL_MAX_VERTEX_ATTRIBS), 0, 256);
    return maxVertexAttributes_;
}

// ---- Registry operations -----------------------------------------------------

void QZBindingCanvasContextWebGL::deleteRegistered(QZWebGLRegistry& registry, QZWebGLDeleteQueue::Kind kind,
                                                   GLuint name)
{
    if (name == 0 || !registry.contains(name))
        return;
    registry.remove(scriptContext(), name);
    if (records_ && kind == QZWebGLDeleteQueue::Kind::Buffer)
        records_->forgetBuffer(name);
    if (records_ && kind == QZWebGLDeleteQueue::Kind::Program)
        records_->forgetProgram(name);
    // Inside a finalizer no GL call may run; the queue runs it with this
    // context current at the next safe point.
    if (QZFinalizerScope::isActive() || !renderingContext_ || !renderingContext_->scriptView()) {
        QZWebGLDeleteQueue::add(renderingContext_, kind, name);
        QZWebGLDeleteQueue::drain();
        return;
    }
    makeCurrent();
    QZWebGLDeleteQueue::deleteNow(kind, name);
}

void QZBindingCanvasContextWebGL::deleteBuffer(GLuint name)
{
    deleteRegistered(buffers_, QZWebGLDeleteQueue::Kind::Buffer, name);
}

void QZBindingCanvasContextWebGL::deleteProgram(GLuint name)
{
    deleteRegistered(programs_, QZWebGLDeleteQueue::Kind::Program, name);
}

void QZBindingCanvasContextWebGL::deleteShader(GLuint name)
{
    deleteRegistered(shaders_, QZWebGLDeleteQueue::Kind::Shader, name);
}

void QZBindingCanvasContextWebGL::deleteRenderbuffer(GLuint name)
{
    deleteRegistered(renderbuffers_, QZWebGLDeleteQueue::Kind::Renderbuffer, name);
}

void QZBindingCanvasContextWebGL::deleteFramebuffer(GLuint name)
{
    deleteRegistered(framebuffers_, QZWebGLDeleteQueue::Kind::Framebuffer, name);
}

void QZBindingCanvasContextWebGL::deleteVertexArray(GLuint name)
{
    deleteRegistered(vertexArrays_, QZWebGLDeleteQueue::Kind::VertexArray, name);
}

void QZBindingCanvasContextWebGL::deleteTexture(GLuint name)
{
    textures_.remove(scriptContext(), name);
}

void QZBindingCanvasContextWebGL::addVertexArray(JSContextRef ctx, GLuint name, JSObjectRef object)
{
    if (name != 0)
        vertexArrays_.add(scriptView ? ctx : nullptr, name, object);
}

void QZBindingCanvasContextWebGL::releaseTexture(std::shared_ptr<QZTexture> texture)
{
    if (!texture)
        return;
    // The last texture of a storage deletes its GL name.
    if (QZFinalizerScope::isActive())
        QZWebGLDeleteQueue::addTexture(renderingContext_, std::move(texture));
}

// ---- Members that are not GL calls ---------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_get_canvas(JSContextRef ctx)
{
    return canvas_.get(ctx);
}

JSValueRef QZBindingCanvasContextWebGL::_get_drawingBufferWidth(JSContextRef ctx)
{
    if (!renderingContext_)
        return nullptr;
    const float width = static_cast<float>(renderingContext_->width()) * renderingContext_->backingStoreRatio();
    return JSValueMakeNumber(ctx, width);
}

JSValueRef QZBindingCanvasContextWebGL::_get_drawingBufferHeight(JSContextRef ctx)
{
    if (!renderingContext_)
        return nullptr;
    const float height = static_cast<float>(renderingContext_->height()) * renderingContext_->backingStoreRatio();
    return JSValueMakeNumber(ctx, height);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getContextAttributes(JSContextRef ctx, size_t, const JSValueRef[])
{
    return createJSObjectWithContext(ctx, scriptView, std::make_shared<QZBindingWebGLContextAttributes>());
}

JSValueRef QZBindingCanvasContextWebGL::_func_isContextLost(JSContextRef ctx, size_t, const JSValueRef[])
{
    return JSValueMakeBoolean(ctx, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getSupportedExtensions(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string_view available = text ? text : "";
    std::vector<JSValueRef> names;
    for (const auto& row : QZBindingWebGLExtension::kTable) {
        if (available.find(row.glString) != std::string_view::npos)
            names.push_back(stringToScriptValue(ctx, std::string(row.name)));
    }
    return JSObjectMakeArray(ctx, names.size(), names.data(), nullptr);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getExtension(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // Converted first: a toString may run script that switches contexts.
    const std::optional<std::string> name = scriptValueToString(ctx, argv[0]);
    makeCurrent();
    if (!name)
        return nullptr;
    if (auto it = extensions_.find(*name); it != extensions_.end())
        return it->second;
    const auto& table = QZBindingWebGLExtension::kTable;
    auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.name == *name; });
    if (row == table.end())
        return nullptr;
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!text || std::string_view(text).find(row->glString) == std::string_view::npos)
        return nullptr;
    const QZBindingClassInfo* info = QZBindingRegistry::find("WebGLExtension" + *name);
    if (!info || !info->isSubclassOf(&QZBindingWebGLExtension::classInfo))
        return nullptr;
    JSObjectRef object = QZBindingWebGLExtension::createJSObject(ctx, scriptView, *info, self());
    if (!object)
        return nullptr;
    JSValueProtect(ctx, object);
    extensions_[*name] = object;
    return object;
}

// ---- Direct rows ---------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_blendColor(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLfloat red = toFloat(ctx, argv[0]);
    const GLfloat green = toFloat(ctx, argv[1]);
    const GLfloat blue = toFloat(ctx, argv[2]);
    const GLfloat alpha = toFloat(ctx, argv[3]);
    makeCurrent();
    glBlendColor(red, green, blue, alpha);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_blendEquation(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum mode = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glBlendEquation(mode);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_blendEquationSeparate(JSContextRef ctx, size_t argc,
                                                                    const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum rgb = toUnsigned(ctx, argv[0]);
    const GLenum alpha = toUnsigned(ctx, argv[1]);
    makeCurrent();
    glBlendEquationSeparate(rgb, alpha);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_blendFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum source = toUnsigned(ctx, argv[0]);
    const GLenum destination = toUnsigned(ctx, argv[1]);
    makeCurrent();
    glBlendFunc(source, destination);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_blendFuncSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum sourceRGB = toUnsigned(ctx, argv[0]);
    const GLenum destinationRGB = toUnsigned(ctx, argv[1]);
    const GLenum sourceAlpha = toUnsigned(ctx, argv[2]);
    const GLenum destinationAlpha = toUnsigned(ctx, argv[3]);
    makeCurrent();
    glBlendFuncSeparate(sourceRGB, destinationRGB, sourceAlpha, destinationAlpha);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_clearColor(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLfloat red = toFloat(ctx, argv[0]);
    const GLfloat green = toFloat(ctx, argv[1]);
    const GLfloat blue = toFloat(ctx, argv[2]);
    const GLfloat alpha = toFloat(ctx, argv[3]);
    makeCurrent();
    glClearColor(red, green, blue, alpha);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_clearDepth(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLfloat depth = toFloat(ctx, argv[0]);
    makeCurrent();
    glClearDepthf(depth);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_clearStencil(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLint stencil = toSigned(ctx, argv[0]);
    makeCurrent();
    glClearStencil(stencil);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_colorMask(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLboolean red = toFlag(ctx, argv[0]);
    const GLboolean green = toFlag(ctx, argv[1]);
    const GLboolean blue = toFlag(ctx, argv[2]);
    const GLboolean alpha = toFlag(ctx, argv[3]);
    makeCurrent();
    glColorMask(red, green, blue, alpha);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_cullFace(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum mode = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glCullFace(mode);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_depthFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum function = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glDepthFunc(function);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_depthMask(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLboolean flag = toFlag(ctx, argv[0]);
    makeCurrent();
    glDepthMask(flag);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_depthRange(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLfloat nearValue = toFloat(ctx, argv[0]);
    const GLfloat farValue = toFloat(ctx, argv[1]);
    makeCurrent();
    glDepthRangef(nearValue, farValue);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_disable(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum capability = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glDisable(capability);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_enable(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum capability = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glEnable(capability);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_disableVertexAttribArray(JSContextRef ctx, size_t argc,
                                                                       const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glDisableVertexAttribArray(index);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_enableVertexAttribArray(JSContextRef ctx, size_t argc,
                                                                      const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glEnableVertexAttribArray(index);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_frontFace(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum mode = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glFrontFace(mode);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_generateMipmap(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glGenerateMipmap(target);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_hint(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLenum mode = toUnsigned(ctx, argv[1]);
    makeCurrent();
    glHint(target, mode);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_lineWidth(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLfloat width = toFloat(ctx, argv[0]);
    makeCurrent();
    glLineWidth(width);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_polygonOffset(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLfloat factor = toFloat(ctx, argv[0]);
    const GLfloat units = toFloat(ctx, argv[1]);
    makeCurrent();
    glPolygonOffset(factor, units);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_sampleCoverage(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLfloat value = toFloat(ctx, argv[0]);
    const GLboolean invert = toFlag(ctx, argv[1]);
    makeCurrent();
    glSampleCoverage(value, invert);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_scissor(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLint x = toSigned(ctx, argv[0]);
    const GLint y = toSigned(ctx, argv[1]);
    const GLsizei width = toSigned(ctx, argv[2]);
    const GLsizei height = toSigned(ctx, argv[3]);
    makeCurrent();
    glScissor(x, y, width, height);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLenum function = toUnsigned(ctx, argv[0]);
    const GLint reference = toSigned(ctx, argv[1]);
    const GLuint mask = toUnsigned(ctx, argv[2]);
    makeCurrent();
    glStencilFunc(function, reference, mask);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilFuncSeparate(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum face = toUnsigned(ctx, argv[0]);
    const GLenum function = toUnsigned(ctx, argv[1]);
    const GLint reference = toSigned(ctx, argv[2]);
    const GLuint mask = toUnsigned(ctx, argv[3]);
    makeCurrent();
    glStencilFuncSeparate(face, function, reference, mask);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilMask(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLuint mask = toUnsigned(ctx, argv[0]);
    makeCurrent();
    glStencilMask(mask);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilMaskSeparate(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum face = toUnsigned(ctx, argv[0]);
    const GLuint mask = toUnsigned(ctx, argv[1]);
    makeCurrent();
    glStencilMaskSeparate(face, mask);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilOp(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLenum fail = toUnsigned(ctx, argv[0]);
    const GLenum depthFail = toUnsigned(ctx, argv[1]);
    const GLenum pass = toUnsigned(ctx, argv[2]);
    makeCurrent();
    glStencilOp(fail, depthFail, pass);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_stencilOpSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 4)
        return nullptr;
    const GLenum face = toUnsigned(ctx, argv[0]);
    const GLenum fail = toUnsigned(ctx, argv[1]);
    const GLenum depthFail = toUnsigned(ctx, argv[2]);
    const GLenum pass = toUnsigned(ctx, argv[3]);
    makeCurrent();
    glStencilOpSeparate(face, fail, depthFail, pass);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_flush(JSContextRef, size_t, const JSValueRef[])
{
    makeCurrent();
    glFlush();
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_finish(JSContextRef, size_t, const JSValueRef[])
{
    makeCurrent();
    glFinish();
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib1f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribScalars(ctx, argc, argv, 1);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib2f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribScalars(ctx, argc, argv, 2);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib3f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribScalars(ctx, argc, argv, 3);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib4f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribScalars(ctx, argc, argv, 4);
}

// The scalar rows differ only in count; index and values are converted
// before the context is made current.
JSValueRef QZBindingCanvasContextWebGL::vertexAttribScalars(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                            int n)
{
    if (argc < static_cast<size_t>(n) + 1)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    GLfloat f[4] = {};
    for (int k = 0; k < n; ++k)
        f[k] = toFloat(ctx, argv[k + 1]);
    makeCurrent();
    switch (n) {
    case 1: glVertexAttrib1f(index, f[0]); break;
    case 2: glVertexAttrib2f(index, f[0], f[1]); break;
    case 3: glVertexAttrib3f(index, f[0], f[1], f[2]); break;
    case 4: glVertexAttrib4f(index, f[0], f[1], f[2], f[3]); break;
    default: break;
    }
    return nullptr;
}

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
        synthesizeError(GL_INVALID_VALUE);
        return nullptr;
    }
    if (queryInteger(GL_ARRAY_BUFFER_BINDING) == 0) {
        synthesizeError(GL_INVALID_OPERATION);
        return nullptr;
    }
    glVertexAttribPointer(index, size, type, normalized, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_checkFramebufferStatus(JSContextRef ctx, size_t argc,
                                                                     const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    return JSValueMakeNumber(ctx, glCheckFramebufferStatus(target));
}

JSValueRef QZBindingCanvasContextWebGL::_func_getError(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    GLenum error = syntheticError_;
    syntheticError_ = GL_NO_ERROR;
    if (error == GL_NO_ERROR)
        error = glGetError();
    return JSValueMakeNumber(ctx, error);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getBufferParameter(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLenum name = toUnsigned(ctx, argv[1]);
    makeCurrent();
    GLint values[16] = {};
    glGetBufferParameteriv(target, name, values);
    return JSValueMakeNumber(ctx, values[0]);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getRenderbufferParameter(JSContextRef ctx, size_t argc,
                                                                       const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    const GLenum name = toUnsigned(ctx, argv[1]);
    makeCurrent();
    GLint values[16] = {};
    glGetRenderbufferParameteriv(target, name, values);
    return JSValueMakeNumber(ctx, values[0]);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getVertexAttribOffset(JSContextRef ctx, size_t argc,
                                                                    const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    const GLenum name = toUnsigned(ctx, argv[1]);
    makeCurrent();
    void* pointers[4] = {};
    glGetVertexAttribPointerv(index, name, pointers);
    return JSValueMakeNumber(ctx, static_cast<double>(reinterpret_cast<uintptr_t>(pointers[0])));
}

JSValueRef QZBindingCanvasContextWebGL::_func_isEnabled(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum capability = toUnsigned(ctx, argv[0]);
    makeCurrent();
    return JSValueMakeBoolean(ctx, glIsEnabled(capability) == GL_TRUE);
}

// ---- Uniform and attribute value rows ------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_uniform1f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 1, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform2f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 2, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform3f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 3, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform4f(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 4, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform1i(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 1, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform2i(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 2, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform3i(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 3, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform4i(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformScalars(ctx, argc, argv, 4, true);
}

// The scalar rows differ only in count and type. Every value is converted
// (which may run script) before the context is made current, as in the
// other rows.
JSValueRef QZBindingCanvasContextWebGL::uniformScalars(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n,
                                                       bool integers)
{
    if (argc < static_cast<size_t>(n) + 1)
        return nullptr;
    GLfloat f[4] = {};
    GLint i[4] = {};
    for (int k = 0; k < n; ++k) {
        if (integers)
            i[k] = toSigned(ctx, argv[k + 1]);
        else
            f[k] = toFloat(ctx, argv[k + 1]);
    }
    makeCurrent();
    const GLint location = uniformLocation(ctx, argv[0]);
    switch (integers ? n + 4 : n) {
    case 1: glUniform1f(location, f[0]); break;
    case 2: glUniform2f(location, f[0], f[1]); break;
    case 3: glUniform3f(location, f[0], f[1], f[2]); break;
    case 4: glUniform4f(location, f[0], f[1], f[2], f[3]); break;
    case 5: glUniform1i(location, i[0]); break;
    case 6: glUniform2i(location, i[0], i[1]); break;
    case 7: glUniform3i(location, i[0], i[1], i[2]); break;
    case 8: glUniform4i(location, i[0], i[1], i[2], i[3]); break;
    default: break;
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::uniformVector(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n,
                                                      bool integers)
{
    if (argc < 2)
        return nullptr;
    FloatArray floats;
    IntArray ints;
    if (integers ? !ints.convert(ctx, argv[1], n) : !floats.convert(ctx, argv[1], n))
        return nullptr;
    makeCurrent();
    const GLint location = uniformLocation(ctx, argv[0]);
    GLsizei count = 0;
    if (integers) {
        const GLint* values = ints.data(ctx, &count);
        if (!values)
            return nullptr;
        switch (n) {
        case 1:
            glUniform1iv(location, count, values);
            break;
        case 2:
            glUniform2iv(location, count, values);
            break;
        case 3:
            glUniform3iv(location, count, values);
            break;
        default:
            glUniform4iv(location, count, values);
            break;
        }
        return nullptr;
    }
    const GLfloat* values = floats.data(ctx, &count);
    if (!values)
        return nullptr;
    switch (n) {
    case 1:
        glUniform1fv(location, count, values);
        break;
    case 2:
        glUniform2fv(location, count, values);
        break;
    case 3:
        glUniform3fv(location, count, values);
        break;
    default:
        glUniform4fv(location, count, values);
        break;
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform1fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 1, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 2, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 3, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 4, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform1iv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 1, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform2iv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 2, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform3iv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 3, true);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniform4iv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformVector(ctx, argc, argv, 4, true);
}

JSValueRef QZBindingCanvasContextWebGL::uniformMatrix(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n)
{
    if (argc < 3)
        return nullptr;
    const GLboolean transpose = toFlag(ctx, argv[1]);
    FloatArray floats;
    if (!floats.convert(ctx, argv[2], n))
        return nullptr;
    makeCurrent();
    const GLint location = uniformLocation(ctx, argv[0]);
    GLsizei count = 0;
    const GLfloat* values = floats.data(ctx, &count);
    if (!values)
        return nullptr;
    switch (n) {
    case 4:
        glUniformMatrix2fv(location, count, transpose, values);
        break;
    case 9:
        glUniformMatrix3fv(location, count, transpose, values);
        break;
    default:
        glUniformMatrix4fv(location, count, transpose, values);
        break;
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniformMatrix2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformMatrix(ctx, argc, argv, 4);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniformMatrix3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformMatrix(ctx, argc, argv, 9);
}

JSValueRef QZBindingCanvasContextWebGL::_func_uniformMatrix4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return uniformMatrix(ctx, argc, argv, 16);
}

JSValueRef QZBindingCanvasContextWebGL::vertexAttribVector(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                           int n)
{
    if (argc < 2)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[0]);
    FloatArray floats;
    if (!floats.convert(ctx, argv[1], n))
        return nullptr;
    makeCurrent();
    GLsizei count = 0;
    const GLfloat* values = floats.data(ctx, &count);
    if (!values)
        return nullptr;
    switch (n) {
    case 1:
        glVertexAttrib1fv(index, values);
        break;
    case 2:
        glVertexAttrib2fv(index, values);
        break;
    case 3:
        glVertexAttrib3fv(index, values);
        break;
    default:
        glVertexAttrib4fv(index, values);
        break;
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib1fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribVector(ctx, argc, argv, 1);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribVector(ctx, argc, argv, 2);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribVector(ctx, argc, argv, 3);
}

JSValueRef QZBindingCanvasContextWebGL::_func_vertexAttrib4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return vertexAttribVector(ctx, argc, argv, 4);
}

// ---- Shader and program rows ---------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_attachShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    makeCurrent();
    glAttachShader(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]),
                   QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[1]));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_detachShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    makeCurrent();
    glDetachShader(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]),
                   QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[1]));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bindAttribLocation(JSContextRef ctx, size_t argc,
                                                                 const JSValueRef argv[])
{
    if (argc < 3)
        return nullptr;
    const GLuint index = toUnsigned(ctx, argv[1]);
    const std::optional<std::string> name = scriptValueToString(ctx, argv[2]);
    if (!name)
        return nullptr;
    makeCurrent();
    glBindAttribLocation(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]), index,
                         name->c_str());
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_compileShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    glCompileShader(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLShader>(ctx, argv[0]));
    return nullptr;
}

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

JSValueRef QZBindingCanvasContextWebGL::_func_useProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    glUseProgram(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]));
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_validateProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    glValidateProgram(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]));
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

JSValueRef QZBindingCanvasContextWebGL::_func_getAttribLocation(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const std::optional<std::string> name = scriptValueToString(ctx, argv[1]);
    if (!name)
        return nullptr;
    makeCurrent();
    const GLint location =
        glGetAttribLocation(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]), name->c_str());
    return JSValueMakeNumber(ctx, location);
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

JSValueRef QZBindingCanvasContextWebGL::_func_getProgramParameter(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum name = toUnsigned(ctx, argv[1]);
    makeCurrent();
    GLint values[16] = {};
    glGetProgramiv(QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLProgram>(ctx, argv[0]), name, values);
    return JSValueMakeNumber(ctx, values[0]);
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

// ---- Object rows -----------------------------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_createBuffer(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    GLuint name = 0;
    glGenBuffers(1, &name);
    JSObjectRef object = QZBindingWebGLObject::createJSObject<QZBindingWebGLBuffer>(ctx, scriptView, self(), name);
    if (name != 0)
        buffers_.add(ctx, name, object);
    return object;
}

JSValueRef QZBindingCanvasContextWebGL::_func_createFramebuffer(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    JSObjectRef object =
        QZBindingWebGLObject::createJSObject<QZBindingWebGLFramebuffer>(ctx, scriptView, self(), name);
    if (name != 0)
        framebuffers_.add(ctx, name, object);
    return object;
}

JSValueRef QZBindingCanvasContextWebGL::_func_createRenderbuffer(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    JSObjectRef object =
        QZBindingWebGLObject::createJSObject<QZBindingWebGLRenderbuffer>(ctx, scriptView, self(), name);
    if (name != 0)
        renderbuffers_.add(ctx, name, object);
    return object;
}

JSValueRef QZBindingCanvasContextWebGL::_func_createProgram(JSContextRef ctx, size_t, const JSValueRef[])
{
    makeCurrent();
    const GLuint name = glCreateProgram();
    JSObjectRef object = QZBindingWebGLObject::createJSObject<QZBindingWebGLProgram>(ctx, scriptView, self(), name);
    if (name != 0)
        programs_.add(ctx, name, object);
    return object;
}

JSValueRef QZBindingCanvasContextWebGL::_func_createShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLenum type = toUnsigned(ctx, argv[0]);
    makeCurrent();
    // The ES 3 context would also make compute and other shader kinds.
    if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER) {
        synthesizeError(GL_INVALID_ENUM);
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

namespace {

// The is* queries: the wrapper's GL name (0 for anything that is not a
// wrapper of the kind) asked of GL.
template <typename K>
JSValueRef askGLAboutWrapper(QZBindingCanvasContextWebGL& gl, JSContextRef ctx, size_t argc, const JSValueRef argv[],
                             GLboolean (*isName)(GLuint))
{
    if (argc < 1)
        return nullptr;
    gl.makeCurrent();
    return JSValueMakeBoolean(ctx, isName(QZBindingWebGLObject::indexFromJSValue<K>(ctx, argv[0])));
}

} // namespace

JSValueRef QZBindingCanvasContextWebGL::_func_isBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return askGLAboutWrapper<QZBindingWebGLBuffer>(*this, ctx, argc, argv, glIsBuffer);
}

JSValueRef QZBindingCanvasContextWebGL::_func_isFramebuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return askGLAboutWrapper<QZBindingWebGLFramebuffer>(*this, ctx, argc, argv, glIsFramebuffer);
}

JSValueRef QZBindingCanvasContextWebGL::_func_isProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return askGLAboutWrapper<QZBindingWebGLProgram>(*this, ctx, argc, argv, glIsProgram);
}

JSValueRef QZBindingCanvasContextWebGL::_func_isRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return askGLAboutWrapper<QZBindingWebGLRenderbuffer>(*this, ctx, argc, argv, glIsRenderbuffer);
}

JSValueRef QZBindingCanvasContextWebGL::_func_isShader(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return askGLAboutWrapper<QZBindingWebGLShader>(*this, ctx, argc, argv, glIsShader);
}

JSValueRef QZBindingCanvasContextWebGL::_func_isTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    makeCurrent();
    std::shared_ptr<QZTexture> texture = QZBindingWebGLTexture::textureFromJSValue(ctx, argv[0]);
    const GLuint name = texture ? texture->textureId() : 0;
    return JSValueMakeBoolean(ctx, glIsTexture(name));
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
        synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    // A buffer holds vertices or indices, never both: the index copy that
    // keeps drawElements in bounds exists only for index buffers.
    if (records_ && !records_->bindBuffer(name, target)) {
        synthesizeError(GL_INVALID_OPERATION);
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
        synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    const GLuint name = static_cast<GLuint>(queryInteger(bindingOf(target)));
    keepPendingGLError();
    if (isSize) {
        if (size < 0) {
            glBufferData(target, size, nullptr, usage);
            return nullptr;
        }
        if (static_cast<size_t>(size) > kQZMaxTypedArrayBytes) {
            synthesizeError(GL_OUT_OF_MEMORY);
            return nullptr;
        }
        // Zeros rather than undefined contents: an index buffer must hold
        // exactly what its copy says.
        std::vector<uint8_t> zeros(static_cast<size_t>(size), 0);
        glBufferData(target, size, zeros.data(), usage);
        if (glGetError() != GL_NO_ERROR) {
            synthesizeError(GL_OUT_OF_MEMORY);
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
        synthesizeError(error);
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
        synthesizeError(GL_INVALID_ENUM);
        return nullptr;
    }
    const GLuint name = static_cast<GLuint>(queryInteger(bindingOf(target)));
    keepPendingGLError();
    size_t bytes = 0;
    const void* data = JSObjectGetTypedArrayBytes(ctx, argv[2], &bytes);
    glBufferSubData(target, offset, static_cast<GLsizeiptr>(bytes), data);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        synthesizeError(error);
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
    if (unit < GL_TEXTURE0 || unit >= GL_TEXTURE0 + kTextureUnitCount)
        return nullptr;
    activeTexture_ = unit - GL_TEXTURE0;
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
    QZWebGLTextureUnit& unit = textureUnits_[activeTexture_];
    std::shared_ptr<QZTexture>* slot = nullptr;
    JSValueRef* jsSlot = nullptr;
    if (target == GL_TEXTURE_CUBE_MAP) {
        slot = &unit.cubeMap;
        jsSlot = &unit.jsCubeMap;
    } else if (target == GL_TEXTURE_2D) {
        slot = &unit.texture;
        jsSlot = &unit.jsTexture;
    } else {
        return nullptr;
    }
    unprotectScriptValue(ctx, *jsSlot);
    *jsSlot = nullptr;
    if (texture) {
        texture->bindToTarget(target);
        JSValueProtect(ctx, argv[1]);
        *jsSlot = argv[1];
        *slot = std::move(texture);
    } else {
        slot->reset();
        glBindTexture(target, 0);
    }
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bindFramebuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    const GLuint name = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLFramebuffer>(ctx, argv[1]);
    if (!renderingContext_)
        return nullptr;
    if (name != 0)
        glBindFramebuffer(target, name);
    else
        renderingContext_->bindFramebuffer();
    renderingContext_->setBoundFramebuffer(name);
    return nullptr;
}

JSValueRef QZBindingCanvasContextWebGL::_func_bindRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    const GLenum target = toUnsigned(ctx, argv[0]);
    makeCurrent();
    const GLuint name = QZBindingWebGLObject::indexFromJSValue<QZBindingWebGLRenderbuffer>(ctx, argv[1]);
    if (!renderingContext_)
        return nullptr;
    if (name != 0)
        glBindRenderbuffer(target, name);
    else
        renderingContext_->bindRenderbuffer();
    renderingContext_->setBoundRenderbuffer(name);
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

JSValueRef QZBindingCanvasContextWebGL::_func_clear(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    const GLbitfield mask = toUnsigned(ctx, argv[0]);
    makeCurrent();
    if (renderingContext_)
        renderingContext_->setNeedsPresenting(true);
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
    if (!records_)
        return nullptr;
    const GLenum refused = QZWebGLDrawCheck::checkDrawArrays(*records_, maxVertexAttributes(), first, count);
    if (refused != GL_NO_ERROR) {
        synthesizeError(refused);
        return nullptr;
    }
    if (renderingContext_)
        renderingContext_->setNeedsPresenting(true);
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
    if (!records_)
        return nullptr;
    const GLenum refused = QZWebGLDrawCheck::checkDrawElements(*records_, maxVertexAttributes(), count, type, offset);
    if (refused != GL_NO_ERROR) {
        synthesizeError(refused);
        return nullptr;
    }
    if (renderingContext_)
        renderingContext_->setNeedsPresenting(true);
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

// ---- Member table ------------------------------------------------------------------

// ---- Pixel transfer and queries ----------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_func_texImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::texImage2D(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_texSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::texSubImage2D(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_copyTexImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::copyTexImage2D(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_copyTexSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::copyTexSubImage2D(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_readPixels(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::readPixels(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_pixelStorei(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::pixelStorei(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_texParameterf(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::texParameterf(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_texParameteri(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::texParameteri(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getTexParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getTexParameter(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getParameter(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getUniform(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getUniform(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getVertexAttrib(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getVertexAttrib(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getFramebufferAttachmentParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getFramebufferAttachmentParameter(*this, ctx, argc, argv);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getShaderPrecisionFormat(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return QZWebGLPixelTransfer::getShaderPrecisionFormat(*this, ctx, argc, argv);
}

namespace {

using B = QZBindingCanvasContextWebGL;

// The members that are not pixel transfers or typed queries; those join this
// table as they are built.
constexpr auto kOwnMembers = std::to_array<QZBindingMember>({
    QZReadOnlyProperty<&B::_get_canvas>("canvas"),
    QZReadOnlyProperty<&B::_get_drawingBufferWidth>("drawingBufferWidth"),
    QZReadOnlyProperty<&B::_get_drawingBufferHeight>("drawingBufferHeight"),
    QZFunction<&B::_func_getContextAttributes>("getContextAttributes"),
    QZFunction<&B::_func_isContextLost>("isContextLost"),
    QZFunction<&B::_func_getSupportedExtensions>("getSupportedExtensions"),
    QZFunction<&B::_func_getExtension>("getExtension"),

    QZFunction<&B::_func_blendColor>("blendColor"),
    QZFunction<&B::_func_blendEquation>("blendEquation"),
    QZFunction<&B::_func_blendEquationSeparate>("blendEquationSeparate"),
    QZFunction<&B::_func_blendFunc>("blendFunc"),
    QZFunction<&B::_func_blendFuncSeparate>("blendFuncSeparate"),
    QZFunction<&B::_func_clearColor>("clearColor"),
    QZFunction<&B::_func_clearDepth>("clearDepth"),
    QZFunction<&B::_func_clearStencil>("clearStencil"),
    QZFunction<&B::_func_colorMask>("colorMask"),
    QZFunction<&B::_func_cullFace>("cullFace"),
    QZFunction<&B::_func_depthFunc>("depthFunc"),
    QZFunction<&B::_func_depthMask>("depthMask"),
    QZFunction<&B::_func_depthRange>("depthRange"),
    QZFunction<&B::_func_disable>("disable"),
    QZFunction<&B::_func_enable>("enable"),
    QZFunction<&B::_func_disableVertexAttribArray>("disableVertexAttribArray"),
    QZFunction<&B::_func_enableVertexAttribArray>("enableVertexAttribArray"),
    QZFunction<&B::_func_frontFace>("frontFace"),
    QZFunction<&B::_func_generateMipmap>("generateMipmap"),
    QZFunction<&B::_func_hint>("hint"),
    QZFunction<&B::_func_lineWidth>("lineWidth"),
    QZFunction<&B::_func_polygonOffset>("polygonOffset"),
    QZFunction<&B::_func_sampleCoverage>("sampleCoverage"),
    QZFunction<&B::_func_scissor>("scissor"),
    QZFunction<&B::_func_stencilFunc>("stencilFunc"),
    QZFunction<&B::_func_stencilFuncSeparate>("stencilFuncSeparate"),
    QZFunction<&B::_func_stencilMask>("stencilMask"),
    QZFunction<&B::_func_stencilMaskSeparate>("stencilMaskSeparate"),
    QZFunction<&B::_func_stencilOp>("stencilOp"),
    QZFunction<&B::_func_stencilOpSeparate>("stencilOpSeparate"),
    QZFunction<&B::_func_flush>("flush"),
    QZFunction<&B::_func_finish>("finish"),
    QZFunction<&B::_func_vertexAttrib1f>("vertexAttrib1f"),
    QZFunction<&B::_func_vertexAttrib2f>("vertexAttrib2f"),
    QZFunction<&B::_func_vertexAttrib3f>("vertexAttrib3f"),
    QZFunction<&B::_func_vertexAttrib4f>("vertexAttrib4f"),
    QZFunction<&B::_func_vertexAttribPointer>("vertexAttribPointer"),
    QZFunction<&B::_func_checkFramebufferStatus>("checkFramebufferStatus"),
    QZFunction<&B::_func_getError>("getError"),
    QZFunction<&B::_func_getBufferParameter>("getBufferParameter"),
    QZFunction<&B::_func_getRenderbufferParameter>("getRenderbufferParameter"),
    QZFunction<&B::_func_getVertexAttribOffset>("getVertexAttribOffset"),
    QZFunction<&B::_func_isEnabled>("isEnabled"),

    QZFunction<&B::_func_uniform1f>("uniform1f"),
    QZFunction<&B::_func_uniform2f>("uniform2f"),
    QZFunction<&B::_func_uniform3f>("uniform3f"),
    QZFunction<&B::_func_uniform4f>("uniform4f"),
    QZFunction<&B::_func_uniform1i>("uniform1i"),
    QZFunction<&B::_func_uniform2i>("uniform2i"),
    QZFunction<&B::_func_uniform3i>("uniform3i"),
    QZFunction<&B::_func_uniform4i>("uniform4i"),
    QZFunction<&B::_func_uniform1fv>("uniform1fv"),
    QZFunction<&B::_func_uniform2fv>("uniform2fv"),
    QZFunction<&B::_func_uniform3fv>("uniform3fv"),
    QZFunction<&B::_func_uniform4fv>("uniform4fv"),
    QZFunction<&B::_func_uniform1iv>("uniform1iv"),
    QZFunction<&B::_func_uniform2iv>("uniform2iv"),
    QZFunction<&B::_func_uniform3iv>("uniform3iv"),
    QZFunction<&B::_func_uniform4iv>("uniform4iv"),
    QZFunction<&B::_func_uniformMatrix2fv>("uniformMatrix2fv"),
    QZFunction<&B::_func_uniformMatrix3fv>("uniformMatrix3fv"),
    QZFunction<&B::_func_uniformMatrix4fv>("uniformMatrix4fv"),
    QZFunction<&B::_func_vertexAttrib1fv>("vertexAttrib1fv"),
    QZFunction<&B::_func_vertexAttrib2fv>("vertexAttrib2fv"),
    QZFunction<&B::_func_vertexAttrib3fv>("vertexAttrib3fv"),
    QZFunction<&B::_func_vertexAttrib4fv>("vertexAttrib4fv"),

    QZFunction<&B::_func_attachShader>("attachShader"),
    QZFunction<&B::_func_detachShader>("detachShader"),
    QZFunction<&B::_func_bindAttribLocation>("bindAttribLocation"),
    QZFunction<&B::_func_compileShader>("compileShader"),
    QZFunction<&B::_func_linkProgram>("linkProgram"),
    QZFunction<&B::_func_useProgram>("useProgram"),
    QZFunction<&B::_func_validateProgram>("validateProgram"),
    QZFunction<&B::_func_shaderSource>("shaderSource"),
    QZFunction<&B::_func_getAttribLocation>("getAttribLocation"),
    QZFunction<&B::_func_getUniformLocation>("getUniformLocation"),
    QZFunction<&B::_func_getProgramParameter>("getProgramParameter"),
    QZFunction<&B::_func_getShaderParameter>("getShaderParameter"),
    QZFunction<&B::_func_getProgramInfoLog>("getProgramInfoLog"),
    QZFunction<&B::_func_getShaderInfoLog>("getShaderInfoLog"),
    QZFunction<&B::_func_getShaderSource>("getShaderSource"),
    QZFunction<&B::_func_getActiveAttrib>("getActiveAttrib"),
    QZFunction<&B::_func_getActiveUniform>("getActiveUniform"),
    QZFunction<&B::_func_getAttachedShaders>("getAttachedShaders"),

    QZFunction<&B::_func_createBuffer>("createBuffer"),
    QZFunction<&B::_func_createFramebuffer>("createFramebuffer"),
    QZFunction<&B::_func_createRenderbuffer>("createRenderbuffer"),
    QZFunction<&B::_func_createProgram>("createProgram"),
    QZFunction<&B::_func_createShader>("createShader"),
    QZFunction<&B::_func_createTexture>("createTexture"),
    QZFunction<&B::_func_deleteObject>("deleteBuffer"),
    QZFunction<&B::_func_deleteObject>("deleteFramebuffer"),
    QZFunction<&B::_func_deleteObject>("deleteRenderbuffer"),
    QZFunction<&B::_func_deleteObject>("deleteShader"),
    QZFunction<&B::_func_deleteObject>("deleteTexture"),
    QZFunction<&B::_func_deleteObject>("deleteProgram"),
    QZFunction<&B::_func_isBuffer>("isBuffer"),
    QZFunction<&B::_func_isFramebuffer>("isFramebuffer"),
    QZFunction<&B::_func_isProgram>("isProgram"),
    QZFunction<&B::_func_isRenderbuffer>("isRenderbuffer"),
    QZFunction<&B::_func_isShader>("isShader"),
    QZFunction<&B::_func_isTexture>("isTexture"),
    QZFunction<&B::_func_compressedTexImage2D>("compressedTexImage2D"),
    QZFunction<&B::_func_compressedTexSubImage2D>("compressedTexSubImage2D"),

    QZFunction<&B::_func_bindBuffer>("bindBuffer"),
    QZFunction<&B::_func_bufferData>("bufferData"),
    QZFunction<&B::_func_bufferSubData>("bufferSubData"),

    QZFunction<&B::_func_activeTexture>("activeTexture"),
    QZFunction<&B::_func_bindTexture>("bindTexture"),
    QZFunction<&B::_func_bindFramebuffer>("bindFramebuffer"),
    QZFunction<&B::_func_bindRenderbuffer>("bindRenderbuffer"),
    QZFunction<&B::_func_framebufferRenderbuffer>("framebufferRenderbuffer"),
    QZFunction<&B::_func_framebufferTexture2D>("framebufferTexture2D"),
    QZFunction<&B::_func_renderbufferStorage>("renderbufferStorage"),
    QZFunction<&B::_func_clear>("clear"),
    QZFunction<&B::_func_drawArrays>("drawArrays"),
    QZFunction<&B::_func_drawElements>("drawElements"),
    QZFunction<&B::_func_viewport>("viewport"),

    QZFunction<&B::_func_texImage2D>("texImage2D"),
    QZFunction<&B::_func_texSubImage2D>("texSubImage2D"),
    QZFunction<&B::_func_copyTexImage2D>("copyTexImage2D"),
    QZFunction<&B::_func_copyTexSubImage2D>("copyTexSubImage2D"),
    QZFunction<&B::_func_readPixels>("readPixels"),
    QZFunction<&B::_func_pixelStorei>("pixelStorei"),
    QZFunction<&B::_func_texParameterf>("texParameterf"),
    QZFunction<&B::_func_texParameteri>("texParameteri"),
    QZFunction<&B::_func_getTexParameter>("getTexParameter"),
    QZFunction<&B::_func_getParameter>("getParameter"),
    QZFunction<&B::_func_getUniform>("getUniform"),
    QZFunction<&B::_func_getVertexAttrib>("getVertexAttrib"),
    QZFunction<&B::_func_getFramebufferAttachmentParameter>("getFramebufferAttachmentParameter"),
    QZFunction<&B::_func_getShaderPrecisionFormat>("getShaderPrecisionFormat"),
});

constexpr auto kMembers = QZWebGLConstants::appendedTo(kOwnMembers);

} // namespace

const QZBindingClassInfo QZBindingCanvasContextWebGL::classInfo = {"CanvasContextWebGL", &QZBindingBase::classInfo,
                                                                   kMembers, nullptr};
