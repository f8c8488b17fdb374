#pragma once

#include "canvas/webgl/QZWebGLDeleteQueue.h"
#include "canvas/webgl/QZWebGLRegistry.h"
#include "canvas/webgl/QZWebGLTextureUnit.h"
#include "host/QZBindingBase.h"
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

    static constexpr size_t kTextureUnitCount = 8;
    // Plain arrays given as uniform or attribute values are read element by
    // element; longer ones are refused rather than trusted.
    static constexpr int32_t kMaxArrayLength = 1 << 16;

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
    QZWebGLTextureUnit& activeTextureUnit() { return textureUnits_[activeTexture_]; }
    const QZWebGLTextureUnit& textureUnit(size_t unit) const { return textureUnits_[unit]; }
    size_t activeTextureIndex() const { return activeTexture_; }
    size_t extensionCount() const { return extensions_.size(); }
    // Records an error the binding found itself; getError reports it before
    // GL's own (the first one wins, as in GL).
    void synthesizeError(GLenum error);

    bool unpackFlipY = false;
    bool premultiplyAlpha = false;

    // ---- Members that are not GL calls --------------------------------
    JSValueRef _get_canvas(JSContextRef ctx);
    JSValueRef _get_drawingBufferWidth(JSContextRef ctx);
    JSValueRef _get_drawingBufferHeight(JSContextRef ctx);
    JSValueRef _func_getContextAttributes(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isContextLost(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getSupportedExtensions(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getExtension(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Direct rows -----------------------------------------------------
    JSValueRef _func_blendColor(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_blendEquation(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_blendEquationSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_blendFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_blendFuncSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearColor(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearDepth(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearStencil(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_colorMask(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_cullFace(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_depthFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_depthMask(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_depthRange(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_disable(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_enable(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_disableVertexAttribArray(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_enableVertexAttribArray(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_frontFace(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_generateMipmap(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_hint(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_lineWidth(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_polygonOffset(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_sampleCoverage(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_scissor(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilFunc(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilFuncSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilMask(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilMaskSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilOp(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stencilOpSeparate(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_flush(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_finish(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib1f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib2f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib3f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib4f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttribPointer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_checkFramebufferStatus(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getError(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getBufferParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getRenderbufferParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getVertexAttribOffset(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isEnabled(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Uniform and attribute value rows --------------------------------
    JSValueRef _func_uniform1f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform2f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform3f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform4f(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform1i(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform2i(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform3i(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform4i(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform1fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform1iv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform2iv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform3iv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniform4iv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniformMatrix2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniformMatrix3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_uniformMatrix4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib1fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib2fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib3fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_vertexAttrib4fv(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Shader and program rows -----------------------------------------
    JSValueRef _func_attachShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_detachShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindAttribLocation(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_compileShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_linkProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_useProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_validateProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_shaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getAttribLocation(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getUniformLocation(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getProgramParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getShaderParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getProgramInfoLog(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getShaderInfoLog(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getShaderSource(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getActiveAttrib(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getActiveUniform(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getAttachedShaders(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Object rows -----------------------------------------------------
    JSValueRef _func_createBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createFramebuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    // deleteBuffer, deleteFramebuffer, ... : any WebGL object wrapper.
    JSValueRef _func_deleteObject(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isFramebuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isProgram(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isShader(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_compressedTexImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_compressedTexSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Buffer rows -----------------------------------------------------
    JSValueRef _func_bindBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bufferData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bufferSubData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Binding, framebuffer and drawing rows ---------------------------
    JSValueRef _func_activeTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindTexture(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindFramebuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_bindRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_framebufferRenderbuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_framebufferTexture2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_renderbufferStorage(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clear(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_drawArrays(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_drawElements(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_viewport(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    // ---- Pixel transfer and queries (carried out by QZWebGLPixelTransfer) --
    JSValueRef _func_texImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_texSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_copyTexImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_copyTexSubImage2D(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_readPixels(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_pixelStorei(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_texParameterf(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_texParameteri(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getTexParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getUniform(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getVertexAttrib(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getFramebufferAttachmentParameter(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getShaderPrecisionFormat(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

private:
    void deleteRegistered(QZWebGLRegistry& registry, QZWebGLDeleteQueue::Kind kind, GLuint name);
    void tearDown();
    JSValueRef vertexAttribScalars(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n);
    JSValueRef uniformScalars(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n, bool integers);
    JSValueRef uniformVector(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n, bool integers);
    JSValueRef uniformMatrix(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n);
    JSValueRef vertexAttribVector(JSContextRef ctx, size_t argc, const JSValueRef argv[], int n);
    JSValueRef programLog(JSContextRef ctx, size_t argc, const JSValueRef argv[], bool program, bool source);
    JSValueRef activeInfo(JSContextRef ctx, size_t argc, const JSValueRef argv[], bool uniform);
    std::shared_ptr<QZBindingCanvasContextWebGL> self();
    // Moves a GL error that is pending now into the synthetic slot, so a
    // check after a call sees only the call's own error.
    void keepPendingGLError();
    GLint maxVertexAttributes();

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
    std::map<std::string, JSObjectRef> extensions_; // protected while registered
    std::array<QZWebGLTextureUnit, kTextureUnitCount> textureUnits_{};
    size_t activeTexture_ = 0;
    GLenum syntheticError_ = GL_NO_ERROR;
    GLint maxVertexAttributes_ = -1;
};
