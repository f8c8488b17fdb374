#pragma once

#include "canvas/2d/QZBatchState.h"
#include "canvas/2d/QZCanvasState.h"
#include "canvas/2d/QZClipRegion.h"
#include "canvas/2d/QZFillRun.h"
#include "canvas/2d/QZFlushReason.h"
#include "canvas/2d/QZImagePixels.h"
#include "canvas/2d/QZPath.h"
#include "canvas/QZCanvasContext.h"
#include "canvas/QZVertex.h"
#include "canvas/text/QZTextMetrics.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QZFillable;
class QZFillableGradient;
class QZFillablePattern;
class QZFont;
class QZFontCache;
class QZGLProgram2D;
class QZJavaScriptView;
class QZSharedOpenGLContext;
class QZTexture;

// The 2D renderer. Primitives are transformed on the CPU, coloured with
// premultiplied vertex colours and batched into the shared vertex buffer;
// a batch is drawn in one call when its texture, program, blend function or
// uniforms must change, when the buffer is full and when something outside
// (a context switch, a present, a read-back) needs the pixels. Clips live in
// the depth buffer, path fills in the stencil buffer of one depth-stencil
// renderbuffer made on first need. Subclasses give the framebuffer its
// colour storage (a screen view or a texture).
//
// Every call that issues GL commands expects this context to be the script
// view's current rendering context. Main thread only.
class QZCanvasContext2D : public QZCanvasContext {
public:
    static constexpr int kStateStackSize = 16;

    QZCanvasContext2D(QZJavaScriptView* scriptView, int16_t width, int16_t height);
    ~QZCanvasContext2D() override;

    QZCanvasContext2D(const QZCanvasContext2D&) = delete;
    QZCanvasContext2D& operator=(const QZCanvasContext2D&) = delete;

    // Life of the framebuffers.
    void create() override;
    void resizeToWidth(int16_t width, int16_t height) override;
    void resetFramebuffer();
    void createStencilBufferOnce();
    void bindVertexBuffer();
    void prepare() override;
    void flushBuffers() override { flushBuffers(QZFlushReason::External); }
    void flushBuffers(QZFlushReason reason);
    std::shared_ptr<platform::GLContext> glContext() const override;

    // Batching. The caller sets program and texture first; pushing does
    // neither.
    void setTexture(const std::shared_ptr<QZTexture>& texture);
    void setProgram(QZGLProgram2D* program);
    // Room for `count` vertices in the batch (drawing the batch first when
    // it would not fit); the vertices are counted as written.
    QZVertex* reserveVertices(int count);
    void pushTri(float x1, float y1, float x2, float y2, float x3, float y3, RGBAColor color,
                 const QZAffineTransform& transform);
    void pushQuad(QZVector2 v1, QZVector2 v2, QZVector2 v3, QZVector2 v4, RGBAColor color,
                  const QZAffineTransform& transform);
    void pushRect(float x, float y, float w, float h, RGBAColor color, const QZAffineTransform& transform);
    void pushTexturedRect(float x, float y, float w, float h, float tx, float ty, float tw, float th, RGBAColor color,
                          const QZAffineTransform& transform);
    void pushFilledRect(float x, float y, float w, float h, QZFillable* fillable, RGBAColor color,
                        const QZAffineTransform& transform);
    void pushGradientRect(float x, float y, float w, float h, QZFillableGradient& gradient, RGBAColor color,
                          const QZAffineTransform& transform);
    void pushPatternedRect(float x, float y, float w, float h, QZFillablePattern& pattern, RGBAColor color,
                           const QZAffineTransform& transform);

    // Six vertices (two triangles) of a rectangle under a transform, with
    // texture coordinates.
    static void writeRect(QZVertex* vertices, float x, float y, float w, float h, float tx, float ty, float tw,
                          float th, RGBAColor color, const QZAffineTransform& transform);
    // Plain-colour fills that count in the stencil go through the fill run
    // (QZFillRun). Joining adds the fill to the run in wait and fails when
    // there is none, when something was batched since it began, or when the
    // fill does not fit. Starting draws what waits first, and fails for a
    // path too large to be copied into a run.
    bool joinFillRun(const QZPath& path, QZFillRule rule);
    bool startFillRun(const QZPath& path, QZFillRule rule);

    // The vertex colour of a state colour, and of the opaque white that fill
    // objects and images draw with, under globalAlpha and the composite
    // operation's alpha factor.
    RGBAColor vertexColor(RGBAColor color) const;
    RGBAColor vertexWhite() const;

    // State.
    void save();
    void restore();
    void rotate(float angle);
    void translate(float x, float y);
    void scale(float x, float y);
    void transform(float a, float b, float c, float d, float tx, float ty);
    void setTransform(float a, float b, float c, float d, float tx, float ty);
    QZCompositeOp globalCompositeOperation() const { return state_->globalCompositeOperation; }
    void setGlobalCompositeOperation(QZCompositeOp op);
    const std::shared_ptr<QZFillable>& fillObject() const { return state_->fillObject; }
    void setFillObject(std::shared_ptr<QZFillable> fillObject) { state_->fillObject = std::move(fillObject); }
    bool imageSmoothingEnabled() const { return textureFilter_ == GL_LINEAR; }
    void setImageSmoothingEnabled(bool enabled);
    // Makes the region the state's clip and draws it into the depth buffer
    // (the path code hands in a copy of the current path).
    void clip(std::shared_ptr<QZClipRegion> region);
    void resetClip();
    QZCanvasState* state() { return state_; }
    const QZCanvasState* state() const { return state_; }
    int stateIndex() const { return stateIndex_; }
    float backingStoreRatio() const override { return backingStoreRatio_; }
    void setBackingStoreRatio(float ratio) { backingStoreRatio_ = ratio; }
    bool useRetinaResolution() const override { return useRetinaResolution_; }
    void setUseRetinaResolution(bool use) override { useRetinaResolution_ = use; }
    uint8_t stencilMask() const { return stencilMask_; }
    // Whether strokes may have left stencil bits since the last clear: the
    // next stroke bit is the first only right after one.
    bool stencilHoldsStrokeBits() const { return stencilMask_ != 1; }
    void setStencilMask(uint8_t mask) { stencilMask_ = mask; }

    // Reading pixels: sw x sh RGBA pixels, premultiplied, top row first when
    // flipped, one pixel per scale x scale block. A multisampled framebuffer
    // is resolved first and the resolved pixels are read.
    QZImagePixels getImageDataScaled(float scale, bool flipped, int16_t sx, int16_t sy, int16_t sw, int16_t sh);
    QZImagePixels getImageData(int16_t sx, int16_t sy, int16_t sw, int16_t sh);
    QZImagePixels getImageDataHD(int16_t sx, int16_t sy, int16_t sw, int16_t sh);

    // Rectangles, images and pixel writes (the script's drawing calls).
    // fillRect uses the fill object when there is one, else the fill colour;
    // clearRect makes the rectangle transparent black under the transform and
    // the clip, whatever globalAlpha and the fill are. drawImage takes its
    // source in texture pixels. The puts copy the texture's pixels
    // (premultiplied) over the canvas at (dx, dy) in canvas units, its size
    // divided by the scale, ignoring transform, globalAlpha and fill: plain
    // puts one texture pixel per canvas unit, HD one per device pixel.
    void fillRect(float x, float y, float w, float h);
    void clearRect(float x, float y, float w, float h);
    void drawImage(const std::shared_ptr<QZTexture>& texture, float sx, float sy, float sw, float sh, float dx, float dy,
                   float dw, float dh);
    void putImageDataScaled(const std::shared_ptr<QZTexture>& texture, float scale, float dx, float dy);
    void putImageData(const std::shared_ptr<QZTexture>& texture, float dx, float dy);
    void putImageDataHD(const std::shared_ptr<QZTexture>& texture, float dx, float dy);

    // Plain accessors.
    int16_t bufferWidth() const { return bufferWidth_; }
    int16_t bufferHeight() const { return bufferHeight_; }
    bool upsideDown() const { return upsideDown_; }
    GLuint viewFrameBuffer() const { return viewFrameBuffer_; }
    GLuint msaaFrameBuffer() const { return msaaFrameBuffer_; }
    GLuint stencilBuffer() const { return stencilBuffer_; }
    const std::shared_ptr<QZTexture>& currentTexture() const { return currentTexture_; }
    QZGLProgram2D* currentProgram() const { return currentProgram_; }
    int32_t vertexBufferIndex() const { return vertexBufferIndex_; }
    int32_t vertexBufferSize() const { return vertexBufferSize_; }
    QZSharedOpenGLContext* sharedGLContext() const { return sharedGLContext_; }
    QZJavaScriptView* scriptView() const { return scriptView_; }
    bool needsPresenting() const { return needsPresenting_; }

    // Text (fonts and text): drawn from the shared font cache's glyph atlases
    // at the content scale of backingStoreRatio x the transform's scale.
    // measureText issues no GL command of this context (glyph uploads run
    // under the share group's own context).
    void fillText(const std::u16string& text, float x, float y);
    void fillText(const std::string& utf8, float x, float y);
    void strokeText(const std::u16string& text, float x, float y);
    void strokeText(const std::string& utf8, float x, float y);
    QZTextMetrics measureText(const std::u16string& text);
    QZTextMetrics measureText(const std::string& utf8);
    const std::shared_ptr<const QZFontDescriptor>& font() const { return state_->font; }
    void setFont(std::shared_ptr<const QZFontDescriptor> font) { state_->font = std::move(font); }
    const std::shared_ptr<QZFontCache>& fontCache();

    // Paths (path building, fill, clip and stroke): the current path
    // follows the state's transform; non-finite arguments are ignored.
    const std::shared_ptr<QZPath>& path() const { return path_; }
    void beginPath();
    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void bezierCurveTo(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y);
    void quadraticCurveTo(float cpx, float cpy, float x, float y);
    void rect(float x, float y, float w, float h);
    void arcTo(float x1, float y1, float x2, float y2, float radius);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool antiClockwise);
    void fill(QZFillRule rule);
    void stroke();
    void clip(QZFillRule rule);
    void strokeRect(float x, float y, float w, float h);
    // Line settings; values that are not finite or not known are ignored.
    void setLineWidth(float width);
    void setMiterLimit(float limit);
    void setLineCap(int cap);
    void setLineJoin(int join);
    // The scale of the state's transform: device pixels per user unit.
    float transformScale() const;

    // Draw calls made, in all and by reason.
    uint64_t drawCallCount() const { return drawCalls_; }
    uint64_t flushCount(QZFlushReason reason) const { return flushCounts_[static_cast<size_t>(reason)]; }
    // How often full batches were handed to the driver (glFlush).
    uint64_t handOverCount() const { return handOvers_; }

    // Every this many full batches are handed to the driver.
    static constexpr uint32_t kFullBatchesPerHandOver = 4;

protected:
    // The text of the creation log lines: "no", or "yes (N samples)".
    std::string msaaDescription() const;
    // Copies the multisampled pixels into the view framebuffer. Runs under
    // whatever GL context is current: the bindings and the scissor test it
    // changes are put back.
    void resolveMultisample();
    // The screen target's ratio of device pixels to canvas units; never NaN
    // or infinite, also for a canvas of size 0.
    static float retinaScale(bool useRetinaResolution);
    // A new texture holding the whole framebuffer, canvas row 0 first, with
    // the backing-store ratio as its content scale.
    std::shared_ptr<QZTexture> snapshotTexture();

    GLuint viewFrameBuffer_ = 0;
    GLuint viewRenderBuffer_ = 0;
    GLuint msaaFrameBuffer_ = 0;
    GLuint msaaRenderBuffer_ = 0;
    GLuint stencilBuffer_ = 0;
    uint8_t stencilMask_ = 1;
    int16_t bufferWidth_ = 0;
    int16_t bufferHeight_ = 0;
    bool upsideDown_ = false;
    bool useRetinaResolution_ = false;
    float backingStoreRatio_ = 1;

private:
    // The one place where the batch's state is compared: draws the batch
    // when the wanted state differs and takes it over. True when it changed.
    bool changeBatchState(const QZBatchState& wanted);
    void handOverFullBatches();
    // Hands the vertices to the buffer object (orphaning it) and draws them
    // as triangles, counted under the reason.
    void drawTriangles(const QZVertex* vertices, size_t count, QZFlushReason reason);
    void drawFillRun();
    void applyBlend(QZCompositeOp op);
    void redrawClip();
    void stateTransformChanged();
    void deleteFramebuffers();
    void clearAtSameSize() override;

    GLint textureFilter_ = GL_LINEAR;
    std::shared_ptr<QZTexture> currentTexture_;
    QZGLProgram2D* currentProgram_ = nullptr; // not held: the shared context owns the programs
    QZBatchState batch_;
    QZVertex* vertexBuffer_ = nullptr;
    int32_t vertexBufferSize_ = 0;
    int32_t vertexBufferIndex_ = 0;
    int stateIndex_ = 0;
    std::array<QZCanvasState, kStateStackSize> stateStack_;
    QZCanvasState* state_ = nullptr;
    QZJavaScriptView* scriptView_ = nullptr;           // not held
    QZSharedOpenGLContext* sharedGLContext_ = nullptr; // not held: the script view holds it
    std::shared_ptr<platform::GLContext> glContext2D_;
    uint64_t drawCalls_ = 0;
    // Paths: the current path, in device space.
    std::shared_ptr<QZPath> path_ = std::make_shared<QZPath>();
    // Fills waiting to be drawn before the batch.
    QZFillRun fillRun_;
    // Text: the shared font cache, held from the first text call.
    float textContentScale() const;
    std::shared_ptr<QZFontCache> fontCache_;
    std::array<uint64_t, kQZFlushReasonCount> flushCounts_{};
    uint32_t fullBatchesSinceHandOver_ = 0;
    uint64_t handOvers_ = 0;
};
