/*
 * Exposes a WebGL rendering context to script. The member table at the end maps each script name
 * to a handler: generic rows wrapped around GL entry points, or the hand-written functions and
 * properties defined here. The binding keeps one registry of GL names per object kind, a weak
 * reference to its canvas, protected extension objects, and per-unit texture state. Deletions run
 * at once with this context current, or go through a delete queue when no GL call may run.
 * initWithCanvas must come before createWithJSObject, which turns the canvas it stored into the
 * weak reference.
 */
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
#include "canvas/webgl/QZWebGLQueries.h"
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

// ---- Life ------------------------------------------------------------------

QZBindingCanvasContextWebGL::QZBindingCanvasContextWebGL() = default;

// tearDown may throw, and an exception leaving a destructor ends the program (destructors are
// noexcept by default), so the failure is only logged.
QZBindingCanvasContextWebGL::~QZBindingCanvasContextWebGL()
{
    try {
        tearDown();
    } catch (...) {
        platform::Log::line("Error: the WebGL context failed while it was being released.");
    }
}

// jsCanvas_ is a raw handle kept only until createWithJSObject; nothing protects it before then.
void QZBindingCanvasContextWebGL::initWithCanvas(JSObjectRef canvas,
                                                 std::shared_ptr<QZCanvasContextWebGL> renderingContext)
{
    QZBindingBase::initWithContext(nullptr, 0, nullptr);
    jsCanvas_ = canvas;
    renderingContext_ = std::move(renderingContext);
    // These records are shared with other contexts, so every buffer or program deleted here must
    // be forgotten in them explicitly.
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
    // Cleared whether or not the watch was set up, so no raw canvas pointer outlives this call.
    // Without a view, the canvas getter has nothing to return.
    jsCanvas_ = nullptr;
}

void QZBindingCanvasContextWebGL::detachFromScriptObject()
{
    // Nobody can call this context's members any more. Wrappers, extension
    // objects and bound textures hold this binding; what it protected for
    // them is let go now, or the two would keep each other forever.
    JSContextRef context = scriptContext();
    // Extensions and texture-unit references are let go first. The registries then drop only their
    // script wrappers; no GL name is deleted here, which is tearDown's work.
    releaseProtectedObjects(context);
    canvas_.clear(context);
    for (QZWebGLRegistry* registry :
         {&renderbuffers_, &framebuffers_, &buffers_, &textures_, &programs_, &shaders_, &vertexArrays_})
        registry->dropScriptObjects(context);
    // The base detaches last, after scriptContext() has served every release above.
    QZBindingBase::detachFromScriptObject();
}

// Shared by detach and tearDown. Clearing the map after releasing means a tearDown that follows a
// detach does not release the extension objects a second time.
void QZBindingCanvasContextWebGL::releaseProtectedObjects(JSContextRef context)
{
    for (auto& [name, object] : extensions_)
        object.release(context);
    extensions_.clear();
    // Only the units' script references are released; their other state stays until tearDown
    // resets them.
    for (QZWebGLTextureUnit& unit : state_.textureUnits)
        unit.releaseScriptObjects(context);
}

// Order matters: script protections first, then every registered GL name and the render target go
// into the delete queue, and one drain at the end runs them.
void QZBindingCanvasContextWebGL::tearDown()
{
    JSContextRef context = scriptContext();
    releaseProtectedObjects(context);
    // Resetting each unit drops the textures it still held.
    for (QZWebGLTextureUnit& unit : state_.textureUnits)
        unit = {};
    // With no rendering context there is no context to delete names in, so the registries are left
    // as they are.
    if (!renderingContext_)
        return;

    // Pairs a registry with the queue kind that tells the queue which GL delete call to use.
    struct Pass {
        QZWebGLRegistry* registry;
        QZWebGLDeleteQueue::Kind kind;
    };
    // Textures are missing on purpose: their GL names belong to the shared storage and go away
    // with its last texture, so the clear below is enough.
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
            // Forgotten before the name is queued, so a name GL hands out again later does not
            // find a stale record.
            if (records_ && pass.kind == QZWebGLDeleteQueue::Kind::Buffer)
                records_->forgetBuffer(name);
            if (records_ && pass.kind == QZWebGLDeleteQueue::Kind::Program)
                records_->forgetProgram(name);
            // Queued rather than deleted directly, as deleteRegistered does inside a finalizer;
            // teardown can run from the destructor, where GL calls are not known to be allowed.
            QZWebGLDeleteQueue::add(renderingContext_, pass.kind, name);
        }
        // The names were read before the clear, so each one is queued exactly once per teardown.
        pass.registry->clear(context);
    }
    textures_.clear(context);
    canvas_.clear(context);
    // The render target goes with the queue too: its own teardown is GL work.
    QZWebGLDeleteQueue::addTarget(std::move(renderingContext_));
    // Runs what the queue can run now, this context's names included.
    QZWebGLDeleteQueue::drain();
}

// shared_from_this works only while a shared_ptr owns this object; otherwise it throws
// std::bad_weak_ptr. The cast holds because this object is that type.
std::shared_ptr<QZBindingCanvasContextWebGL> QZBindingCanvasContextWebGL::self()
{
    return std::static_pointer_cast<QZBindingCanvasContextWebGL>(shared_from_this());
}

void QZBindingCanvasContextWebGL::makeCurrent()
{
    // Pending deletions, such as those held back from finalizers, run at this safe point before
    // this context takes the following calls.
    QZWebGLDeleteQueue::drain();
    // After tearDown only the drain happens; later GL calls do not run in this context.
    if (!renderingContext_)
        return;
    if (QZJavaScriptView* view = renderingContext_->scriptView())
        view->setCurrentRenderingContext(renderingContext_);
}

// Reads GL's pending error so the next GL call cannot overwrite it. It is stored through
// synthesizeError, so a later getError still reports it: an INVALID_ENUM raised here surfaces at
// the script's next getError.
void QZBindingCanvasContextWebGL::keepPendingGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        state_.synthesizeError(error);
}

GLint QZBindingCanvasContextWebGL::maxVertexAttributes()
{
    // Queried once and cached; a negative value means not yet asked. The clamp keeps the cache in
    // 0..256: a driver reporting 16 gives 16, and a negative answer becomes 0, which counts as
    // cached.
    if (maxVertexAttributes_ < 0)
        maxVertexAttributes_ = std::clamp(glInteger(GL_MAX_VERTEX_ATTRIBS), 0, 256);
    return maxVertexAttributes_;
}

// ---- Registry operations -----------------------------------------------------

void QZBindingCanvasContextWebGL::deleteRegistered(QZWebGLRegistry& registry, QZWebGLDeleteQueue::Kind kind,
                                                   GLuint name)
{
    // Name 0 and names this context never made or already deleted are ignored, so deleting twice
    // is harmless.
    if (name == 0 || !registry.contains(name))
        return;
    // Removed before the GL delete, so the registry never lists a name that GL has already freed.
    registry.remove(scriptContext(), name);
    if (records_ && kind == QZWebGLDeleteQueue::Kind::Buffer)
        records_->forgetBuffer(name);
    if (records_ && kind == QZWebGLDeleteQueue::Kind::Program)
        records_->forgetProgram(name);
    // Inside a finalizer no GL call may run; the queue runs it with this
    // context current at the next safe point.
    if (QZFinalizerScope::isActive() || !renderingContext_ || !renderingContext_->scriptView()) {
        QZWebGLDeleteQueue::add(renderingContext_, kind, name);
        // Drained at once; whatever the queue cannot run now waits for the next makeCurrent.
        QZWebGLDeleteQueue::drain();
        return;
    }
    // Makes this context current so the delete reaches its own names, not those of the context
    // last used.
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

// No GL call: the registry lets go of its texture, and the GL name is deleted with the last
// texture of its storage.
void QZBindingCanvasContextWebGL::deleteTexture(GLuint name)
{
    textures_.remove(scriptContext(), name);
}

void QZBindingCanvasContextWebGL::addVertexArray(JSContextRef ctx, GLuint name, JSObjectRef object)
{
    // Name 0, the answer of a failed create, is never registered.
    if (name != 0)
        vertexArrays_.add(scriptView ? ctx : nullptr, name, object);
}

void QZBindingCanvasContextWebGL::releaseTexture(std::shared_ptr<QZTexture> texture)
{
    // Outside a finalizer, the texture is released when this parameter goes out of scope at
    // return, which may delete a GL name right here.
    if (!texture)
        return;
    // The last texture of a storage deletes its GL name.
    if (QZFinalizerScope::isActive())
        QZWebGLDeleteQueue::addTexture(renderingContext_, std::move(texture));
}

// ---- Members that are not GL calls ---------------------------------------------

JSValueRef QZBindingCanvasContextWebGL::_get_canvas(JSContextRef ctx)
{
    // canvas_ is the weak reference set up in createWithJSObject.
    return canvas_.get(ctx);
}

JSValueRef QZBindingCanvasContextWebGL::_get_drawingBufferWidth(JSContextRef ctx)
{
    // After tearDown the property reads as undefined.
    if (!renderingContext_)
        return nullptr;
    // Backing size, not CSS size, and not rounded: a width of 320 with a ratio of 2 gives 640, and
    // 301 with 1.5 gives 451.5.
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
    // A new attributes object on every call.
    return createJSObjectWithContext(ctx, scriptView, std::make_shared<QZBindingWebGLContextAttributes>());
}

JSValueRef QZBindingCanvasContextWebGL::_func_isContextLost(JSContextRef ctx, size_t, const JSValueRef[])
{
    // This context never reports itself lost.
    return JSValueMakeBoolean(ctx, false);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getSupportedExtensions(JSContextRef ctx, size_t, const JSValueRef[])
{
    // Makes this context current so that GL_EXTENSIONS is read from it.
    makeCurrent();
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string_view available = text ? text : "";
    std::vector<JSValueRef> names;
    for (const auto& row : QZBindingWebGLExtension::kTable) {
        // A script name is offered when its GL extension string appears anywhere in the driver's
        // list.
        if (available.find(row.glString) != std::string_view::npos)
            names.push_back(stringToScriptValue(ctx, std::string(row.name)));
    }
    return JSObjectMakeArray(ctx, names.size(), names.data(), nullptr);
}

JSValueRef QZBindingCanvasContextWebGL::_func_getExtension(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // Only a call without a name answers undefined; every name the host
    // does not offer answers null, as WebGL 1 does (libraries treat anything
    // else as an extension object and read its members).
    if (argc < 1)
        return nullptr;
    // Converted first: a toString may run script that switches contexts.
    const std::optional<std::string> name = scriptValueToString(ctx, argv[0]);
    // Made current only after the conversion, since the conversion may have switched contexts.
    makeCurrent();
    if (!name)
        return JSValueMakeNull(ctx);
    // A cached object is returned again, so the same name always yields the same object while the
    // context lives.
    if (auto it = extensions_.find(*name); it != extensions_.end())
        return it->second.get();
    const auto& table = QZBindingWebGLExtension::kTable;
    auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.name == *name; });
    if (row == table.end())
        return JSValueMakeNull(ctx);
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!text || std::string_view(text).find(row->glString) == std::string_view::npos)
        return JSValueMakeNull(ctx);
    // The binding class is found by name: for a table name X it is "WebGLExtensionX". A class that
    // is missing or not an extension class answers null instead of a wrong object.
    const QZBindingClassInfo* info = QZBindingRegistry::find("WebGLExtension" + *name);
    if (!info || !info->isSubclassOf(&QZBindingWebGLExtension::classInfo))
        return JSValueMakeNull(ctx);
    JSObjectRef object = QZBindingWebGLExtension::createJSObject(ctx, scriptView, *info, self());
    if (!object)
        return JSValueMakeNull(ctx);
    // Protected so that the object survives collection while cached; releaseProtectedObjects gives
    // it back.
    extensions_.insert_or_assign(*name, QZProtectedValue(ctx, object));
    return object;
}

// ---- Member table ------------------------------------------------------------------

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
    QZRow<&textRow<QZBindingWebGLProgram, &glGetProgramiv, GL_INFO_LOG_LENGTH, &glGetProgramInfoLog>>(
        "getProgramInfoLog"),
    QZRow<&textRow<QZBindingWebGLShader, &glGetShaderiv, GL_INFO_LOG_LENGTH, &glGetShaderInfoLog>>("getShaderInfoLog"),
    QZRow<&textRow<QZBindingWebGLShader, &glGetShaderiv, GL_SHADER_SOURCE_LENGTH, &glGetShaderSource>>(
        "getShaderSource"),
    QZRow<&activeInfoRow<GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &glGetActiveAttrib>>("getActiveAttrib"),
    QZRow<&activeInfoRow<GL_ACTIVE_UNIFORM_MAX_LENGTH, &glGetActiveUniform>>("getActiveUniform"),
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
    QZRow<&QZWebGLPixelTransfer::copyTexImage<QZWebGLPixelTransfer::Image::Whole>>("copyTexImage2D"),
    QZRow<&QZWebGLPixelTransfer::copyTexImage<QZWebGLPixelTransfer::Image::Sub>>("copyTexSubImage2D"),
    QZRow<&QZWebGLPixelTransfer::readPixels>("readPixels"),
    QZRow<&QZWebGLPixelTransfer::pixelStorei>("pixelStorei"),
    QZRow<&QZWebGLPixelTransfer::texParameter<GLfloat>>("texParameterf"),
    QZRow<&QZWebGLPixelTransfer::texParameter<GLint>>("texParameteri"),
    QZRow<&QZWebGLQueries::getTexParameter>("getTexParameter"),
    QZRow<&QZWebGLQueries::getParameter>("getParameter"),
    QZRow<&QZWebGLQueries::getUniform>("getUniform"),
    QZRow<&QZWebGLQueries::getVertexAttrib>("getVertexAttrib"),
    QZRow<&QZWebGLQueries::getFramebufferAttachmentParameter>("getFramebufferAttachmentParameter"),
    QZRow<&QZWebGLQueries::getShaderPrecisionFormat>("getShaderPrecisionFormat"),
});

// The WebGL constants are appended after the own members, giving the full table the class info
// uses.
constexpr auto kQZBindingCanvasContextWebGLMembers = QZWebGLConstants::appendedTo(kOwnMembers);

} // namespace

// Registers the members under the script class name "CanvasContextWebGL" and chains to the base
// binding class.
const QZBindingClassInfo QZBindingCanvasContextWebGL::classInfo = {"CanvasContextWebGL", &QZBindingBase::classInfo,
                                                                   kQZBindingCanvasContextWebGLMembers, nullptr};
