/*
 * Saves a context's draw state in the constructor and puts it back in the destructor, setting
 * neutral values for the time in between. Most values are read through integer. Pixel-store and
 * blend state go through take and give pairs: take records the current values, and for pack and
 * unpack it then gives back PixelStore's defaults. The destructor restores texture unit 0's
 * texture and sampler before the active unit, so they land on unit 0. Both ends call GL directly,
 * so a context must be current on the calling thread.
 */
#include "platform/gl/GLDrawStateScope.h"

#include <initializer_list>

namespace platform {

GLint GLDrawStateScope::integer(GLenum name)
{
    // The slots start at zero, so any value GL leaves unwritten reads as 0.
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

// Members are set in declaration order, so pack and unpack are taken and reset before blend and
// the capability flags are read. The texture, sampler, viewport and colour mask are read in the
// body.
GLDrawStateScope::GLDrawStateScope()
    : readFramebuffer_(integer(GL_READ_FRAMEBUFFER_BINDING))
    , drawFramebuffer_(integer(GL_DRAW_FRAMEBUFFER_BINDING))
    , renderbuffer_(integer(GL_RENDERBUFFER_BINDING))
    , program_(integer(GL_CURRENT_PROGRAM))
    , vertexArray_(integer(GL_VERTEX_ARRAY_BINDING))
    , activeTexture_(integer(GL_ACTIVE_TEXTURE))
    , pack_(takePack())
    , unpack_(takeUnpack())
    , blend_(takeBlend())
    , scissorTest_(glIsEnabled(GL_SCISSOR_TEST))
    , depthTest_(glIsEnabled(GL_DEPTH_TEST))
    , stencilTest_(glIsEnabled(GL_STENCIL_TEST))
    , cullFace_(glIsEnabled(GL_CULL_FACE))
    , rasterizerDiscard_(glIsEnabled(GL_RASTERIZER_DISCARD))
    , alphaToCoverage_(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE))
    , sampleCoverage_(glIsEnabled(GL_SAMPLE_COVERAGE))
{
    // Unit 0 is made active only after activeTexture_ has kept the caller's unit. Its texture and
    // sampler are then read from unit 0.
    glActiveTexture(GL_TEXTURE0);
    texture_ = integer(GL_TEXTURE_BINDING_2D);
    sampler_ = integer(GL_SAMPLER_BINDING);
    // Only unit 0's sampler is unbound; other units keep theirs.
    glBindSampler(0, 0);
    GLint viewport[8] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i)
        viewport_[i] = viewport[i];
    // Pre-filled with GL_TRUE, which glGetBooleanv overwrites for the four channels.
    GLboolean mask[8] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        colorMask_[i] = mask[i];
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Blend is not in this list: it is read but left as the caller set it, so draws inside the
    // scope blend that way.
    for (GLenum capability : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_RASTERIZER_DISCARD,
                              GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE})
        glDisable(capability);
}

GLDrawStateScope::~GLDrawStateScope()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    // Unit 0's texture and sampler go back while unit 0 is active. The caller's unit is restored
    // only after them.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindSampler(0, sampler_);
    glActiveTexture(activeTexture_);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    // Restoring the pack and unpack stores also rebinds their pixel buffers.
    givePack(pack_);
    giveUnpack(unpack_);
    giveBlend(blend_);
    setEnabled(GL_SCISSOR_TEST, scissorTest_);
    setEnabled(GL_DEPTH_TEST, depthTest_);
    setEnabled(GL_STENCIL_TEST, stencilTest_);
    setEnabled(GL_CULL_FACE, cullFace_);
    setEnabled(GL_RASTERIZER_DISCARD, rasterizerDiscard_);
    setEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage_);
    setEnabled(GL_SAMPLE_COVERAGE, sampleCoverage_);
}

GLDrawStateScope::PixelStore GLDrawStateScope::takePack()
{
    PixelStore store{integer(GL_PIXEL_PACK_BUFFER_BINDING), integer(GL_PACK_ALIGNMENT),
                     integer(GL_PACK_ROW_LENGTH), integer(GL_PACK_SKIP_PIXELS), integer(GL_PACK_SKIP_ROWS)};
    // The defaults mean no pack buffer, alignment 4, and no row length or skips.
    givePack({});
    return store;
}

GLDrawStateScope::PixelStore GLDrawStateScope::takeUnpack()
{
    PixelStore store{integer(GL_PIXEL_UNPACK_BUFFER_BINDING), integer(GL_UNPACK_ALIGNMENT),
                     integer(GL_UNPACK_ROW_LENGTH), integer(GL_UNPACK_SKIP_PIXELS), integer(GL_UNPACK_SKIP_ROWS)};
    giveUnpack({});
    return store;
}

void GLDrawStateScope::givePack(const PixelStore& store)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, store.buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, store.alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, store.rowLength);
    glPixelStorei(GL_PACK_SKIP_PIXELS, store.skipPixels);
    glPixelStorei(GL_PACK_SKIP_ROWS, store.skipRows);
}

void GLDrawStateScope::giveUnpack(const PixelStore& store)
{
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, store.buffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, store.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, store.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, store.skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, store.skipRows);
}

GLDrawStateScope::Blend GLDrawStateScope::takeBlend()
{
    return {glIsEnabled(GL_BLEND),          integer(GL_BLEND_SRC_RGB),        integer(GL_BLEND_DST_RGB),
            integer(GL_BLEND_SRC_ALPHA),    integer(GL_BLEND_DST_ALPHA),      integer(GL_BLEND_EQUATION_RGB),
            integer(GL_BLEND_EQUATION_ALPHA)};
}

void GLDrawStateScope::giveBlend(const Blend& blend)
{
    setEnabled(GL_BLEND, blend.enabled);
    // Factors and equations are written back even when blending was off, so the caller's values
    // survive a later enable.
    glBlendFuncSeparate(blend.sourceRgb, blend.destinationRgb, blend.sourceAlpha, blend.destinationAlpha);
    glBlendEquationSeparate(blend.equationRgb, blend.equationAlpha);
}

void GLDrawStateScope::setEnabled(GLenum capability, GLboolean enabled)
{
    // Any nonzero GLboolean enables the capability.
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace platform
