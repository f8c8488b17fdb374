/*
 * Keeps a GL layer's frame on screen with a software-painted overlay drawn over it, and repaints
 * the overlay only when it has gone stale. Each public entry point first makes sure the compositor
 * holds a frame: present hands it a new renderbuffer, while the other two need one already kept.
 * overlayIsCurrent then compares the description, the frame size and the compositor's reset count
 * with what was recorded at the last paint. Only on a mismatch does updateOverlay paint into a
 * zeroed picture, crop it to what was painted and pass that to the compositor. The picture's bytes
 * live in canvas_ between paints.
 */
#include "platform/gl/GLLayerScreen.h"

#include "platform/gl/GLLayer.h"

#include <algorithm>

namespace platform {

namespace {

// A rectangle in picture pixels, measured from the top-left; a width of zero means nothing was
// painted.
struct ScreenPaintedArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A pixel counts as set when any of its four bytes is nonzero, so only all-zero pixels are
// skipped.
bool screenPixelIsSet(const uint8_t* pixel)
{
    return pixel[0] | pixel[1] | pixel[2] | pixel[3];
}

// The smallest rectangle of a picture that holds every pixel that is not
// fully transparent black, grown by one pixel on each side (within the
// picture) so that a scaled draw fades its edges out as the scaled frame
// would; of no area when there is none.
ScreenPaintedArea screenPaintedArea(const CapturedFrame& picture)
{
    // The bounds start so that the first set pixel replaces them: left at width lies above every
    // x, and right at -1 marks that none has been found yet.
    int left = picture.width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 4;
        for (int x = 0; x < picture.width; ++x) {
            if (!screenPixelIsSet(row + static_cast<size_t>(x) * 4))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            // Rows are scanned from the top down, so the first set row is the top and the last one
            // seen is the bottom.
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (right < 0)
        return {};
    // Example: a 10x10 picture with set pixels only at (0,4) and (3,6) gives left 0, right 3, top
    // 4, bottom 6. Grown and clamped, that becomes 0..4 by 3..7, which is {0, 3, 5, 5}.
    left = std::max(left - 1, 0);
    top = std::max(top - 1, 0);
    right = std::min(right + 1, picture.width - 1);
    bottom = std::min(bottom + 1, picture.height - 1);
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

bool GLLayerScreen::overlayIsCurrent(const std::vector<uint64_t>& description) const
{
    // The reset count is part of the check, so an overlay is uploaded again after the compositor
    // rebuilds its objects, even when the description and size are unchanged.
    return painted_ && description == description_ && paintedWidth_ == compositor_.frameWidth()
           && paintedHeight_ == compositor_.frameHeight() && paintedResets_ == compositor_.resetCount();
}

void GLLayerScreen::updateOverlay(const std::vector<uint64_t>& description, const Paint& paint)
{
    const int width = compositor_.frameWidth();
    const int height = compositor_.frameHeight();
    // The state is recorded before painting. An empty description, a missing painter or a painter
    // that reshapes the picture therefore still counts as current, and is not painted again until
    // something changes.
    description_ = description;
    paintedWidth_ = width;
    paintedHeight_ = height;
    paintedResets_ = compositor_.resetCount();
    painted_ = true;
    if (description.empty() || !paint) {
        compositor_.clearOverlay();
        return;
    }
    CapturedFrame picture;
    picture.width = width;
    picture.height = height;
    // Swapping in canvas_ reuses its allocation; assign then sizes it to width*height*4 zero
    // bytes. For example, a 200x100 frame gives 80000 bytes of transparent black.
    picture.pixels.swap(canvas_);
    picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    const size_t size = picture.pixels.size();
    paint(picture);
    // A painter that changed the picture's shape painted no overlay.
    const bool intact = picture.width == width && picture.height == height && picture.pixels.size() == size;
    const ScreenPaintedArea area = intact ? screenPaintedArea(picture) : ScreenPaintedArea{};
    // Only a non-empty painted area becomes the overlay. A painter that left every pixel zero
    // clears the compositor's overlay instead.
    if (area.width > 0)
        compositor_.setOverlay({picture.pixels.data(), width, area.x, area.y, area.width, area.height, width, height});
    else
        compositor_.clearOverlay();
    // The bytes go back to canvas_ for the next paint.
    canvas_.swap(picture.pixels);
}

bool GLLayerScreen::present(GLuint renderbuffer, int width, int height, const std::vector<uint64_t>& description,
                            const Paint& paint, Target target)
{
    // The new frame is kept first, so the overlay check compares against its size; a changed size
    // makes the overlay stale.
    if (!compositor_.keepFrame(renderbuffer, width, height))
        return false;
    if (!overlayIsCurrent(description))
        updateOverlay(description, paint);
    return compositor_.drawTo(target);
}

bool GLLayerScreen::showOverlay(const std::vector<uint64_t>& description, const Paint& paint, Target target)
{
    // Nothing is drawn when the overlay is already current, since the target then shows it
    // already.
    if (!compositor_.hasFrame() || overlayIsCurrent(description))
        return false;
    updateOverlay(description, paint);
    return compositor_.drawTo(target);
}

bool GLLayerScreen::redraw(const std::vector<uint64_t>& description, const Paint& paint, Target target)
{
    // Unlike showOverlay, this draws even when the overlay is current, because the target has to
    // be filled again.
    if (!compositor_.hasFrame())
        return false;
    if (!overlayIsCurrent(description))
        updateOverlay(description, paint);
    return compositor_.drawTo(target);
}

} // namespace platform
