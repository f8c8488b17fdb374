#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class GLContext;
class GLShareGroup;

// The GL side of what a screen shows of a GL layer: the last presented frame
// copied into a texture of its own (the presenting context clears its
// renderbuffer after each present), and an overlay picture in a second
// texture, blended over the frame with premultiplied alpha whenever the
// screen is drawn. Work happens in whatever context is current, and every
// piece of its state that is touched is given back.
//
// Textures and the program belong to the share group of the context that
// made them; the vertex-array object GL needs to draw is made once in each
// context that draws. When a context of another share group becomes the
// current one, the frame and the overlay are forgotten.
class GLLayerCompositor {
public:
    // Where a picture is drawn: a framebuffer (0 is a window's) and its
    // pixel size. The frame is stretched over all of it.
    struct Target {
        GLuint framebuffer = 0;
        int width = 0;
        int height = 0;
    };

    // RGBA8 premultiplied pixels, top row first, `rowPixels` apart; the
    // region (x, y, width, height) of them lies at the same place over a
    // frame of frameWidth x frameHeight pixels.
    struct OverlayImage {
        const uint8_t* pixels = nullptr;
        int rowPixels = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int frameWidth = 0;
        int frameHeight = 0;
    };

    GLLayerCompositor() = default;
    ~GLLayerCompositor();
    GLLayerCompositor(const GLLayerCompositor&) = delete;
    GLLayerCompositor& operator=(const GLLayerCompositor&) = delete;

    // Copies the renderbuffer (single-sampled, RGBA8, width x height) as the
    // frame. False, keeping nothing, without a current context or when the
    // copy cannot be made.
    bool keepFrame(GLuint renderbuffer, int width, int height);
    bool hasFrame() const { return frameWidth_ > 0; }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }

    // Uploads the picture drawn over the frame from now on; an image of no
    // area leaves no overlay (and uploads nothing).
    void setOverlay(const OverlayImage& image);
    void clearOverlay();
    bool hasOverlay() const { return overlayWidth_ > 0; }

    // Draws the frame, then the overlay over it, into the target. False
    // when there is no frame or no current context.
    bool drawTo(Target target);

    // Counts since this compositor was made: overlay pictures uploaded, and
    // times that its objects were forgotten for another share group (what
    // was set before has to be set again).
    uint64_t overlayUploadCount() const { return overlayUploads_; }
    uint64_t resetCount() const { return resets_; }

private:
    // Makes sure the objects belong to the current context's share group;
    // false without a current context.
    bool useCurrentGroup();
    void forgetObjects();
    void deleteObjects();
    GLuint frameTexture(int width, int height);
    GLuint overlayTexture();
    GLuint program();
    GLuint vertexArray();
    void drawOverlay(Target target);

    struct ContextVertexArray {
        std::weak_ptr<GLContext> context;
        GLuint name = 0;
    };

    std::weak_ptr<GLShareGroup> group_;
    GLuint frameTexture_ = 0;
    int frameTextureWidth_ = 0;
    int frameTextureHeight_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    GLuint overlayTexture_ = 0;
    // Where the overlay lies, in pixels of a frame of the recorded size.
    int overlayX_ = 0;
    int overlayY_ = 0;
    int overlayWidth_ = 0;
    int overlayHeight_ = 0;
    int overlayFrameWidth_ = 0;
    int overlayFrameHeight_ = 0;
    GLuint program_ = 0;
    bool programFailed_ = false;
    GLint rectLocation_ = -1;
    GLint samplerLocation_ = -1;
    std::vector<ContextVertexArray> vertexArrays_;
    uint64_t overlayUploads_ = 0;
    uint64_t resets_ = 0;
};

} // namespace platform
