#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Pixels of a presented frame, RGBA8, premultiplied, row 0 at the top.
struct CapturedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The drawable layer of a GL view: gives a renderbuffer colour storage of
// the layer's pixel size and shows it when presented. In a window, present
// copies the frame into a texture of the layer's own, draws it in the window
// (scaled to fit) with the views over the layer blended over it, and swaps;
// headless, the frame is read back as the captured frame when capturing is
// on (--screenshot, tests), which is also done in a window while capturing.
class GLLayer {
public:
    GLLayer() = default;

    void setBounds(float widthPoints, float heightPoints);
    float boundsWidth() const { return width_; }
    float boundsHeight() const { return height_; }
    void setContentsScale(float scale);
    float contentsScale() const { return scale_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isOpaque() const { return opaque_; }
    void setRetainedBacking(bool retained) { retained_ = retained; }
    bool retainedBacking() const { return retained_; }

    int pixelWidth() const;
    int pixelHeight() const;

    // Gives the renderbuffer bound to GL_RENDERBUFFER of the current context
    // RGBA8 storage of the layer's pixel size.
    bool renderbufferStorage();
    // Shows the renderbuffer (row 0 at the bottom, as GL stores it). The
    // context that owns it must be current. Restores every binding it touches.
    bool presentRenderbuffer(unsigned renderbuffer);

    static void setCaptureEnabled(bool enabled);
    static bool captureEnabled();
    static const CapturedFrame& lastCapturedFrame();
    static uint64_t presentCount();

    // What is drawn above every presented frame (views over the GL layer):
    // describe appends what the overlay would paint now (nothing when no
    // view shows), paint paints it over a frame. The capture paints it over
    // each frame read back. The window paints it only when its description
    // changes, into a transparent picture that GL blends over the frame at
    // every show. At the end of every display refresh the overlay is
    // described again, and when it would look different from what the
    // screen shows, the last presented frame is shown again under the new
    // overlay: views over the GL layer reach the screen whether or not the
    // script draws.
    struct Overlay {
        std::function<void(std::vector<uint64_t>&)> describe;
        std::function<void(CapturedFrame&)> paint;
    };
    static void setOverlay(Overlay overlay);
    // How many times the screen was shown again, for a changed overlay,
    // without a present (tests).
    static uint64_t overlayOnlyShowCount();
    // How many overlay pictures the window uploaded (none while the overlay
    // stays the same).
    static uint64_t windowOverlayUploadCount();

    // The window system lost what the window showed (another window passed
    // over it, it was mapped again, restored or resized): the last presented
    // frame is drawn in it again, under the views over the layer as they are
    // now, and shown. No script runs and no refresh is waited for, so a
    // paused game's window is painted too. The draw uses the current context
    // when it shares the frame's objects, else the context that presented
    // last, made current for the draw and the swap and then given back.
    // False when there is nothing to draw: headless, before the first
    // present in a window, or when no context of the frame's share group is
    // left.
    static bool showLastFrameAgain();
    // How many times the window was drawn again that way (tests).
    static uint64_t windowRedrawCount();

private:
    float width_ = 0;
    float height_ = 0;
    float scale_ = 1;
    bool opaque_ = true;
    bool retained_ = false;
};

} // namespace platform
