#pragma once

#include <GLES3/gl3.h>

namespace platform {

// Everything the layer's own copies and draws change, taken from the
// current context and given back when the scope ends. The context is
// usually a script's (the WebGL context that presents), whose bindings,
// blend, viewport, masks, tests and pixel-store state must be as it left
// them at its next call. Inside the scope the state is at GL's defaults for
// such work: no scissor, depth, stencil or culling, every colour channel
// written, no pixel buffers, tightly packed rows, texture unit 0 active
// with no sampler object.
class GLDrawStateScope {
public:
    GLDrawStateScope();
    ~GLDrawStateScope();

    GLDrawStateScope(const GLDrawStateScope&) = delete;
    GLDrawStateScope& operator=(const GLDrawStateScope&) = delete;

    // One integer state value, asked into zeroed room: some ES 3 names
    // answer with several.
    static GLint integer(GLenum name);

private:
    struct PixelStore {
        GLint buffer = 0;
        GLint alignment = 4;
        GLint rowLength = 0;
        GLint skipPixels = 0;
        GLint skipRows = 0;
    };
    struct Blend {
        GLboolean enabled = GL_FALSE;
        GLint sourceRgb = GL_ONE;
        GLint destinationRgb = GL_ZERO;
        GLint sourceAlpha = GL_ONE;
        GLint destinationAlpha = GL_ZERO;
        GLint equationRgb = GL_FUNC_ADD;
        GLint equationAlpha = GL_FUNC_ADD;
    };

    static PixelStore takePack();
    static PixelStore takeUnpack();
    static void givePack(const PixelStore& store);
    static void giveUnpack(const PixelStore& store);
    static Blend takeBlend();
    static void giveBlend(const Blend& blend);
    static void setEnabled(GLenum capability, GLboolean enabled);

    GLint readFramebuffer_ = 0;
    GLint drawFramebuffer_ = 0;
    GLint renderbuffer_ = 0;
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLint texture_ = 0;
    GLint sampler_ = 0;
    GLint viewport_[4] = {};
    GLboolean colorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    PixelStore pack_;
    PixelStore unpack_;
    Blend blend_;
    GLboolean scissorTest_ = GL_FALSE;
    GLboolean depthTest_ = GL_FALSE;
    GLboolean stencilTest_ = GL_FALSE;
    GLboolean cullFace_ = GL_FALSE;
    GLboolean rasterizerDiscard_ = GL_FALSE;
    GLboolean alphaToCoverage_ = GL_FALSE;
    GLboolean sampleCoverage_ = GL_FALSE;
};

} // namespace platform
