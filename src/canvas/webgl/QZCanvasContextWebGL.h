#pragma once

#include "canvas/QZCanvasContext.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class GLContext;
}

class QZJavaScriptView;
class QZTexture;

// The rendering context of a WebGL canvas. Unlike the 2D contexts, which
// share one GL context, each WebGL context has a GL context of its own in
// the 2D share group: textures, buffers and programs are seen by everyone,
// while bindings, viewport, clear values and enabled flags stay this
// context's. It owns the canvas's framebuffer (colour plus one packed
// depth-stencil renderbuffer) and remembers which framebuffer and
// renderbuffer the script bound last, so that becoming current again
// restores them. The two kinds give the colour buffer its memory: a view
// on the screen or a render-target texture.
//
// WebGL calls are not batched: flushBuffers does nothing. Every call that
// issues GL commands expects this context to be the script view's current
// rendering context. Main thread only.
class QZCanvasContextWebGL : public QZCanvasContext {
public:
    QZCanvasContextWebGL(QZJavaScriptView* scriptView, int16_t width, int16_t height);
    ~QZCanvasContextWebGL() override;

    QZCanvasContextWebGL(const QZCanvasContextWebGL&) = delete;
    QZCanvasContextWebGL& operator=(const QZCanvasContextWebGL&) = delete;

    // Makes the canvas's framebuffer and renderbuffers, then sizes them
    // (the kind's resize). This context's GL context must be current.
    void create() override;
    // Rebinds the script's framebuffer and renderbuffer (or the canvas's
    // own) and the textures of the active unit; nothing else is touched.
    void prepare() override;
    // Clears colour and depth of the bound framebuffer to transparent black
    // (not the stencil); the script's clear colour stays.
    void clear();
    // Bind the canvas's own framebuffer / colour renderbuffer (the binding's
    // answer to a script that binds null; it then records 0).
    void bindFramebuffer();
    void bindRenderbuffer();

    std::shared_ptr<platform::GLContext> glContext() const override { return glContext_; }

    // The script's last bindings; 0 stands for the canvas's own.
    GLuint boundFramebuffer() const { return boundFramebuffer_; }
    void setBoundFramebuffer(GLuint framebuffer) { boundFramebuffer_ = framebuffer; }
    GLuint boundRenderbuffer() const { return boundRenderbuffer_; }
    void setBoundRenderbuffer(GLuint renderbuffer) { boundRenderbuffer_ = renderbuffer; }

    // Set by the binding when the script clears or draws; the screen's
    // present consumes it.
    bool needsPresenting() const { return needsPresenting_; }
    void setNeedsPresenting(bool needs) { needsPresenting_ = needs; }

    // Stored as the canvas sets it; a WebGL drawing buffer is always the
    // canvas size.
    bool useRetinaResolution() const override { return useRetinaResolution_; }
    void setUseRetinaResolution(bool use) override { useRetinaResolution_ = use; }
    float backingStoreRatio() const override { return 1; }

    // Plain accessors.
    GLuint viewFrameBuffer() const { return viewFrameBuffer_; }
    GLuint viewRenderBuffer() const { return viewRenderBuffer_; }
    GLuint depthStencilBuffer() const { return depthStencilBuffer_; }
    int32_t bufferWidth() const { return bufferWidth_; }
    int32_t bufferHeight() const { return bufferHeight_; }
    QZJavaScriptView* scriptView() const { return scriptView_; }

protected:
    // Gives the depth-stencil renderbuffer storage of the buffer size and
    // attaches it to the bound framebuffer as depth and stencil attachment.
    void attachDepthStencilStorage();
    // Clears the buffers of the bound framebuffer whole, whatever write
    // masks and scissor the script set, with the clear values in force;
    // the script's masks and scissor test are back afterwards.
    static void clearWithOpenMasks(GLbitfield buffers);
    // Records the width and height as the canvas and buffer size.
    void storeSize(int16_t width, int16_t height);
    // A texture whose GL storage goes together with the framebuffers: the
    // kinds hand theirs over in their destructors.
    void releaseWithFramebuffers(std::shared_ptr<QZTexture> texture);

    GLuint viewFrameBuffer_ = 0;
    GLuint viewRenderBuffer_ = 0;
    GLuint depthStencilBuffer_ = 0;
    GLuint boundFramebuffer_ = 0;
    GLuint boundRenderbuffer_ = 0;
    int32_t bufferWidth_ = 0;
    int32_t bufferHeight_ = 0;

private:
    void clearAtSameSize() override;

    QZJavaScriptView* scriptView_ = nullptr; // not held
    bool useRetinaResolution_ = false;
    std::shared_ptr<platform::GLContext> glContext_;
    std::vector<std::shared_ptr<QZTexture>> texturesToRelease_;
};
