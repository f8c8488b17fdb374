#pragma once

#include "platform/gl/GLLayerCompositor.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct CapturedFrame;

// What a window shows of the GL layer, kept on the GL side: every present
// is copied into the compositor's frame texture and drawn with the overlay
// over it; the overlay (the views over the GL layer) is painted in software
// only when its description changes, into a transparent picture of the
// frame's size, and only the part that holds something is uploaded. While
// the script does not present, a changed overlay is drawn again over the
// kept frame; while nothing changes, nothing is drawn.
class GLLayerScreen {
public:
    using Target = GLLayerCompositor::Target;
    // Paints the overlay over a frame (RGBA8 premultiplied, top row first).
    using Paint = std::function<void(CapturedFrame&)>;

    // Keeps the renderbuffer (width x height, single-sampled) as the frame
    // and draws it into the target under the overlay described (nothing
    // over it when the description is empty). False when nothing could be
    // drawn.
    bool present(GLuint renderbuffer, int width, int height, const std::vector<uint64_t>& description,
                 const Paint& paint, Target target);
    // Draws the kept frame again under the overlay described, when that
    // differs from what the target shows. False when nothing was drawn:
    // nothing changed, or there is no frame yet.
    bool showOverlay(const std::vector<uint64_t>& description, const Paint& paint, Target target);
    // Draws the kept frame again under the overlay described, whatever the
    // target shows now (it lost its picture). False when nothing was drawn:
    // no frame yet, or the frame's objects belong to another share group
    // than the current context's.
    bool redraw(const std::vector<uint64_t>& description, const Paint& paint, Target target);

    bool hasFrame() const { return compositor_.hasFrame(); }
    uint64_t overlayUploadCount() const { return compositor_.overlayUploadCount(); }

private:
    // Whether the uploaded overlay is the one described, for frames of the
    // kept frame's size, in the compositor's current objects.
    bool overlayIsCurrent(const std::vector<uint64_t>& description) const;
    void updateOverlay(const std::vector<uint64_t>& description, const Paint& paint);

    GLLayerCompositor compositor_;
    // What the overlay texture holds: the description and the frame size it
    // was painted for, and the compositor's reset count then.
    std::vector<uint64_t> description_;
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    uint64_t paintedResets_ = 0;
    bool painted_ = false;
    // The transparent picture painted into, kept between changes.
    std::vector<uint8_t> canvas_;
};

} // namespace platform
