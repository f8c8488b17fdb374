/*
 * Keeps the last presented renderbuffer in a texture by a 1:1 blit, holds an overlay region in a
 * second texture, and draws both into a target: the frame is blitted, stretched, and the overlay
 * is blended over it as a four-vertex strip. Each public entry first calls useCurrentGroup, which
 * ties the GL names to the current context's share group and drops them when that group changes.
 * GL work runs inside a GLDrawStateScope so the caller's bindings come back. The overlay program
 * is built on the first overlay draw, and a failure is remembered until the objects are forgotten.
 * Vertex arrays are kept per drawing context.
 */
#include "platform/gl/GLLayerCompositor.h"

#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawStateScope.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {

// The overlay's rectangle comes from a uniform and the corner from the
// vertex number, so the draw needs no vertex buffer of its own and reads
// none of the script's.
constexpr const char* kCompositorVertexShader = R"(#version 300 es
uniform highp vec4 rect;
out highp vec2 texCoord;
void main()
{
    highp vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    texCoord = corner;
    gl_Position = vec4(mix(rect.xy, rect.zw, corner), 0.0, 1.0);
}
)";

// The vertex shader gives vertices 0 to 3 the corners (0,0), (1,0), (0,1), (1,1), the order a
// triangle strip needs; texCoord (0,0) lands on rect.xy, which drawOverlay sets to the overlay's
// left and top, so texture row 0, the overlay's top row, is drawn at the top.
constexpr const char* kCompositorFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D overlay;
in vec2 texCoord;
out vec4 colour;
void main()
{
    colour = texture(overlay, texCoord);
}
)";

// Returns the shader name, or 0 after deleting the shader and leaving its info log, cut to fit the
// 512-byte buffer, in `log`.
GLuint compileCompositorShader(GLenum type, const char* source, std::string& log)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    char text[512] = {};
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    log = text;
    glDeleteShader(shader);
    return 0;
}

// A framebuffer of the compositor's own with one colour attachment, bound
// to `target` while it lives. Made inside a GLDrawStateScope, it is deleted
// before the caller's bindings are given back.
class CompositorFramebuffer {
public:
    // A nonzero renderbuffer is attached; otherwise the texture's level 0 is. Completeness is
    // checked once, here.
    CompositorFramebuffer(GLenum target, GLuint renderbuffer, GLuint texture)
    {
        glGenFramebuffers(1, &name_);
        glBindFramebuffer(target, name_);
        if (renderbuffer)
            glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        else
            glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        complete_ = glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~CompositorFramebuffer() { glDeleteFramebuffers(1, &name_); }

    CompositorFramebuffer(const CompositorFramebuffer&) = delete;
    CompositorFramebuffer& operator=(const CompositorFramebuffer&) = delete;

    bool isComplete() const { return complete_; }

private:
    GLuint name_ = 0;
    bool complete_ = false;
};

// Nearest only when the sizes match exactly, so an unscaled show stays pixel-exact; any scaling is
// linear, for example an 800 x 600 frame shown in 1600 x 1200.
GLenum compositorFilter(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    return sourceWidth == targetWidth && sourceHeight == targetHeight ? GL_NEAREST : GL_LINEAR;
}

} // namespace

GLLayerCompositor::~GLLayerCompositor()
{
    deleteObjects();
}

bool GLLayerCompositor::useCurrentGroup()
{
    GLContext* context = GLContext::current();
    if (!context)
        return false;
    // A first call, with no objects yet, only records the group and counts no reset.
    std::shared_ptr<GLShareGroup> group = context->shareGroup();
    if (group && group == group_.lock())
        return true;
    // The names belong to another group (perhaps gone already): they are
    // dropped, never deleted here, where they may name someone else's.
    if (frameTexture_ || overlayTexture_ || program_ || !vertexArrays_.empty()) {
        forgetObjects();
        // Counted so callers can tell that the frame and overlay must be given again.
        ++resets_;
    }
    group_ = group;
    return true;
}

void GLLayerCompositor::forgetObjects()
{
    frameTexture_ = 0;
    frameTextureWidth_ = frameTextureHeight_ = 0;
    frameWidth_ = frameHeight_ = 0;
    overlayTexture_ = 0;
    overlayWidth_ = overlayHeight_ = 0;
    program_ = 0;
    programFailed_ = false;
    vertexArrays_.clear();
}

// Names are deleted only from a context of their own group. Vertex arrays of other contexts cannot
// be deleted from here and are only dropped.
void GLLayerCompositor::deleteObjects()
{
    GLContext* context = GLContext::current();
    if (context && context->shareGroup() == group_.lock()) {
        glDeleteTextures(1, &frameTexture_);
        glDeleteTextures(1, &overlayTexture_);
        glDeleteProgram(program_);
        for (const ContextVertexArray& entry : vertexArrays_) {
            if (entry.context.lock().get() == context)
                glDeleteVertexArrays(1, &entry.name);
        }
    }
    forgetObjects();
}

// Storage is made again only when the size changes, so presents of one size reuse it. The texture
// is left bound inside the caller's scope.
GLuint GLLayerCompositor::frameTexture(int width, int height)
{
    if (!frameTexture_) {
        glGenTextures(1, &frameTexture_);
        frameTextureWidth_ = frameTextureHeight_ = 0;
    }
    glBindTexture(GL_TEXTURE_2D, frameTexture_);
    if (frameTextureWidth_ != width || frameTextureHeight_ != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        frameTextureWidth_ = width;
        frameTextureHeight_ = height;
    }
    return frameTexture_;
}

// Clamping keeps linear filtering at the edges from pulling in texels of the opposite edge; the
// filters are set at each draw, since they depend on the target.
GLuint GLLayerCompositor::overlayTexture()
{
    if (!overlayTexture_) {
        glGenTextures(1, &overlayTexture_);
        glBindTexture(GL_TEXTURE_2D, overlayTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, overlayTexture_);
    return overlayTexture_;
}

// Cached: after a success or a failure this returns at once, so a broken program is not compiled
// again on every draw; forgetObjects clears the failure.
GLuint GLLayerCompositor::program()
{
    if (program_ || programFailed_)
        return program_;
    std::string log;
    const GLuint vertex = compileCompositorShader(GL_VERTEX_SHADER, kCompositorVertexShader, log);
    // The fragment shader is compiled only after the vertex shader succeeds, so `log` holds the
    // first error.
    const GLuint fragment = vertex ? compileCompositorShader(GL_FRAGMENT_SHADER, kCompositorFragmentShader, log) : 0;
    if (vertex && fragment) {
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glLinkProgram(program_);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            char text[512] = {};
            glGetProgramInfoLog(program_, sizeof text, nullptr, text);
            log = text;
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    // The linked program keeps its shaders, so they can be deleted now; deleting 0 does nothing.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!program_) {
        programFailed_ = true;
        Log::line("GLLayerCompositor: the overlay program cannot be made; views over the GL layer stay unseen: " + log);
        return 0;
    }
    rectLocation_ = glGetUniformLocation(program_, "rect");
    samplerLocation_ = glGetUniformLocation(program_, "overlay");
    return program_;
}

// Called only after useCurrentGroup, so a context is current.
GLuint GLLayerCompositor::vertexArray()
{
    // Vertex-array objects are not shared: each drawing context has its own.
    GLContext* context = GLContext::current();
    // Entries of contexts that have gone are pruned; their names went with them, so they are
    // dropped without deletion.
    std::erase_if(vertexArrays_, [](const ContextVertexArray& entry) { return entry.context.expired(); });
    for (const ContextVertexArray& entry : vertexArrays_) {
        if (entry.context.lock().get() == context)
            return entry.name;
    }
    ContextVertexArray entry{context->weak_from_this(), 0};
    glGenVertexArrays(1, &entry.name);
    vertexArrays_.push_back(entry);
    return entry.name;
}

bool GLLayerCompositor::keepFrame(GLuint renderbuffer, int width, int height)
{
    if (width <= 0 || height <= 0 || !useCurrentGroup())
        return false;
    GLDrawStateScope scope;
    const GLuint texture = frameTexture(width, height);
    CompositorFramebuffer source(GL_READ_FRAMEBUFFER, renderbuffer, 0);
    CompositorFramebuffer destination(GL_DRAW_FRAMEBUFFER, 0, texture);
    // A failed copy clears the frame size, so hasFrame turns false and no stale picture is drawn.
    if (!source.isComplete() || !destination.isComplete()) {
        frameWidth_ = frameHeight_ = 0;
        return false;
    }
    // Same size on both sides, so nearest copies every pixel unchanged.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

void GLLayerCompositor::setOverlay(const OverlayImage& image)
{
    // The region must start inside the picture and end within one row.
    const bool inside = image.x >= 0 && image.y >= 0 && image.rowPixels >= image.x + image.width;
    if (!image.pixels || image.width <= 0 || image.height <= 0 || !inside || image.frameWidth <= 0
        || image.frameHeight <= 0 || !useCurrentGroup()) {
        // Any image that cannot be used removes the old overlay too, so a stale picture is never
        // blended.
        clearOverlay();
        return;
    }
    GLDrawStateScope scope;
    overlayTexture();
    // The region is taken straight out of the whole picture: GL skips to it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.rowPixels);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, image.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, image.y);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    overlayX_ = image.x;
    overlayY_ = image.y;
    overlayWidth_ = image.width;
    overlayHeight_ = image.height;
    overlayFrameWidth_ = image.frameWidth;
    overlayFrameHeight_ = image.frameHeight;
    ++overlayUploads_;
}

void GLLayerCompositor::clearOverlay()
{
    overlayWidth_ = overlayHeight_ = 0;
}

bool GLLayerCompositor::drawTo(Target target)
{
    if (target.width <= 0 || target.height <= 0 || !useCurrentGroup() || !hasFrame())
        return false;
    GLDrawStateScope scope;
    // The kept frame's texture is the read side of the blit.
    CompositorFramebuffer source(GL_READ_FRAMEBUFFER, 0, frameTexture_);
    if (!source.isComplete())
        return false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    // Both keep their bottom row first: the frame is scaled, never flipped.
    glBlitFramebuffer(0, 0, frameWidth_, frameHeight_, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT,
                      compositorFilter(frameWidth_, frameHeight_, target.width, target.height));
    // The overlay is blended after the blit, so it lies over the frame.
    if (hasOverlay())
        drawOverlay(target);
    return true;
}

void GLLayerCompositor::drawOverlay(Target target)
{
    const GLuint overlayProgram = program();
    if (!overlayProgram)
        return;
    // The viewport covers the whole target, matching the stretched frame.
    glViewport(0, 0, target.width, target.height);
    glUseProgram(overlayProgram);
    glBindVertexArray(vertexArray());
    const GLenum filter = compositorFilter(overlayFrameWidth_, overlayFrameHeight_, target.width, target.height);
    glBindTexture(GL_TEXTURE_2D, overlayTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Premultiplied source over the frame, the alpha channel included, as
    // the software compose blends.
    glEnable(GL_BLEND);
    // Destination becomes source plus destination times one minus source alpha, for colour and
    // alpha alike.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // The overlay's rows run from the top; GL's y runs up.
    const float frameWidth = static_cast<float>(overlayFrameWidth_);
    const float frameHeight = static_cast<float>(overlayFrameHeight_);
    // Example: a frame 800 x 600 with x 100, width 200, y 0, height 150 gives left -0.75, right
    // -0.25, top 1 and bottom 0.5, the upper left of the target.
    const float left = 2.0f * static_cast<float>(overlayX_) / frameWidth - 1.0f;
    const float right = 2.0f * static_cast<float>(overlayX_ + overlayWidth_) / frameWidth - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(overlayY_) / frameHeight;
    const float bottom = 1.0f - 2.0f * static_cast<float>(overlayY_ + overlayHeight_) / frameHeight;
    glUniform4f(rectLocation_, left, top, right, bottom);
    glUniform1i(samplerLocation_, 0);
    // Four vertices with no attributes make the two triangles of the overlay's rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace platform
