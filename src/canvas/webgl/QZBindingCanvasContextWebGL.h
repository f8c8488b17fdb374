#pragma once

#include "canvas/webgl/QZWebGLDeleteQueue.h"
#include "canvas/webgl/QZWebGLRegistry.h"
#include "canvas/webgl/QZWebGLState.h"
#include "host/QZBindingBase.h"
#include "host/QZProtectedValue.h"
#include "host/QZWeakScriptObject.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QZCanvasContextWebGL;
class QZTexture;
class QZWebGLObjectRecords;

// The script object of a canvas's WebGL context ("CanvasContextWebGL"). It
// maps WebGL 1 calls onto the GL context of its render target, keeps the
// registries that map GL names back to their script wrappers, the eight
// texture units and the extension objects, and keeps scripts from making GL
// read memory outside the buffers they gave it.
//
// Every member converts all its arguments first (conversion can run
// script), then makes the context current, then reads wrapper names and
// typed-array memory.
class QZBindingCanvasContextWebGL : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingCanvasContextWebGL();
    ~QZBindingCanvasContextWebGL() override;

    // The canvas's script object is not kept: the canvas keeps this binding's
    // script object alive, not the other way round.
    void initWithCanvas(JSObjectRef canvas, std::shared_ptr<QZCanvasContextWebGL> renderingContext);
    const std::shared_ptr<QZCanvasContextWebGL>& renderingContext() const { return renderingContext_; }
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    // Makes the render target the script view's current rendering context
    // (and carries out GL deletes that finalizers queued).
    void makeCurrent();

    // Registry operations: each deletes the GL object only when the name has
    // an entry (inside a finalizer the GL call is queued).
    void deleteBuffer(GLuint name);
    void deleteProgram(GLuint name);
    void deleteShader(GLuint name);
    void deleteRenderbuffer(GLuint name);
    void deleteFramebuffer(GLuint name);
    void deleteVertexArray(GLuint name);
    void deleteTexture(GLuint name); // the entry only: the name goes with the texture's storage
    void addVertexArray(JSContextRef ctx, GLuint name, JSObjectRef object);
    // Lets go of a texture a wrapper dropped (queued inside a finalizer).
    void releaseTexture(std::shared_ptr<QZTexture> texture);

    // For the pixel-transfer and query members.
    QZWebGLRegistry& buffers() { return buffers_; }
    QZWebGLRegistry& framebuffers() { return framebuffers_; }
    QZWebGLRegistry& renderbuffers() { return renderbuffers_; }
    QZWebGLRegistry& textures() { return textures_; }
    QZWebGLRegistry& programs() { return programs_; }
    QZWebGLRegistry& shaders() { return shaders_; }
    size_t extensionCount() const { return extensions_.size(); }
    // Texture units, unpack flags and the synthetic error.
    QZWebGLState& state() { return state_; }

    // ---- Members that are not GL calls --------------------------------
    JSValueRef _get_canvas(JSContextRef ctx);
    JSValueRef _get_drawingBufferWidth(JSContextRef ctx);
    JSValueRef _get_drawingBufferHeight(JSContextRef ctx);
    JSValueRef _func_getContextAttributes(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isContextLost(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getSupportedExtensions(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getExtension(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // The plain GL calls, the uniform and attribute rows, create, is* and the
    // object bindings are rows of the member table (QZWebGLRows); these are
    // the members with steps of their own.

    // ---- Direct rows with checks -------------------------------------------
    JSValueRef _func_vertexAttribPointer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getError(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Shader and program rows -----------------------------------------
    JSValueRef _func_linkProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_shaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getUniformLocation(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getShaderParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getAttachedShaders(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Object rows -----------------------------------------------------
    JSValueRef _func_createShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    // deleteBuffer, deleteFramebuffer, ... : any WebGL object wrapper.
    JSValueRef _func_deleteObject(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_compressedTexImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_compressedTexSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Buffer rows -----------------------------------------------------
    JSValueRef _func_bindBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bufferData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bufferSubData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Binding, framebuffer and drawing rows ---------------------------
    JSValueRef _func_activeTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_framebufferRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_framebufferTexture2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_renderbufferStorage(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clear(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_drawArrays(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_drawElements(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_viewport(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

private:
    void deleteRegistered(QZWebGLRegistry& registry, QZWebGLDeleteQueue::Kind kind, GLuint name);
    void tearDown();
    // The extension objects and the units' textures, which hold this binding.
    void releaseProtectedObjects(JSContextRef context);
    std::shared_ptr<QZBindingCanvasContextWebGL> self();
    // Moves a GL error that is pending now into the synthetic slot, so a
    // check after a call sees only the call's own error.
    void keepPendingGLError();
    GLint maxVertexAttributes();
    bool admitDraw(GLenum refused);

    JSObjectRef jsCanvas_ = nullptr; // only until the script object exists
    QZWeakScriptObject canvas_;
    std::shared_ptr<QZCanvasContextWebGL> renderingContext_;
    std::shared_ptr<QZWebGLObjectRecords> records_;
    QZWebGLRegistry renderbuffers_;
    QZWebGLRegistry framebuffers_;
    QZWebGLRegistry buffers_;
    QZWebGLRegistry textures_;
    QZWebGLRegistry programs_;
    QZWebGLRegistry shaders_;
    QZWebGLRegistry vertexArrays_;
    std::map<std::string, QZProtectedValue> extensions_;
    QZWebGLState state_;
    GLint maxVertexAttributes_ = -1;
};
