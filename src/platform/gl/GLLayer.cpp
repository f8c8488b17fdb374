#include "platform/gl/GLLayer.h"

#include "platform/gl/GLBackend.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawStateScope.h"
#include "platform/gl/GLLayerScreen.h"
#include "platform/Log.h"
#include "platform/runloop/DisplayRefresh.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Larger than any renderbuffer GL will give; keeps the pixel arithmetic far
// from overflow whatever the bounds and scale are.
constexpr float kMaxPixelExtent = 65536;

int toPixels(float points, float scale)
{
    // Bounds and scale are finite and not negative, so the product is a
    // number or overflows to +infinity, which the clamp takes.
    const float pixels = std::round(points * scale);
    if (std::isnan(pixels) || pixels <= 0)
        return 0;
    return static_cast<int>(std::fmin(pixels, kMaxPixelExtent));
}

float sanitizedExtent(float value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

struct CaptureState {
    bool enabled = false;
    // What the capture shows, kept while capturing, since a changed overlay
    // is shown over it again without a present.
    CapturedFrame frame;
    // The last presented frame as the script drew it, while `frame` has the
    // overlay painted over it; when frameIsPresented, `frame` is that frame.
    CapturedFrame presented;
    bool frameIsPresented = true;
    GLLayer::Overlay overlay;
    // The description of the overlay that `frame` shows.
    std::vector<uint64_t> shownOverlay;
    // What the window shows, kept on the GL side; made at the first present
    // in a window.
    std::unique_ptr<GLLayerScreen> window;
    // The context of the last present in a window: the window is drawn
    // again with it when no context of its share group is current.
    std::weak_ptr<GLContext> presentingContext;
    bool followsRefresh = false;
    uint64_t presents = 0;
    uint64_t overlayOnlyShows = 0;
    uint64_t windowRedraws = 0;
};

CaptureState& captureState()
{
    // Never destroyed: the window's GL objects must not be freed from an
    // exit handler, after the window and its contexts may have gone.
    static CaptureState* state = new CaptureState();
    return *state;
}

// A framebuffer of our own that reads the presented renderbuffer. Made after
// the state scope, it is deleted before the caller's bindings are put back.
class ReadFramebuffer {
public:
    explicit ReadFramebuffer(GLuint renderbuffer)
    {
        glGenFramebuffers(1, &name_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, name_);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        complete_ = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~ReadFramebuffer() { glDeleteFramebuffers(1, &name_); }

    ReadFramebuffer(const ReadFramebuffer&) = delete;
    ReadFramebuffer& operator=(const ReadFramebuffer&) = delete;

    bool isComplete() const { return complete_; }

private:
    GLuint name_ = 0;
    bool complete_ = false;
};

// Reads inside a GLDrawStateScope, which packs rows tightly into memory.
// The frame's own storage is reused and its rows turned over in place: a
// fresh screen-sized buffer each frame costs a map, a fault per page and an
// unmap under the sanitizers' allocator.
void captureFrame(int width, int height, CapturedFrame& frame)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());

    // GL's row 0 is the bottom of the picture; the captured frame starts at
    // the top.
    std::vector<uint8_t> spare(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = frame.pixels.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* lower = frame.pixels.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(spare.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, spare.data(), rowBytes);
    }
}

GLLayerScreen::Target windowTarget()
{
    GLLayerScreen::Target target;
    GLBackend::shared().drawableSize(target.width, target.height);
    return target;
}

std::vector<uint64_t> describeOverlay(const CaptureState& state)
{
    std::vector<uint64_t> description;
    if (state.overlay.describe && state.overlay.paint)
        state.overlay.describe(description);
    return description;
}

// `frame` becomes the presented frame with the overlay painted over it.
void composeFrame(CaptureState& state)
{
    state.frame.width = state.presented.width;
    state.frame.height = state.presented.height;
    state.frame.pixels = state.presented.pixels;
    state.overlay.paint(state.frame);
    state.frameIsPresented = false;
}

// The capture shows the overlay of `description` over the last presented
// frame.
void recaptureOverlay(CaptureState& state, std::vector<uint64_t> description)
{
    if (state.frameIsPresented)
        state.presented = state.frame;
    if (description.empty()) {
        state.frame = state.presented;
        state.frameIsPresented = true;
    } else {
        composeFrame(state);
    }
    state.shownOverlay = std::move(description);
}

// A context that shares the window's kept frame, current for a draw made
// outside of any present (an expose comes between refreshes, while the
// script view may be paused, and whatever is current then is someone
// else's); what was current is put back at the end of the scope.
class LayerRedrawContext {
public:
    explicit LayerRedrawContext(const std::weak_ptr<GLContext>& presenting)
    {
        GLContext* current = GLContext::current();
        std::shared_ptr<GLContext> wanted = presenting.lock();
        if (current && (!wanted || current->shareGroup() == wanted->shareGroup())) {
            ready_ = true;
            return;
        }
        if (!wanted)
            return;
        if (current)
            previous_ = current->shared_from_this();
        switched_ = true;
        ready_ = GLContext::setCurrent(std::move(wanted));
    }
    ~LayerRedrawContext()
    {
        if (switched_)
            GLContext::setCurrent(std::move(previous_));
    }

    LayerRedrawContext(const LayerRedrawContext&) = delete;
    LayerRedrawContext& operator=(const LayerRedrawContext&) = delete;

    bool ready() const { return ready_; }

private:
    std::shared_ptr<GLContext> previous_;
    bool switched_ = false;
    bool ready_ = false;
};

// At the end of every display refresh: a view over the GL layer that
// appeared, changed or went away since the screen was last shown is shown
// now over the last presented frame, so that it does not wait for the
// script's next present (the script may have stopped drawing because of
// that very view). Nothing is drawn while the overlay stays as shown.
void showOverlayChanges()
{
    CaptureState& state = captureState();
    const bool headless = GLBackend::isHeadless();
    // Before the first present there is no frame to lay the views over;
    // headless without a capture nothing shows the screen.
    const bool capturing = state.enabled && state.frame.width > 0 && state.frame.height > 0;
    const bool windowed = !headless && state.window && state.window->hasFrame();
    if (!capturing && !windowed)
        return;
    // The window is drawn with whatever context is current, as a present
    // does; without one the change waits for the next refresh.
    if (!headless && !GLContext::current())
        return;
    std::vector<uint64_t> overlay = describeOverlay(state);
    bool shown = false;
    if (windowed && state.window->showOverlay(overlay, state.overlay.paint, windowTarget())) {
        GLBackend::shared().swapBuffers();
        shown = true;
    }
    if (capturing && overlay != state.shownOverlay) {
        recaptureOverlay(state, std::move(overlay));
        shown = true;
    }
    if (shown)
        ++state.overlayOnlyShows;
}

// The size of a renderbuffer that can be presented; false, with a log line,
// for one without storage, multisampled or unreadable.
bool presentableSize(GLuint renderbuffer, GLint& width, GLint& height)
{
    GLDrawStateScope saved;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    if (width <= 0 || height <= 0) {
        Log::line("GLLayer: present of a renderbuffer without storage");
        return false;
    }
    if (samples > 0) {
        Log::line("GLLayer: a multisampled renderbuffer cannot be presented; resolve it first");
        return false;
    }
    ReadFramebuffer source(renderbuffer);
    if (!source.isComplete()) {
        Log::line("GLLayer: the renderbuffer cannot be read");
        return false;
    }
    return true;
}

// The capture becomes the renderbuffer's picture with the overlay of
// `description` painted over it, in software.
void captureWithOverlay(CaptureState& state, GLuint renderbuffer, GLint width, GLint height,
                        const std::vector<uint64_t>& description)
{
    GLDrawStateScope saved;
    ReadFramebuffer source(renderbuffer);
    if (description.empty()) {
        captureFrame(width, height, state.frame);
        state.frameIsPresented = true;
    } else {
        captureFrame(width, height, state.presented);
        composeFrame(state);
    }
    state.shownOverlay = description;
}

// Headless, nothing else ends a frame: a swap, or the read-back of a
// capture, is what makes the driver draw what the frame queued. Without
// either, the software driver keeps binning every draw of every frame into
// memory it never gets to release.
void handOverFrame()
{
    glFlush();
}

} // namespace

void GLLayer::setOverlay(Overlay overlay)
{
    CaptureState& state = captureState();
    state.overlay = std::move(overlay);
    if (!state.followsRefresh) {
        state.followsRefresh = true;
        DisplayRefresh::shared().setAfterEachRefresh([] { showOverlayChanges(); });
    }
}

uint64_t GLLayer::overlayOnlyShowCount()
{
    return captureState().overlayOnlyShows;
}

uint64_t GLLayer::windowOverlayUploadCount()
{
    const CaptureState& state = captureState();
    return state.window ? state.window->overlayUploadCount() : 0;
}

bool GLLayer::showLastFrameAgain()
{
    CaptureState& state = captureState();
    if (!state.window || !state.window->hasFrame() || GLBackend::isHeadless())
        return false;
    const LayerRedrawContext context(state.presentingContext);
    if (!context.ready())
        return false;
    std::vector<uint64_t> overlay = describeOverlay(state);
    if (!state.window->redraw(overlay, state.overlay.paint, windowTarget()))
        return false;
    GLBackend::shared().swapBuffers();
    ++state.windowRedraws;
    // The views may have changed since the screen was last shown; the
    // capture keeps showing what the window shows.
    if (state.enabled && state.frame.width > 0 && state.frame.height > 0 && overlay != state.shownOverlay)
        recaptureOverlay(state, std::move(overlay));
    return true;
}

uint64_t GLLayer::windowRedrawCount()
{
    return captureState().windowRedraws;
}

void GLLayer::setBounds(float widthPoints, float heightPoints)
{
    width_ = sanitizedExtent(widthPoints);
    height_ = sanitizedExtent(heightPoints);
}

void GLLayer::setContentsScale(float scale)
{
    if (std::isfinite(scale) && scale > 0)
        scale_ = scale;
}

int GLLayer::pixelWidth() const
{
    return toPixels(width_, scale_);
}

int GLLayer::pixelHeight() const
{
    return toPixels(height_, scale_);
}

bool GLLayer::renderbufferStorage()
{
    if (!GLContext::current()) {
        Log::line("GLLayer: no current GL context for the renderbuffer storage");
        return false;
    }
    const int width = pixelWidth();
    const int height = pixelHeight();
    if (width <= 0 || height <= 0) {
        Log::line("GLLayer: the layer has no size; no renderbuffer storage given");
        return false;
    }
    if (GLDrawStateScope::integer(GL_RENDERBUFFER_BINDING) == 0) {
        Log::line("GLLayer: no renderbuffer is bound");
        return false;
    }
    const GLint maxSize = GLDrawStateScope::integer(GL_MAX_RENDERBUFFER_SIZE);
    if (width > maxSize || height > maxSize) {
        Log::line("GLLayer: " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels is larger than GL's renderbuffer limit of " + std::to_string(maxSize));
        return false;
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    // Asking GL for the result leaves the caller's error flags alone.
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &storedWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &storedHeight);
    if (storedWidth != width || storedHeight != height) {
        Log::line("GLLayer: the renderbuffer storage could not be given");
        return false;
    }
    return true;
}

bool GLLayer::presentRenderbuffer(unsigned renderbuffer)
{
    if (!GLContext::current()) {
        Log::line("GLLayer: present without a current GL context");
        return false;
    }
    if (renderbuffer == 0 || !glIsRenderbuffer(renderbuffer)) {
        Log::line("GLLayer: present of something that is not a renderbuffer");
        return false;
    }
    CaptureState& state = captureState();
    const bool headless = GLBackend::isHeadless();
    if (state.enabled || !headless) {
        GLint width = 0;
        GLint height = 0;
        if (!presentableSize(renderbuffer, width, height))
            return false;
        const std::vector<uint64_t> overlay = describeOverlay(state);
        if (state.enabled)
            captureWithOverlay(state, renderbuffer, width, height, overlay);
        if (!headless) {
            if (!state.window)
                state.window = std::make_unique<GLLayerScreen>();
            state.presentingContext = GLContext::current()->weak_from_this();
            state.window->present(renderbuffer, width, height, overlay, state.overlay.paint, windowTarget());
        }
    }
    // Bindings are back; the swap shows framebuffer 0 whatever is bound.
    if (!headless)
        GLBackend::shared().swapBuffers();
    else
        handOverFrame();
    ++state.presents;
    return true;
}

void GLLayer::setCaptureEnabled(bool enabled)
{
    captureState().enabled = enabled;
}

bool GLLayer::captureEnabled()
{
    return captureState().enabled;
}

const CapturedFrame& GLLayer::lastCapturedFrame()
{
    return captureState().frame;
}

uint64_t GLLayer::presentCount()
{
    return captureState().presents;
}

} // namespace platform
