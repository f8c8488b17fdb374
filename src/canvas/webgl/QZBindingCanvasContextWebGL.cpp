#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/QZGLState.h"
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
#include "canvas/webgl/QZWebGLRows.h"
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

using QZWebGLArguments::toFloat;
using QZWebGLArguments::toSigned;
using QZWebGLArguments::toUnsigned;

GLboolean toFlag(JSContextRef ctx, JSValueRef value)
{
    return toSigned(ctx, value) != 0 ? GL_TRUE : GL_FALSE;
}

std::string textOf(const std::vector<char>& buffer)
{
    return std::string(buffer.data());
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
    state_.activeTexture = 0;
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
    for (QZWebGLTextureUnit& unit : state_.textureUnits) {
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
    for (QZWebGLTextureUnit& unit : state_.textureUnits) {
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

void QZBindingCanvasContextWebGL::keepPendingGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        state_.synthesizeError(error);
}

GLint QZBindingCanvasContextWebGL::maxVertexAttributes()
{
    if (maxVertexAttributes_ < 0)
        maxVertexAttributes_ = std::clamp(glInteger(GL_MAX_VERTEX_ATTRIBS), 0, 256);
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

// ---- Uniform and attribute value rows ------------------------------------------

// The scalar rows differ only in count and type. Every value is converted
// (which may run script) before the context is made current, as in the
// other rows.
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
        state_.synthesizeError(refused);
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
        state_.synthesizeError(refused);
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

namespace {

using B = QZBindingCanvasContextWebGL;
using namespace QZWebGLRows;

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

    QZRow<&directRow<&glBlendColor>>("blendColor"),
    QZRow<&directRow<&glBlendEquation>>("blendEquation"),
    QZRow<&directRow<&glBlendEquationSeparate>>("blendEquationSeparate"),
    QZRow<&directRow<&glBlendFunc>>("blendFunc"),
    QZRow<&directRow<&glBlendFuncSeparate>>("blendFuncSeparate"),
    QZRow<&directRow<&glClearColor>>("clearColor"),
    QZRow<&directRow<&glClearDepthf>>("clearDepth"),
    QZRow<&directRow<&glClearStencil>>("clearStencil"),
    QZRow<&directRow<&glColorMask>>("colorMask"),
    QZRow<&directRow<&glCullFace>>("cullFace"),
    QZRow<&directRow<&glDepthFunc>>("depthFunc"),
    QZRow<&directRow<&glDepthMask>>("depthMask"),
    QZRow<&directRow<&glDepthRangef>>("depthRange"),
    QZRow<&directRow<&glDisable>>("disable"),
    QZRow<&directRow<&glEnable>>("enable"),
    QZRow<&directRow<&glDisableVertexAttribArray>>("disableVertexAttribArray"),
    QZRow<&directRow<&glEnableVertexAttribArray>>("enableVertexAttribArray"),
    QZRow<&directRow<&glFrontFace>>("frontFace"),
    QZRow<&directRow<&glGenerateMipmap>>("generateMipmap"),
    QZRow<&directRow<&glHint>>("hint"),
    QZRow<&directRow<&glLineWidth>>("lineWidth"),
    QZRow<&directRow<&glPolygonOffset>>("polygonOffset"),
    QZRow<&directRow<&glSampleCoverage>>("sampleCoverage"),
    QZRow<&directRow<&glScissor>>("scissor"),
    QZRow<&directRow<&glStencilFunc>>("stencilFunc"),
    QZRow<&directRow<&glStencilFuncSeparate>>("stencilFuncSeparate"),
    QZRow<&directRow<&glStencilMask>>("stencilMask"),
    QZRow<&directRow<&glStencilMaskSeparate>>("stencilMaskSeparate"),
    QZRow<&directRow<&glStencilOp>>("stencilOp"),
    QZRow<&directRow<&glStencilOpSeparate>>("stencilOpSeparate"),
    QZRow<&directRow<&glFlush>>("flush"),
    QZRow<&directRow<&glFinish>>("finish"),
    QZRow<&directRow<&glVertexAttrib1f>>("vertexAttrib1f"),
    QZRow<&directRow<&glVertexAttrib2f>>("vertexAttrib2f"),
    QZRow<&directRow<&glVertexAttrib3f>>("vertexAttrib3f"),
    QZRow<&directRow<&glVertexAttrib4f>>("vertexAttrib4f"),
    QZFunction<&B::_func_vertexAttribPointer>("vertexAttribPointer"),
    QZRow<&directRow<&glCheckFramebufferStatus>>("checkFramebufferStatus"),
    QZFunction<&B::_func_getError>("getError"),
    QZRow<&queryRow<&glGetBufferParameteriv>>("getBufferParameter"),
    QZRow<&queryRow<&glGetRenderbufferParameteriv>>("getRenderbufferParameter"),
    QZRow<&queryRow<&glGetVertexAttribPointerv>>("getVertexAttribOffset"),
    QZRow<&directRow<&glIsEnabled>>("isEnabled"),

    QZRow<&directRow<&glUniform1f, Location>>("uniform1f"),
    QZRow<&directRow<&glUniform2f, Location>>("uniform2f"),
    QZRow<&directRow<&glUniform3f, Location>>("uniform3f"),
    QZRow<&directRow<&glUniform4f, Location>>("uniform4f"),
    QZRow<&directRow<&glUniform1i, Location>>("uniform1i"),
    QZRow<&directRow<&glUniform2i, Location>>("uniform2i"),
    QZRow<&directRow<&glUniform3i, Location>>("uniform3i"),
    QZRow<&directRow<&glUniform4i, Location>>("uniform4i"),
    QZRow<&uniformVectorRow<&glUniform1fv, 1>>("uniform1fv"),
    QZRow<&uniformVectorRow<&glUniform2fv, 2>>("uniform2fv"),
    QZRow<&uniformVectorRow<&glUniform3fv, 3>>("uniform3fv"),
    QZRow<&uniformVectorRow<&glUniform4fv, 4>>("uniform4fv"),
    QZRow<&uniformVectorRow<&glUniform1iv, 1>>("uniform1iv"),
    QZRow<&uniformVectorRow<&glUniform2iv, 2>>("uniform2iv"),
    QZRow<&uniformVectorRow<&glUniform3iv, 3>>("uniform3iv"),
    QZRow<&uniformVectorRow<&glUniform4iv, 4>>("uniform4iv"),
    QZRow<&uniformMatrixRow<&glUniformMatrix2fv, 4>>("uniformMatrix2fv"),
    QZRow<&uniformMatrixRow<&glUniformMatrix3fv, 9>>("uniformMatrix3fv"),
    QZRow<&uniformMatrixRow<&glUniformMatrix4fv, 16>>("uniformMatrix4fv"),
    QZRow<&vertexAttribVectorRow<&glVertexAttrib1fv, 1>>("vertexAttrib1fv"),
    QZRow<&vertexAttribVectorRow<&glVertexAttrib2fv, 2>>("vertexAttrib2fv"),
    QZRow<&vertexAttribVectorRow<&glVertexAttrib3fv, 3>>("vertexAttrib3fv"),
    QZRow<&vertexAttribVectorRow<&glVertexAttrib4fv, 4>>("vertexAttrib4fv"),

    QZRow<&directRow<&glAttachShader, NameOf<QZBindingWebGLProgram>, NameOf<QZBindingWebGLShader>>>("attachShader"),
    QZRow<&directRow<&glDetachShader, NameOf<QZBindingWebGLProgram>, NameOf<QZBindingWebGLShader>>>("detachShader"),
    QZRow<&directRow<&glBindAttribLocation, NameOf<QZBindingWebGLProgram>>>("bindAttribLocation"),
    QZRow<&directRow<&glCompileShader, NameOf<QZBindingWebGLShader>>>("compileShader"),
    QZFunction<&B::_func_linkProgram>("linkProgram"),
    QZRow<&directRow<&glUseProgram, NameOf<QZBindingWebGLProgram>>>("useProgram"),
    QZRow<&directRow<&glValidateProgram, NameOf<QZBindingWebGLProgram>>>("validateProgram"),
    QZFunction<&B::_func_shaderSource>("shaderSource"),
    QZRow<&directRow<&glGetAttribLocation, NameOf<QZBindingWebGLProgram>>>("getAttribLocation"),
    QZFunction<&B::_func_getUniformLocation>("getUniformLocation"),
    QZRow<&queryRow<&glGetProgramiv, NameOf<QZBindingWebGLProgram>>>("getProgramParameter"),
    QZFunction<&B::_func_getShaderParameter>("getShaderParameter"),
    QZFunction<&B::_func_getProgramInfoLog>("getProgramInfoLog"),
    QZFunction<&B::_func_getShaderInfoLog>("getShaderInfoLog"),
    QZFunction<&B::_func_getShaderSource>("getShaderSource"),
    QZFunction<&B::_func_getActiveAttrib>("getActiveAttrib"),
    QZFunction<&B::_func_getActiveUniform>("getActiveUniform"),
    QZFunction<&B::_func_getAttachedShaders>("getAttachedShaders"),

    QZRow<&createRow<&generateOne<&glGenBuffers>, QZBindingWebGLBuffer, &B::buffers>>("createBuffer"),
    QZRow<&createRow<&generateOne<&glGenFramebuffers>, QZBindingWebGLFramebuffer, &B::framebuffers>>(
        "createFramebuffer"),
    QZRow<&createRow<&generateOne<&glGenRenderbuffers>, QZBindingWebGLRenderbuffer, &B::renderbuffers>>(
        "createRenderbuffer"),
    QZRow<&createRow<&glCreateProgram, QZBindingWebGLProgram, &B::programs>>("createProgram"),
    QZFunction<&B::_func_createShader>("createShader"),
    QZFunction<&B::_func_createTexture>("createTexture"),
    QZFunction<&B::_func_deleteObject>("deleteBuffer"),
    QZFunction<&B::_func_deleteObject>("deleteFramebuffer"),
    QZFunction<&B::_func_deleteObject>("deleteRenderbuffer"),
    QZFunction<&B::_func_deleteObject>("deleteShader"),
    QZFunction<&B::_func_deleteObject>("deleteTexture"),
    QZFunction<&B::_func_deleteObject>("deleteProgram"),
    QZRow<&directRow<&glIsBuffer, NameOf<QZBindingWebGLBuffer>>>("isBuffer"),
    QZRow<&directRow<&glIsFramebuffer, NameOf<QZBindingWebGLFramebuffer>>>("isFramebuffer"),
    QZRow<&directRow<&glIsProgram, NameOf<QZBindingWebGLProgram>>>("isProgram"),
    QZRow<&directRow<&glIsRenderbuffer, NameOf<QZBindingWebGLRenderbuffer>>>("isRenderbuffer"),
    QZRow<&directRow<&glIsShader, NameOf<QZBindingWebGLShader>>>("isShader"),
    QZRow<&directRow<&glIsTexture, TextureName>>("isTexture"),
    QZFunction<&B::_func_compressedTexImage2D>("compressedTexImage2D"),
    QZFunction<&B::_func_compressedTexSubImage2D>("compressedTexSubImage2D"),

    QZFunction<&B::_func_bindBuffer>("bindBuffer"),
    QZFunction<&B::_func_bufferData>("bufferData"),
    QZFunction<&B::_func_bufferSubData>("bufferSubData"),

    QZFunction<&B::_func_activeTexture>("activeTexture"),
    QZFunction<&B::_func_bindTexture>("bindTexture"),
    QZRow<&bindTargetObjectRow<QZBindingWebGLFramebuffer, &glBindFramebuffer, &QZCanvasContextWebGL::bindFramebuffer,
                               &QZCanvasContextWebGL::setBoundFramebuffer>>("bindFramebuffer"),
    QZRow<&bindTargetObjectRow<QZBindingWebGLRenderbuffer, &glBindRenderbuffer, &QZCanvasContextWebGL::bindRenderbuffer,
                               &QZCanvasContextWebGL::setBoundRenderbuffer>>("bindRenderbuffer"),
    QZFunction<&B::_func_framebufferRenderbuffer>("framebufferRenderbuffer"),
    QZFunction<&B::_func_framebufferTexture2D>("framebufferTexture2D"),
    QZFunction<&B::_func_renderbufferStorage>("renderbufferStorage"),
    QZFunction<&B::_func_clear>("clear"),
    QZFunction<&B::_func_drawArrays>("drawArrays"),
    QZFunction<&B::_func_drawElements>("drawElements"),
    QZFunction<&B::_func_viewport>("viewport"),

    QZRow<&QZWebGLPixelTransfer::texImage<QZWebGLPixelTransfer::Image::Whole>>("texImage2D"),
    QZRow<&QZWebGLPixelTransfer::texImage<QZWebGLPixelTransfer::Image::Sub>>("texSubImage2D"),
    QZRow<&QZWebGLPixelTransfer::copyTexImage2D>("copyTexImage2D"),
    QZRow<&QZWebGLPixelTransfer::copyTexSubImage2D>("copyTexSubImage2D"),
    QZRow<&QZWebGLPixelTransfer::readPixels>("readPixels"),
    QZRow<&QZWebGLPixelTransfer::pixelStorei>("pixelStorei"),
    QZRow<&QZWebGLPixelTransfer::texParameterf>("texParameterf"),
    QZRow<&QZWebGLPixelTransfer::texParameteri>("texParameteri"),
    QZRow<&QZWebGLPixelTransfer::getTexParameter>("getTexParameter"),
    QZRow<&QZWebGLPixelTransfer::getParameter>("getParameter"),
    QZRow<&QZWebGLPixelTransfer::getUniform>("getUniform"),
    QZRow<&QZWebGLPixelTransfer::getVertexAttrib>("getVertexAttrib"),
    QZRow<&QZWebGLPixelTransfer::getFramebufferAttachmentParameter>("getFramebufferAttachmentParameter"),
    QZRow<&QZWebGLPixelTransfer::getShaderPrecisionFormat>("getShaderPrecisionFormat"),
});

constexpr auto kMembers = QZWebGLConstants::appendedTo(kOwnMembers);

} // namespace

const QZBindingClassInfo QZBindingCanvasContextWebGL::classInfo = {"CanvasContextWebGL", &QZBindingBase::classInfo,
                                                                   kMembers, nullptr};
