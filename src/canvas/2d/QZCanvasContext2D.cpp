/*
 * Implements a 2D canvas drawing context on OpenGL ES. The context owns the canvas framebuffers
 * (optionally multisampled), a fixed stack of drawing states, and a client-side vertex batch that
 * draw calls append transformed triangles to. Each draw chooses its program, texture, blend and
 * uniforms through a batch state; any change of those flushes the batch first, so each flush is
 * one draw call under one state. Path fills may gather into a fill run (stencil fans, then cover
 * quads) drawn ahead of the batch. Clips live in the depth buffer, which is made together with the
 * stencil on first need and redrawn after each reset. Read-back resolves multisampling and copies
 * a clamped, scaled block.
 */
#include "canvas/2d/QZCanvasContext2D.h"

#include "canvas/2d/QZFillableGradient.h"
#include "canvas/2d/QZFillablePattern.h"
#include "canvas/QZGLState.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/shaders/QZGLProgram2DRadialGradient.h"
#include "canvas/texture/QZPixelStoreScope.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/text/QZFont.h"
#include "canvas/text/QZFontCache.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"

#include "platform/gl/GLContext.h"
#include "platform/Log.h"
#include "platform/ui/Screen.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Truncation toward zero into a byte; anything outside 0..255 (or NaN, from
// a bad globalAlpha) saturates instead of being undefined.
bool allFinite(std::initializer_list<float> values)
{
    // An empty list is true; callers drop a whole path or transform call when any argument is
    // Infinity or NaN.
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

uint8_t truncToByte(float value)
{
    // `!(value > 0)` catches NaN as well as zero and negatives. Example: 127.9 gives 127, -3 gives
    // 0, 300 gives 255.
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

// Truncation toward zero into a buffer extent; NaN and negatives give 0.
int16_t truncToExtent(float value)
{
    // Same shape as truncToByte with the int16_t ceiling: 1280.6 gives 1280, 40000 gives 32767.
    if (!(value > 0))
        return 0;
    if (value >= 32767)
        return 32767;
    return static_cast<int16_t>(value);
}

} // namespace

// Without a script view or its GL context, the shared context, 2D GL context and vertex buffer
// stay unset; the draw methods that check sharedGLContext_ then return early.
QZCanvasContext2D::QZCanvasContext2D(QZJavaScriptView* scriptView, int16_t width, int16_t height)
    : scriptView_(scriptView)
{
    if (scriptView_ && scriptView_->openGLContext()) {
        sharedGLContext_ = scriptView_->openGLContext().get();
        glContext2D_ = sharedGLContext_->glContext2D();
        vertexBuffer_ = sharedGLContext_->vertexBuffer();
        vertexBufferSize_ = QZSharedOpenGLContext::kVertexBufferCapacity;
    }
    // state_ always names stateStack_[stateIndex_]; save and restore move both together.
    state_ = &stateStack_[0];
    // Logical size and buffer size start equal; resizeToWidth later scales the buffer by the
    // backing-store ratio.
    width_ = bufferWidth_ = width;
    height_ = bufferHeight_ = height;
    // Multisampling starts off with two samples preset; create() builds the multisampled pair only
    // if it has been switched on by then.
    msaaEnabled_ = false;
    msaaSamples_ = 2;
}

QZCanvasContext2D::~QZCanvasContext2D()
{
    // The names belong to the shared 2D GL context, which may not be the one
    // current now (a WebGL context, or none).
    platform::GLContext* previous = platform::GLContext::current();
    // The previous context is held as a shared_ptr so it can be made current again at the end;
    // with none current, null is restored.
    std::shared_ptr<platform::GLContext> remembered = previous ? previous->shared_from_this() : nullptr;
    if (glContext2D_ && glContext2D_ != remembered)
        platform::GLContext::setCurrent(glContext2D_);
    // Only levels up to stateIndex_ can still hold a fill object or clip, since restore releases
    // both on the level it pops.
    for (int i = 0; i <= stateIndex_; ++i) {
        stateStack_[i].fillObject.reset();
        stateStack_[i].clipPath.reset();
    }
    // Framebuffers and the texture are released while the 2D context is current, before switching
    // back.
    deleteFramebuffers();
    currentTexture_.reset();
    if (glContext2D_ && glContext2D_ != remembered)
        platform::GLContext::setCurrent(remembered);
}

void QZCanvasContext2D::deleteFramebuffers()
{
    // Without a 2D GL context the names are left as they are.
    if (!glContext2D_)
        return;
    // Each name is zeroed after deletion, so a second call, or a check such as resetFramebuffer's,
    // sees it as absent.
    for (GLuint* framebuffer : {&viewFrameBuffer_, &msaaFrameBuffer_}) {
        if (*framebuffer)
            glDeleteFramebuffers(1, framebuffer);
        *framebuffer = 0;
    }
    for (GLuint* renderbuffer : {&viewRenderBuffer_, &msaaRenderBuffer_, &stencilBuffer_}) {
        if (*renderbuffer)
            glDeleteRenderbuffers(1, renderbuffer);
        *renderbuffer = 0;
    }
}

std::shared_ptr<platform::GLContext> QZCanvasContext2D::glContext() const
{
    return glContext2D_;
}

// ---- Framebuffers --------------------------------------------------------------

void QZCanvasContext2D::create()
{
    // Multisampled storage and its resolve are OpenGL ES 3 calls; without
    // them the canvas draws single-sampled.
    if (msaaEnabled_ && !QZPixelStoreScope::contextIsES3())
        msaaEnabled_ = false;
    // The multisample pair gets names here but storage only in resetFramebuffer, reached through
    // resizeToWidth below.
    if (msaaEnabled_) {
        glGenFramebuffers(1, &msaaFrameBuffer_);
        glGenRenderbuffers(1, &msaaRenderBuffer_);
    }
    // The view framebuffer and renderbuffer are bound as the current targets; later prepare()
    // calls pick between them and the multisampled pair.
    glGenFramebuffers(1, &viewFrameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
    glGenRenderbuffers(1, &viewRenderBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer_);

    // Fixed state for all 2D drawing: no culling, so triangles of either winding draw; blending
    // on; and a depth function that passes everything until a clip sets GL_EQUAL.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    glDepthFunc(GL_ALWAYS);

    // Sizing comes last so storage, viewport and the first clear follow the final multisampling
    // decision.
    resizeToWidth(width_, height_);
}

float QZCanvasContext2D::retinaScale(bool useRetinaResolution)
{
    // Only a screen scale of exactly 2 doubles the buffer; any other scale, or retina off, gives
    // 1.
    return useRetinaResolution && platform::Screen::main().scale() == 2.0f ? 2.0f : 1.0f;
}

void QZCanvasContext2D::resizeToWidth(int16_t width, int16_t height)
{
    width_ = width;
    height_ = height;
    const float ratio = retinaScale(useRetinaResolution_);
    backingStoreRatio_ = ratio;
    // Example: width 300 at ratio 2 gives a buffer width of 600; a product past 32767 saturates
    // there.
    bufferWidth_ = truncToExtent(ratio * static_cast<float>(width));
    bufferHeight_ = truncToExtent(ratio * static_cast<float>(height));
    resetFramebuffer();
}

void QZCanvasContext2D::resetFramebuffer()
{
    // The depth-stencil buffer has the old size, so it is deleted here and made again at the new
    // size only when createStencilBufferOnce next runs.
    if (stencilBuffer_) {
        glDeleteRenderbuffers(1, &stencilBuffer_);
        stencilBuffer_ = 0;
    }
    // The multisampled colour storage is reallocated at the new buffer size, with msaaSamples_
    // samples in RGBA8.
    if (msaaEnabled_ && msaaFrameBuffer_ && msaaRenderBuffer_) {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaaSamples_, GL_RGBA8, bufferWidth_, bufferHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaRenderBuffer_);
    }
    // prepare() binds the drawing framebuffer, viewport, blend and vertex layout, so the clear
    // below reaches the buffer draws will use.
    prepare();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    needsPresenting_ = true;
    // The depth buffer went with the old size: a clip in force must be drawn
    // again, or the depth test would compare against an empty buffer.
    redrawClip();
}

void QZCanvasContext2D::createStencilBufferOnce()
{
    // One combined depth-stencil renderbuffer serves both the fill-run stencil counts and the
    // clip's depth values.
    if (stencilBuffer_)
        return;
    glGenRenderbuffers(1, &stencilBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, stencilBuffer_);
    // Its sample count must match the colour attachment's, or GL reports the framebuffer
    // incomplete.
    if (msaaEnabled_)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaaSamples_, GL_DEPTH24_STENCIL8, bufferWidth_, bufferHeight_);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, bufferWidth_, bufferHeight_);
    // It is attached to whichever framebuffer is bound now, which prepare() made the drawing one.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer_);
    // The colour renderbuffer that prepare() bound is bound again, so later renderbuffer calls see
    // the same binding as before.
    glBindRenderbuffer(GL_RENDERBUFFER, msaaEnabled_ ? msaaRenderBuffer_ : viewRenderBuffer_);

    {
        // A clear obeys the write masks, which a clip or a stroke may have
        // left off.
        QZWriteMaskScope openMasks;
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // The depth test stays on from here; prepare() also keeps it on whenever the stencil buffer
    // exists.
    glEnable(GL_DEPTH_TEST);
}

void QZCanvasContext2D::bindVertexBuffer()
{
    // The batch is built in client memory and handed whole to a buffer object
    // (orphaned) at each draw: Mesa's software driver draws from one far more
    // cheaply than from client arrays it must copy into upload buffers.
    glBindBuffer(GL_ARRAY_BUFFER, sharedGLContext_ ? sharedGLContext_->vertexBufferObject() : 0);
    // With a buffer object bound the pointers are byte offsets into it.
    const auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    // All three attributes are set up on every call, because drawFillRun repoints the position
    // attribute at a packed array and calls this to restore the interleaved layout.
    glEnableVertexAttribArray(kQZVertexAttributePos);
    glEnableVertexAttribArray(kQZVertexAttributeUv);
    glEnableVertexAttribArray(kQZVertexAttributeColor);
    glVertexAttribPointer(kQZVertexAttributePos, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex), offset(offsetof(QZVertex, pos)));
    glVertexAttribPointer(kQZVertexAttributeUv, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex), offset(offsetof(QZVertex, uv)));
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kQZVertexAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QZVertex),
                          offset(offsetof(QZVertex, color)));
}

void QZCanvasContext2D::prepare()
{
    // With multisampling on, draws go to the multisampled buffer; resolveMultisample copies it
    // into the view buffer when pixels are read.
    if (msaaEnabled_) {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderBuffer_);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer_);
    }
    glViewport(0, 0, bufferWidth_, bufferHeight_);
    glActiveTexture(GL_TEXTURE0);

    // The batch state is rebuilt from scratch: texture and program are cleared, so the next
    // setTexture and setProgram differ and bind again, and the blend matches what glBlendFunc was
    // just given.
    const QZCompositeOpBlend& blend = compositeOpBlend(state_->globalCompositeOperation);
    glBlendFunc(blend.source, blend.destination);
    currentTexture_.reset();
    currentProgram_ = nullptr;
    batch_ = QZBatchState{};
    batch_.blendSource = blend.source;
    batch_.blendDestination = blend.destination;

    bindVertexBuffer();
    if (stencilBuffer_)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // With a clip in force only fragments whose depth equals the clip's pass; otherwise every
    // fragment passes.
    glDepthFunc(state_->clipPath ? GL_EQUAL : GL_ALWAYS);
    needsPresenting_ = true;
}

void QZCanvasContext2D::flushBuffers(QZFlushReason reason)
{
    // A waiting fill run was begun before anything now in the batch.
    if (!fillRun_.empty())
        drawFillRun();
    // An empty batch issues no draw, so extra flushes cost nothing.
    if (vertexBufferIndex_ == 0)
        return;
    // The batch always starts at the front of the shared vertex buffer, and the index is reset so
    // the next reserve starts at zero.
    drawTriangles(vertexBuffer_, static_cast<size_t>(vertexBufferIndex_), reason);
    vertexBufferIndex_ = 0;
    // Only flushes caused by a full buffer count towards a glFlush hand-over.
    if (reason == QZFlushReason::BufferFull)
        handOverFullBatches();
}

void QZCanvasContext2D::drawTriangles(const QZVertex* vertices, size_t count, QZFlushReason reason)
{
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(QZVertex)), vertices, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    needsPresenting_ = true;
    // Each draw and its reason are counted; the fill run's cover pass counts as External.
    ++drawCalls_;
    ++flushCounts_[static_cast<size_t>(reason)];
}

// The software driver starts rasterising a frame's triangles only when GL is
// flushed, and until then only bins them on this thread: a frame of ten
// thousand rectangles, sprites or glyphs was binned whole and then
// rasterised whole at the read-back, one after the other. Handing full
// batches over every few of them lets the driver's threads rasterise them
// while the script builds the next ones (a frame of 20,000 rectangles went
// from 33 to 26 ms). Only full batches count, so a frame of a few hundred
// calls, or of draws that each change state, costs nothing extra.
void QZCanvasContext2D::handOverFullBatches()
{
    // The count grows only here and resets only on a hand-over: the kQZ...-th full flush in a row
    // since the last one calls glFlush.
    if (++fullBatchesSinceHandOver_ < kFullBatchesPerHandOver)
        return;
    glFlush();
    fullBatchesSinceHandOver_ = 0;
    ++handOvers_;
}

void QZCanvasContext2D::clearAtSameSize()
{
    // Pending triangles are drawn first, or they would land on top of the clear.
    flushBuffers();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// ---- Fill runs -----------------------------------------------------------------

bool QZCanvasContext2D::joinFillRun(const QZPath& path, QZFillRule rule)
{
    // A fill joins the waiting run only while nothing has been batched after the run, so drawing
    // order is kept; canJoin decides whether the path and rule fit.
    if (vertexBufferIndex_ != 0 || !fillRun_.canJoin(path, rule))
        return false;
    // The colour is fixed now, from the current fillColor, globalAlpha and composite op.
    fillRun_.add(path, rule, vertexColor(state_->fillColor));
    return true;
}

bool QZCanvasContext2D::startFillRun(const QZPath& path, QZFillRule rule)
{
    // A path whose fans exceed kMaxFanVertices is refused before anything is flushed or created.
    if (QZFillRun::fanVertexCount(path) > QZFillRun::kMaxFanVertices)
        return false;
    // The flush empties the batch, which joinFillRun requires; the stencil buffer must exist
    // before the counting pass.
    flushBuffers();
    createStencilBufferOnce();
    fillRun_.add(path, rule, vertexColor(state_->fillColor));
    return true;
}

// The state of the run's draws is the batch's, as the fills found it: the
// flat program, the blend and the clip of their time, since any change of
// them flushes first.
void QZCanvasContext2D::drawFillRun()
{
    bindVertexBuffer();
    // First pass: the fans go into the stencil under the run's fill rule.
    QZPath::beginCounting(fillRun_.rule());
    const std::vector<QZVector2>& fans = fillRun_.fanVertices();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fans.size() * sizeof(QZVector2)), fans.data(),
                 GL_STREAM_DRAW);
    // The fan data is bare QZVector2 positions, packed tight, so the position pointer is
    // redirected with stride 0 for this draw.
    glVertexAttribPointer(kQZVertexAttributePos, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fans.size()));

    // The interleaved layout comes back for the cover quads, which carry uv and colour.
    bindVertexBuffer();
    QZPath::beginCovering(QZPolygonTarget::Colour);
    const std::vector<QZVertex>& covers = fillRun_.coverVertices();
    drawTriangles(covers.data(), covers.size(), QZFlushReason::External);
    QZPath::endCovering(QZPolygonTarget::Colour);
    // Clearing the run lets the next flush skip it and lets a new run start.
    fillRun_.clear();
}

// ---- Batching ------------------------------------------------------------------

bool QZCanvasContext2D::changeBatchState(const QZBatchState& wanted)
{
    // Identical state flushes nothing, which is what lets consecutive draws with the same program,
    // texture and blend share one batch.
    if (wanted == batch_)
        return false;
    QZFlushReason reason = QZFlushReason::UniformChange;
    // The reason names the first difference in the order texture, program, blend; anything else
    // (the radial uniforms) counts as a uniform change.
    if (wanted.texture != batch_.texture)
        reason = QZFlushReason::TextureChange;
    else if (wanted.program != batch_.program)
        reason = QZFlushReason::ProgramChange;
    else if (wanted.blendSource != batch_.blendSource || wanted.blendDestination != batch_.blendDestination)
        reason = QZFlushReason::BlendChange;
    // Flushing before adopting the new state draws the pending triangles under the state they were
    // pushed with.
    flushBuffers(reason);
    batch_ = wanted;
    return true;
}

void QZCanvasContext2D::setTexture(const std::shared_ptr<QZTexture>& texture)
{
    // Raw pointers are compared, so another shared_ptr to the same texture binds nothing new.
    QZBatchState wanted = batch_;
    wanted.texture = texture.get();
    if (!changeBatchState(wanted))
        return;
    // currentTexture_ keeps the texture alive while the batch refers to it only by raw pointer.
    currentTexture_ = texture;
    if (currentTexture_)
        currentTexture_->bindWithFilter(textureFilter_);
}

void QZCanvasContext2D::setProgram(QZGLProgram2D* program)
{
    QZBatchState wanted = batch_;
    wanted.program = program;
    // A program change drops the radial uniforms, so pushGradientRect sets them again after any
    // switch of program.
    wanted.uniformsSet = false;
    wanted.uniforms = {};
    if (!changeBatchState(wanted))
        return;
    currentProgram_ = program;
    if (!program)
        return;
    glUseProgram(program->program());
    const float screenHeight = static_cast<float>(height_);
    // The screen-size uniform uses the logical size; a negative height flips the y axis when
    // upsideDown_ is set.
    glUniform2f(program->screen(), static_cast<float>(width_), upsideDown_ ? -screenHeight : screenHeight);
}

QZVertex* QZCanvasContext2D::reserveVertices(int count)
{
    // The caller must not ask for more than the buffer holds. Example: size 1000, index 995, count
    // 6: 995 >= 994, so the batch is drawn and the six vertices go at 0.
    if (vertexBufferIndex_ >= vertexBufferSize_ - count)
        flushBuffers(QZFlushReason::BufferFull);
    // The returned pointer stays valid only until the next flush.
    QZVertex* vertices = vertexBuffer_ + vertexBufferIndex_;
    vertexBufferIndex_ += count;
    return vertices;
}

void QZCanvasContext2D::pushTri(float x1, float y1, float x2, float y2, float x3, float y3, RGBAColor color,
                                const QZAffineTransform& transform)
{
    QZVector2 p1{x1, y1};
    QZVector2 p2{x2, y2};
    QZVector2 p3{x3, y3};
    // Vertices are transformed on the CPU, so the batch holds final positions and one draw can mix
    // transforms.
    if (!transform.isIdentity()) {
        p1 = transform.apply(p1);
        p2 = transform.apply(p2);
        p3 = transform.apply(p3);
    }
    QZVertex* v = reserveVertices(3);
    v[0] = {p1, {0, 0}, color};
    v[1] = {p2, {0, 0}, color};
    v[2] = {p3, {0, 0}, color};
}

void QZCanvasContext2D::pushQuad(QZVector2 v1, QZVector2 v2, QZVector2 v3, QZVector2 v4, RGBAColor color,
                                 const QZAffineTransform& transform)
{
    if (!transform.isIdentity()) {
        v1 = transform.apply(v1);
        v2 = transform.apply(v2);
        v3 = transform.apply(v3);
        v4 = transform.apply(v4);
    }
    // Two triangles, v1 v2 v3 and v2 v3 v4, so v1 and v4 must be opposite corners.
    QZVertex* v = reserveVertices(6);
    v[0] = {v1, {0, 0}, color};
    v[1] = {v2, {0, 0}, color};
    v[2] = {v3, {0, 0}, color};
    v[3] = {v2, {0, 0}, color};
    v[4] = {v3, {0, 0}, color};
    v[5] = {v4, {0, 0}, color};
}

void QZCanvasContext2D::writeRect(QZVertex* v, float x, float y, float w, float h, float tx, float ty, float tw,
                                  float th, RGBAColor color, const QZAffineTransform& transform)
{
    QZVector2 topLeft{x, y};
    QZVector2 topRight{x + w, y};
    QZVector2 bottomLeft{x, y + h};
    QZVector2 bottomRight{x + w, y + h};
    if (!transform.isIdentity()) {
        topLeft = transform.apply(topLeft);
        topRight = transform.apply(topRight);
        bottomLeft = transform.apply(bottomLeft);
        bottomRight = transform.apply(bottomRight);
    }
    const QZVector2 uvTopLeft{tx, ty};
    const QZVector2 uvTopRight{tx + tw, ty};
    const QZVector2 uvBottomLeft{tx, ty + th};
    const QZVector2 uvBottomRight{tx + tw, ty + th};
    // The same split as pushQuad, with the top-right and bottom-left corners shared; each uv
    // follows the untransformed corner.
    v[0] = {topLeft, uvTopLeft, color};
    v[1] = {topRight, uvTopRight, color};
    v[2] = {bottomLeft, uvBottomLeft, color};
    v[3] = {topRight, uvTopRight, color};
    v[4] = {bottomLeft, uvBottomLeft, color};
    v[5] = {bottomRight, uvBottomRight, color};
}

void QZCanvasContext2D::pushRect(float x, float y, float w, float h, RGBAColor color, const QZAffineTransform& transform)
{
    writeRect(reserveVertices(6), x, y, w, h, 0, 0, 0, 0, color, transform);
}

void QZCanvasContext2D::pushTexturedRect(float x, float y, float w, float h, float tx, float ty, float tw, float th,
                                         RGBAColor color, const QZAffineTransform& transform)
{
    // For a texture stored flipped, the v range is mirrored: ty 0.25, th 0.5 becomes ty 0.75, th
    // -0.5, so the rectangle samples 0.75 down to 0.25.
    if (currentTexture_ && currentTexture_->drawFlippedY()) {
        ty = 1 - ty;
        th = -th;
    }
    writeRect(reserveVertices(6), x, y, w, h, tx, ty, tw, th, color, transform);
}

void QZCanvasContext2D::pushFilledRect(float x, float y, float w, float h, QZFillable* fillable, RGBAColor color,
                                       const QZAffineTransform& transform)
{
    // A fillable of any other type draws nothing.
    if (auto* pattern = dynamic_cast<QZFillablePattern*>(fillable))
        pushPatternedRect(x, y, w, h, *pattern, color, transform);
    else if (auto* gradient = dynamic_cast<QZFillableGradient*>(fillable))
        pushGradientRect(x, y, w, h, *gradient, color, transform);
}

void QZCanvasContext2D::pushGradientRect(float x, float y, float w, float h, QZFillableGradient& gradient,
                                         RGBAColor color, const QZAffineTransform& transform)
{
    if (!sharedGLContext_)
        return;
    const QZVector2 p1 = gradient.p1();
    const QZVector2 p2 = gradient.p2();
    switch (gradient.type()) {
    case QZGradientType::Linear: {
        // A linear gradient uses the plain texture program; its look-up texture is sampled at u =
        // 0 at p1 and u = 1 at p2.
        setProgram(sharedGLContext_->glProgram2DTexture());
        setTexture(gradient.texture());
        const float dx = p2.x - p1.x;
        const float dy = p2.y - p1.y;
        const float lengthSquared = dx * dx + dy * dy;
        // Coinciding points give no direction and paint nothing: the
        // rectangle is still drawn, transparent, so a path's cover pass
        // resets its stencil and the composite operation sees the area.
        const RGBAColor paint = lengthSquared == 0 ? RGBAColor{0, 0, 0, 0} : color;
        const auto uvAt = [&](float px, float py) -> QZVector2 {
            if (lengthSquared == 0)
                return {0, 0};
            const float ox = px - p1.x;
            const float oy = py - p1.y;
            // u is the projection onto p1→p2 and v the perpendicular part, both divided by |d|².
            // Example: p1 (0,0), p2 (100,0), point (50,20): u 0.5, v 0.2.
            return {(ox * dx + oy * dy) / lengthSquared, (ox * -dy + oy * dx) / lengthSquared};
        };
        QZVertex* v = reserveVertices(6);
        // writeRect sets the positions and colour; the uvs are then overwritten per corner in its
        // vertex order, so the shared corners 1/3 and 2/4 get equal values.
        writeRect(v, x, y, w, h, 0, 0, 0, 0, paint, transform);
        v[0].uv = uvAt(x, y);
        v[1].uv = v[3].uv = uvAt(x + w, y);
        v[2].uv = v[4].uv = uvAt(x, y + h);
        v[5].uv = uvAt(x + w, y + h);
        break;
    }
    case QZGradientType::Radial: {
        // The radial program takes the start circle and the offset to the end circle as two vec3
        // uniforms; a change in them flushes as a uniform change.
        QZGLProgram2DRadialGradient* program = sharedGLContext_->glProgram2DRadialGradient();
        setProgram(program);
        QZBatchState wanted = batch_;
        wanted.uniformsSet = true;
        wanted.uniforms = {p1.x, p1.y, gradient.r1(), p2.x - p1.x, p2.y - p1.y, gradient.r2() - gradient.r1()};
        if (changeBatchState(wanted)) {
            glUniform3f(program->inner(), wanted.uniforms[0], wanted.uniforms[1], wanted.uniforms[2]);
            glUniform3f(program->diff(), wanted.uniforms[3], wanted.uniforms[4], wanted.uniforms[5]);
        }
        setTexture(gradient.texture());
        // The texture coordinates passed are the rectangle's own x, y, w, h rather than a 0..1
        // range.
        pushTexturedRect(x, y, w, h, x, y, w, h, color, transform);
        break;
    }
    }
}

void QZCanvasContext2D::pushPatternedRect(float x, float y, float w, float h, QZFillablePattern& pattern,
                                          RGBAColor color, const QZAffineTransform& transform)
{
    if (!sharedGLContext_)
        return;
    std::shared_ptr<QZTexture> texture = pattern.texture();
    if (!texture)
        return;
    // The pattern's size is in canvas units: a 128-pixel texture at content scale 2 repeats every
    // 64 units.
    const float scale = texture->contentScale();
    const float pw = static_cast<float>(texture->width()) / scale;
    const float ph = static_cast<float>(texture->height()) / scale;
    // This also catches NaN.
    if (!(pw > 0) || !(ph > 0))
        return;
    const QZPatternRepeat repeat = pattern.repeat();

    // The pattern starts at the canvas origin. On an axis it does not repeat
    // along, it covers [0, size) only: the drawn part is the rectangle's
    // overlap with that span, and no wrapped copy may show left of or above
    // the origin.
    float px = x;
    float py = y;
    float dw = w;
    float dh = h;
    if (!(repeat & kQZPatternRepeatX)) {
        // Example, no x repeat, pattern 64 wide: x -10, w 100 gives px 0 and dw 64.
        px = std::max(x, 0.0f);
        dw = std::min(x + w, pw) - px;
    }
    if (!(repeat & kQZPatternRepeatY)) {
        py = std::max(y, 0.0f);
        dh = std::min(y + h, ph) - py;
    }
    const bool drawsPattern = dw > 0 && dh > 0;
    if (drawsPattern) {
        setProgram(sharedGLContext_->glProgram2DPattern());
        setTexture(texture);
        // The uvs are positions divided by the pattern size: px 0, dw 64 over pw 64 gives u from 0
        // to 1.
        pushTexturedRect(px, py, dw, dh, px / pw, py / ph, dw / pw, dh / ph, color, transform);
    }
    // When the pattern covers the whole rectangle, no transparent part is left to draw.
    if (drawsPattern && dw == w && dh == h)
        return;

    // The rest of the rectangle is transparent: under operations that
    // replace the destination it must become transparent too, but the
    // pattern just drawn must stay. Cover only the uncovered bands.
    setProgram(sharedGLContext_->glProgram2DFlat());
    const RGBAColor clear{0, 0, 0, 0};
    if (!drawsPattern) {
        pushRect(x, y, w, h, clear, transform);
        return;
    }
    // The bands above and below span the full width, and the left and right bands only the
    // pattern's rows, so no area is drawn twice.
    if (py > y)
        pushRect(x, y, w, py - y, clear, transform);
    if (py + dh < y + h)
        pushRect(x, py + dh, w, y + h - (py + dh), clear, transform);
    if (px > x)
        pushRect(x, py, px - x, dh, clear, transform);
    if (px + dw < x + w)
        pushRect(px + dw, py, x + w - (px + dw), dh, clear, transform);
}

RGBAColor QZCanvasContext2D::vertexColor(RGBAColor color) const
{
    // The colour is premultiplied by its alpha times globalAlpha, and the alpha byte is further
    // scaled by the op's alphaFactor. Example: r 200, a 128, globalAlpha 0.5, factor 1: k ≈ 0.251,
    // r 50, a 64.
    const float alpha = state_->globalAlpha;
    const float factor = compositeOpBlend(state_->globalCompositeOperation).alphaFactor;
    const float k = alpha * static_cast<float>(color.a) / 255.0f;
    return {truncToByte(static_cast<float>(color.r) * k), truncToByte(static_cast<float>(color.g) * k),
            truncToByte(static_cast<float>(color.b) * k), truncToByte(alpha * (static_cast<float>(color.a) * factor))};
}

RGBAColor QZCanvasContext2D::vertexWhite() const
{
    const float alpha = state_->globalAlpha;
    const float factor = compositeOpBlend(state_->globalCompositeOperation).alphaFactor;
    // This is opaque white through the same rule: globalAlpha 0.5 with factor 1 gives rgb 127 and
    // alpha 127, which tints textures and fill objects.
    const uint8_t white = truncToByte(alpha * 255.0f / 255.0f * 255.0f);
    return {white, white, white, truncToByte(alpha * (factor * 255.0f))};
}

// ---- State ---------------------------------------------------------------------

void QZCanvasContext2D::save()
{
    // A save on the last slot only logs and leaves the state as it is.
    if (stateIndex_ == kStateStackSize - 1) {
        platform::Log::line("Warning: QZ_CANVAS_STATE_STACK_SIZE (" + std::to_string(kStateStackSize) + ") reached");
        return;
    }
    // The whole state is copied, so the new level shares its fill object and clip pointers with
    // the level below.
    stateStack_[stateIndex_ + 1] = stateStack_[stateIndex_];
    ++stateIndex_;
    state_ = &stateStack_[stateIndex_];
}

void QZCanvasContext2D::restore()
{
    // A restore at the bottom level does nothing.
    if (stateIndex_ == 0)
        return;
    const QZCompositeOp oldOp = state_->globalCompositeOperation;
    const std::shared_ptr<QZClipRegion> oldClip = state_->clipPath;
    // The popped level's fill object and clip are released now, so levels above stateIndex_ hold
    // no references.
    state_->fillObject.reset();
    // A clip set on this level alone clears the depth buffer; a clip shared with the level below
    // is just dropped, with its depth values still in place.
    if (oldClip && oldClip != stateStack_[stateIndex_ - 1].clipPath)
        resetClip();
    else
        state_->clipPath.reset();
    --stateIndex_;
    state_ = &stateStack_[stateIndex_];
    // The path's transform follows the restored matrix.
    stateTransformChanged();
    if (state_->globalCompositeOperation != oldOp) {
        // The op the state holds now is the one to apply: set it through the
        // setter from the old one, so the flush rule applies.
        const QZCompositeOp restored = state_->globalCompositeOperation;
        state_->globalCompositeOperation = oldOp;
        setGlobalCompositeOperation(restored);
    }
    // A different clip on the restored level is drawn back into the depth buffer that was just
    // cleared.
    if (state_->clipPath && state_->clipPath != oldClip)
        redrawClip();
}

void QZCanvasContext2D::stateTransformChanged()
{
    // The current path keeps its points in device space: points added from
    // now on are mapped by the new transform, earlier ones stay.
    path_->setTransform(state_->transform);
}

namespace {

// One Infinity or NaN would poison the matrix and stop all later drawing
// until the next finite setTransform; browsers ignore such a call.
bool transformArgumentsFinite(std::initializer_list<float> values)
{
    if (allFinite(values))
        return true;
    // The warning is logged once per process; later such calls are ignored silently.
    static bool warned = false;
    if (!warned) {
        warned = true;
        platform::Log::line("Warning: a transform with a value that is not finite is ignored");
    }
    return false;
}

} // namespace

void QZCanvasContext2D::rotate(float angle)
{
    // Each transform method checks all its arguments first, then tells the path about the new
    // matrix.
    if (!transformArgumentsFinite({angle}))
        return;
    state_->transform = state_->transform.concatenatedAfter(QZAffineTransform::rotation(angle));
    stateTransformChanged();
}

void QZCanvasContext2D::translate(float x, float y)
{
    if (!transformArgumentsFinite({x, y}))
        return;
    state_->transform = state_->transform.concatenatedAfter(QZAffineTransform::translation(x, y));
    stateTransformChanged();
}

void QZCanvasContext2D::scale(float x, float y)
{
    if (!transformArgumentsFinite({x, y}))
        return;
    state_->transform = state_->transform.concatenatedAfter(QZAffineTransform::scale(x, y));
    stateTransformChanged();
}

void QZCanvasContext2D::transform(float a, float b, float c, float d, float tx, float ty)
{
    if (!transformArgumentsFinite({a, b, c, d, tx, ty}))
        return;
    state_->transform = state_->transform.concatenatedAfter({a, b, c, d, tx, ty});
    stateTransformChanged();
}

void QZCanvasContext2D::setTransform(float a, float b, float c, float d, float tx, float ty)
{
    if (!transformArgumentsFinite({a, b, c, d, tx, ty}))
        return;
    state_->transform = {a, b, c, d, tx, ty};
    stateTransformChanged();
}

void QZCanvasContext2D::applyBlend(QZCompositeOp op)
{
    const QZCompositeOpBlend& blend = compositeOpBlend(op);
    QZBatchState wanted = batch_;
    wanted.blendSource = blend.source;
    wanted.blendDestination = blend.destination;
    // glBlendFunc is called only when the blend differs from the batch's, after pending triangles
    // were drawn under the old one.
    if (changeBatchState(wanted))
        glBlendFunc(blend.source, blend.destination);
}

void QZCanvasContext2D::setGlobalCompositeOperation(QZCompositeOp op)
{
    // Out-of-range values are ignored, and the current operation stays.
    if (op < 0 || op >= kQZCompositeOpCount)
        return;
    applyBlend(op);
    // The blend is applied before the state records the op, which is why restore puts the old op
    // back first and comes through here.
    state_->globalCompositeOperation = op;
}

void QZCanvasContext2D::setImageSmoothingEnabled(bool enabled)
{
    // Unbinding first makes the next setTexture bind again under the new filter, and flushes
    // triangles already batched under the old one.
    setTexture(nullptr);
    textureFilter_ = enabled ? GL_LINEAR : GL_NEAREST;
}

void QZCanvasContext2D::clip(std::shared_ptr<QZClipRegion> region)
{
    // Pending triangles are drawn under the old clip before the state changes.
    flushBuffers();
    state_->clipPath.reset();
    // A null region only drops this level's clip pointer.
    if (!region)
        return;
    state_->clipPath = std::move(region);
    redrawClip();
}

void QZCanvasContext2D::redrawClip()
{
    if (!state_->clipPath || !sharedGLContext_)
        return;
    // The clip's polygons are drawn with the flat program into the depth buffer, under the
    // region's own fill rule.
    setProgram(sharedGLContext_->glProgram2DFlat());
    // Held for the call: drawing may reach back into the state.
    std::shared_ptr<QZClipRegion> region = state_->clipPath;
    region->drawPolygonsToContext(*this, region->fillRule(), QZPolygonTarget::Depth);
}

void QZCanvasContext2D::resetClip()
{
    if (!state_->clipPath)
        return;
    flushBuffers();
    state_->clipPath.reset();
    // Depth writes are opened just for the clear, since a clear obeys the depth mask, then closed;
    // the depth function then passes everything.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
}

// ---- Reading pixels ------------------------------------------------------------

void QZCanvasContext2D::resolveMultisample()
{
    if (!msaaEnabled_ || !msaaFrameBuffer_ || !viewFrameBuffer_)
        return;
    // Bindings are restored on exit, so the caller's read and draw framebuffers are unchanged.
    QZFramebufferBindingScope restoreBindings;
    // The blit obeys the scissor of whichever context is current (a WebGL
    // context may have one set): the whole buffer must be copied.
    QZScissorScope noScissor;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFrameBuffer_);
    // The source and destination are the same size, so nearest filtering copies exactly.
    glBlitFramebuffer(0, 0, bufferWidth_, bufferHeight_, 0, 0, bufferWidth_, bufferHeight_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

QZImagePixels QZCanvasContext2D::getImageDataScaled(float scale, bool flipped, int16_t sx, int16_t sy, int16_t sw,
                                                    int16_t sh)
{
    QZImagePixels result;
    // Negative sizes give an empty result; the buffer starts transparent black, which any part
    // outside the canvas keeps.
    result.width = std::max<int>(sw, 0);
    result.height = std::max<int>(sh, 0);
    result.rgba.assign(static_cast<size_t>(result.width) * static_cast<size_t>(result.height) * 4, 0);
    // Pending draws must reach the buffer before it is read.
    flushBuffers();
    // A scale that is not positive, is NaN or is infinite returns the zeroed buffer.
    if (result.rgba.empty() || !(scale > 0) || !std::isfinite(scale))
        return result;

    // The block of device pixels behind the rectangle, GL rows (bottom up).
    // Positions and extents are saturated into 32 bits (a huge scale must
    // not overflow) and the ends are summed in 64.
    const float k = scale;
    const int readWidth = QZCheckedInteger<int32_t>(static_cast<float>(result.width) * k);
    const int readHeight = QZCheckedInteger<int32_t>(static_cast<float>(result.height) * k);
    const int readX = QZCheckedInteger<int32_t>(static_cast<float>(sx) * k);
    // Flipped, the rectangle's GL row counts from the bottom. Example: buffer height 200, scale 1,
    // sy 10, sh 50: readY = 200 - 10 - 50 = 140.
    const int readY = flipped ? QZCheckedInteger<int32_t>((static_cast<float>(bufferHeight_) / k - sy - sh) * k)
                              : QZCheckedInteger<int32_t>(static_cast<float>(sy) * k);
    // A scale below 1 can shrink the read to nothing: all zeros.
    if (readWidth <= 0 || readHeight <= 0)
        return result;

    // Only the part inside the framebuffer is read: GL leaves pixels
    // outside it undefined, and they stay transparent black here.
    const int x0 = std::max(readX, 0);
    const int y0 = std::max(readY, 0);
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{readX} + readWidth, bufferWidth_));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{readY} + readHeight, bufferHeight_));
    if (x1 <= x0 || y1 <= y0)
        return result;
    const int insideWidth = x1 - x0;
    const int insideHeight = y1 - y0;
    // Not zeroed: the read below fills every byte.
    const auto inside =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(insideWidth) * static_cast<size_t>(insideHeight) * 4);

    if (msaaEnabled_) {
        // The multisampled buffer cannot be read directly: read its resolve.
        resolveMultisample();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, viewFrameBuffer_);
    }
    {
        QZPixelStoreScope pixelStore(QZPixelStoreScope::Transfer::ReadBack);
        glReadPixels(x0, y0, insideWidth, insideHeight, GL_RGBA, GL_UNSIGNED_BYTE, inside.get());
    }
    // The multisampled buffer goes back as the read target, where prepare() had bound it.
    if (msaaEnabled_)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer_);

    for (int i = 0; i < result.height; ++i) {
        // Flipped output rows come from the bottom of the read block, turning GL's bottom-up rows
        // into top-down ones.
        const int r = flipped ? result.height - 1 - i : i;
        // Sampled offsets stay inside the read block: below scale 1 the last
        // ones would otherwise land past it.
        const int row = readY + std::min(QZCheckedInteger<int32_t>(static_cast<float>(r) * k), readHeight - 1);
        if (row < y0 || row >= y1)
            continue;
        uint8_t* out = result.rgba.data() + static_cast<size_t>(i) * static_cast<size_t>(result.width) * 4;
        const uint8_t* in = inside.get() + static_cast<size_t>(row - y0) * static_cast<size_t>(insideWidth) * 4;
        if (k == 1.0f) {
            // Unscaled, column j is readX + j: the row's inside part is one
            // run of pixels.
            std::memcpy(out + static_cast<size_t>(x0 - readX) * 4, in, static_cast<size_t>(insideWidth) * 4);
            continue;
        }
        for (int j = 0; j < result.width; ++j) {
            // Columns outside the framebuffer are skipped and stay transparent black.
            const int column = readX + std::min(QZCheckedInteger<int32_t>(static_cast<float>(j) * k), readWidth - 1);
            if (column < x0 || column >= x1)
                continue;
            std::memcpy(out + static_cast<size_t>(j) * 4, in + static_cast<size_t>(column - x0) * 4, 4);
        }
    }
    return result;
}

QZImagePixels QZCanvasContext2D::getImageData(int16_t sx, int16_t sy, int16_t sw, int16_t sh)
{
    // Logical pixels: the backing-store ratio maps each canvas unit to device pixels.
    return getImageDataScaled(backingStoreRatio_, upsideDown_, sx, sy, sw, sh);
}

QZImagePixels QZCanvasContext2D::getImageDataHD(int16_t sx, int16_t sy, int16_t sw, int16_t sh)
{
    // Device pixels, one to one.
    return getImageDataScaled(1.0f, upsideDown_, sx, sy, sw, sh);
}

// ---- Rectangles, images and pixel writes ---------------------------------------

void QZCanvasContext2D::fillRect(float x, float y, float w, float h)
{
    if (!sharedGLContext_)
        return;
    // Gradients and patterns are painted through their own programs and tinted with vertexWhite,
    // so only globalAlpha and the op shade them.
    if (state_->fillObject) {
        // Held for the call: filling may reach back into the state.
        std::shared_ptr<QZFillable> fillObject = state_->fillObject;
        pushFilledRect(x, y, w, h, fillObject.get(), vertexWhite(), state_->transform);
        return;
    }
    setProgram(sharedGLContext_->glProgram2DFlat());
    pushRect(x, y, w, h, vertexColor(state_->fillColor), state_->transform);
}

void QZCanvasContext2D::clearRect(float x, float y, float w, float h)
{
    if (!sharedGLContext_)
        return;
    setProgram(sharedGLContext_->glProgram2DFlat());
    const QZCompositeOp remembered = state_->globalCompositeOperation;
    // Destination-out with opaque white removes what lies under the rectangle, under the current
    // transform and clip; setting the old op back flushes the cleared rectangle with its own
    // blend.
    setGlobalCompositeOperation(kQZCompositeOpDestinationOut);
    pushRect(x, y, w, h, {255, 255, 255, 255}, state_->transform);
    setGlobalCompositeOperation(remembered);
}

void QZCanvasContext2D::drawImage(const std::shared_ptr<QZTexture>& texture, float sx, float sy, float sw, float sh,
                                  float dx, float dy, float dw, float dh)
{
    if (!sharedGLContext_ || !texture)
        return;
    const float width = static_cast<float>(texture->width());
    const float height = static_cast<float>(texture->height());
    // A texture without pixels has no coordinates to divide by.
    if (!(width > 0) || !(height > 0))
        return;
    setProgram(sharedGLContext_->glProgram2DTexture());
    setTexture(texture);
    // The source rectangle in texture pixels becomes 0..1 coordinates: sx 32 of a 128-wide texture
    // gives u 0.25.
    pushTexturedRect(dx, dy, dw, dh, sx / width, sy / height, sw / width, sh / height, vertexWhite(),
                     state_->transform);
}

void QZCanvasContext2D::putImageDataScaled(const std::shared_ptr<QZTexture>& texture, float scale, float dx, float dy)
{
    if (!sharedGLContext_ || !texture || !(scale > 0))
        return;
    setProgram(sharedGLContext_->glProgram2DTexture());
    // A pixel copy: nearest sampling whatever imageSmoothingEnabled says
    // (linear sampling blurs on a scaled backing store). The texture is
    // bound anew on both sides so each draw samples with its own filter.
    setTexture(nullptr);
    const GLint smoothing = textureFilter_;
    textureFilter_ = GL_NEAREST;
    setTexture(texture);
    const QZCompositeOp remembered = state_->globalCompositeOperation;
    setGlobalCompositeOperation(kQZCompositeOpCopy);
    // The destination size is in canvas units: a 200-pixel texture at scale 2 covers 100,
    // truncated toward zero.
    const float w = std::trunc(static_cast<float>(texture->width()) / scale);
    const float h = std::trunc(static_cast<float>(texture->height()) / scale);
    // Identity transform, opaque white and copy blending: put pixels ignore the current transform
    // and globalAlpha and replace what is under them.
    pushTexturedRect(dx, dy, w, h, 0, 0, 1, 1, {255, 255, 255, 255}, QZAffineTransform::identity());
    // The flush comes before the filter and op are set back, so this batch is drawn with nearest
    // sampling and copy blending.
    flushBuffers();
    setGlobalCompositeOperation(remembered);
    setTexture(nullptr);
    textureFilter_ = smoothing;
}

void QZCanvasContext2D::putImageData(const std::shared_ptr<QZTexture>& texture, float dx, float dy)
{
    // Texture pixels count as canvas units here; the HD form divides them by the backing-store
    // ratio.
    putImageDataScaled(texture, 1.0f, dx, dy);
}

void QZCanvasContext2D::putImageDataHD(const std::shared_ptr<QZTexture>& texture, float dx, float dy)
{
    putImageDataScaled(texture, backingStoreRatio_, dx, dy);
}

std::string QZCanvasContext2D::msaaDescription() const
{
    if (!msaaEnabled_)
        return "no";
    return "yes (" + std::to_string(msaaSamples_) + " samples)";
}

std::shared_ptr<QZTexture> QZCanvasContext2D::snapshotTexture()
{
    // The whole buffer, each axis at its own size: a screen canvas may
    // stretch its units differently across and down.
    QZImagePixels pixels = getImageDataScaled(1.0f, upsideDown_, 0, 0, bufferWidth_, bufferHeight_);
    std::shared_ptr<QZTexture> texture = QZTexture::createWithWidth(pixels.width, pixels.height, pixels.rgba);
    // The texture carries the backing-store ratio as its content scale, which pushPatternedRect
    // divides the texture size by.
    if (texture)
        texture->setContentScale(backingStoreRatio_);
    return texture;
}

// ---- Paths: building, fill, clip and stroke ------------------------------------

namespace {

std::string numberText(float value)
{
    // The stream's default formatting is used, six significant digits, for the log messages below.
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

float QZCanvasContext2D::transformScale() const
{
    const QZAffineTransform& t = state_->transform;
    // Example: under a pure scale by 3, a is 3 and c is 0, giving 3.
    return std::sqrt(t.a * t.a + t.c * t.c);
}

void QZCanvasContext2D::beginPath()
{
    path_->reset();
}

void QZCanvasContext2D::closePath()
{
    path_->close();
}

void QZCanvasContext2D::moveTo(float x, float y)
{
    // Non-finite coordinates drop the whole call silently.
    if (allFinite({x, y}))
        path_->moveTo(x, y);
}

void QZCanvasContext2D::lineTo(float x, float y)
{
    if (allFinite({x, y}))
        path_->lineTo(x, y);
}

void QZCanvasContext2D::bezierCurveTo(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y)
{
    if (allFinite({cpx1, cpy1, cpx2, cpy2, x, y}))
        path_->bezierCurveTo(cpx1, cpy1, cpx2, cpy2, x, y);
}

void QZCanvasContext2D::quadraticCurveTo(float cpx, float cpy, float x, float y)
{
    if (allFinite({cpx, cpy, x, y}))
        path_->quadraticCurveTo(cpx, cpy, x, y);
}

void QZCanvasContext2D::rect(float x, float y, float w, float h)
{
    if (!allFinite({x, y, w, h}))
        return;
    // Negative w or h are kept, and the rectangle is traced the other way round.
    path_->moveTo(x, y);
    path_->lineTo(x + w, y);
    path_->lineTo(x + w, y + h);
    path_->lineTo(x, y + h);
    path_->close();
}

void QZCanvasContext2D::arcTo(float x1, float y1, float x2, float y2, float radius)
{
    if (!allFinite({x1, y1, x2, y2, radius}))
        return;
    // A negative radius is logged and the call dropped; zero passes through to the path.
    if (radius < 0) {
        platform::Log::line("Error: arcTo radius is negative (" + numberText(radius) + ")");
        return;
    }
    path_->arcTo(x1, y1, x2, y2, radius);
}

void QZCanvasContext2D::arc(float x, float y, float radius, float startAngle, float endAngle, bool antiClockwise)
{
    if (!allFinite({x, y, radius, startAngle, endAngle}))
        return;
    if (radius < 0) {
        platform::Log::line("Error: arc radius is negative (" + numberText(radius) + ")");
        return;
    }
    path_->arc(x, y, radius, startAngle, endAngle, antiClockwise);
}

void QZCanvasContext2D::fill(QZFillRule rule)
{
    if (!sharedGLContext_)
        return;
    // The flat program is chosen first; the path then draws its polygons back through this
    // context.
    setProgram(sharedGLContext_->glProgram2DFlat());
    path_->drawPolygonsToContext(*this, rule, QZPolygonTarget::Colour);
}

void QZCanvasContext2D::stroke()
{
    if (!sharedGLContext_)
        return;
    setProgram(sharedGLContext_->glProgram2DFlat());
    path_->drawLinesToContext(*this);
}

void QZCanvasContext2D::clip(QZFillRule rule)
{
    // The clip takes a copy of the current path with its rule, so later path edits do not change
    // it.
    clip(path_->copy(rule));
}

void QZCanvasContext2D::strokeRect(float x, float y, float w, float h)
{
    if (!sharedGLContext_ || !allFinite({x, y, w, h}))
        return;
    // A separate path under the current transform, so the current path is left untouched.
    QZPath outline;
    outline.setTransform(state_->transform);
    outline.moveTo(x, y);
    outline.lineTo(x + w, y);
    outline.lineTo(x + w, y + h);
    outline.lineTo(x, y + h);
    outline.close();
    setProgram(sharedGLContext_->glProgram2DFlat());
    outline.drawLinesToContext(*this);
}

void QZCanvasContext2D::setLineWidth(float width)
{
    // Non-finite values are ignored; zero and negatives are stored as given.
    if (std::isfinite(width))
        state_->lineWidth = width;
}

void QZCanvasContext2D::setMiterLimit(float limit)
{
    if (std::isfinite(limit))
        state_->miterLimit = limit;
}

void QZCanvasContext2D::setLineCap(int cap)
{
    // Only 0, 1 and 2 are accepted; anything else leaves the cap as it was.
    if (cap >= 0 && cap <= 2)
        state_->lineCap = cap;
}

void QZCanvasContext2D::setLineJoin(int join)
{
    if (join >= 0 && join <= 2)
        state_->lineJoin = join;
}

// ---- Text (fonts and text) ----------------------------------------------------

const std::shared_ptr<QZFontCache>& QZCanvasContext2D::fontCache()
{
    // The shared instance is fetched on first use and kept for the context's life.
    if (!fontCache_)
        fontCache_ = QZFontCache::instance();
    return fontCache_;
}

float QZCanvasContext2D::textContentScale() const
{
    const QZAffineTransform& t = state_->transform;
    // Glyphs are rasterised at the text's device scale: backing ratio 2 under scale(1.5) gives 3.
    return backingStoreRatio_ * std::sqrt(t.a * t.a + t.c * t.c);
}

void QZCanvasContext2D::fillText(const std::u16string& text, float x, float y)
{
    // The font is chosen on each call from the current descriptor and scale; with no font, or no
    // GL, nothing is drawn.
    std::shared_ptr<QZFont> font = fontCache()->fontWithDescriptor(state_->font, textContentScale());
    if (!font || !sharedGLContext_)
        return;
    setProgram(sharedGLContext_->glProgram2DAlphaTexture());
    font->drawString(text, *this, x, y);
}

void QZCanvasContext2D::fillText(const std::string& utf8, float x, float y)
{
    fillText(QZUTF8ToUTF16(utf8), x, y);
}

void QZCanvasContext2D::strokeText(const std::u16string& text, float x, float y)
{
    // Outlines come from a separate cached font keyed also by line width, drawn with the same
    // alpha-texture program as filled text.
    std::shared_ptr<QZFont> font =
        fontCache()->outlineFontWithDescriptor(state_->font, state_->lineWidth, textContentScale());
    if (!font || !sharedGLContext_)
        return;
    setProgram(sharedGLContext_->glProgram2DAlphaTexture());
    font->drawString(text, *this, x, y);
}

void QZCanvasContext2D::strokeText(const std::string& utf8, float x, float y)
{
    strokeText(QZUTF8ToUTF16(utf8), x, y);
}

QZTextMetrics QZCanvasContext2D::measureText(const std::u16string& text)
{
    std::shared_ptr<QZFont> font = fontCache()->fontWithDescriptor(state_->font, textContentScale());
    // With no font the result is a default-constructed record.
    if (!font)
        return {};
    // Measuring needs no GL context, unlike drawing.
    return font->measureString(text, *this);
}

QZTextMetrics QZCanvasContext2D::measureText(const std::string& utf8)
{
    return measureText(QZUTF8ToUTF16(utf8));
}
