#include "platform/gl/GLLayer.h"

#include "platform/gl/GLBackend.h"
#include "platform/gl/GLContext.h"
#include "platform/Log.h"
#include "platform/runloop/DisplayRefresh.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>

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
    // What the screen shows (the capture). Kept whenever something shows it
    // (capturing, or a window), since a changed overlay is shown over it
    // again without a present.
    CapturedFrame frame;
    // The last presented frame as the script drew it, while `frame` has the
    // overlay painted over it; when frameIsPresented, `frame` is that frame.
    CapturedFrame presented;
    bool frameIsPresented = true;
    GLLayer::Overlay overlay;
    // The description of the overlay that `frame` shows.
    std::vector<uint64_t> shownOverlay;
    bool followsRefresh = false;
    uint64_t presents = 0;
    uint64_t overlayOnlyShows = 0;
};

CaptureState& captureState()
{
    static CaptureState state;
    return state;
}

GLint queryInteger(GLenum name)
{
    // Some ES 3 names write more than one integer.
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

// Everything a present touches, taken from the caller's context and put back
// afterwards: the script that owns the context must find its own state.
class SavedState {
public:
    SavedState()
        : readFramebuffer_(queryInteger(GL_READ_FRAMEBUFFER_BINDING))
        , drawFramebuffer_(queryInteger(GL_DRAW_FRAMEBUFFER_BINDING))
        , renderbuffer_(queryInteger(GL_RENDERBUFFER_BINDING))
        , pixelPackBuffer_(queryInteger(GL_PIXEL_PACK_BUFFER_BINDING))
        , packAlignment_(queryInteger(GL_PACK_ALIGNMENT))
        , packRowLength_(queryInteger(GL_PACK_ROW_LENGTH))
        , packSkipPixels_(queryInteger(GL_PACK_SKIP_PIXELS))
        , packSkipRows_(queryInteger(GL_PACK_SKIP_ROWS))
        , scissorTest_(glIsEnabled(GL_SCISSOR_TEST))
    {
    }

    ~SavedState()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelPackBuffer_);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength_);
        glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPixels_);
        glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows_);
        if (scissorTest_)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }

    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    GLint readFramebuffer_;
    GLint drawFramebuffer_;
    GLint renderbuffer_;
    GLint pixelPackBuffer_;
    GLint packAlignment_;
    GLint packRowLength_;
    GLint packSkipPixels_;
    GLint packSkipRows_;
    GLboolean scissorTest_;
};

// A framebuffer of our own that reads the presented renderbuffer. Made after
// SavedState, it is deleted before the caller's bindings are put back.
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

void captureFrame(int width, int height, CapturedFrame& frame)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // GL's row 0 is the bottom of the picture; the captured frame starts at
    // the top.
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(pixels.size());
    for (int row = 0; row < height; ++row) {
        const uint8_t* source = pixels.data() + static_cast<size_t>(height - 1 - row) * rowBytes;
        std::memcpy(frame.pixels.data() + static_cast<size_t>(row) * rowBytes, source, rowBytes);
    }
}

void showInWindow(int width, int height)
{
    int windowWidth = 0;
    int windowHeight = 0;
    GLBackend::shared().drawableSize(windowWidth, windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0)
        return;
    // The window and the renderbuffer both keep their bottom row first, so
    // the picture is scaled but not flipped.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const GLenum filter = windowWidth == width && windowHeight == height ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, filter);
}

// Shows a painted frame (top row first) in the window through a texture of
// our own, put back afterwards like everything else a present touches.
void showComposedInWindow(const CapturedFrame& frame)
{
    const GLint activeTexture = queryInteger(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    const GLint boundTexture = queryInteger(GL_TEXTURE_BINDING_2D);
    const GLint unpackBuffer = queryInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    const GLint unpackAlignment = queryInteger(GL_UNPACK_ALIGNMENT);
    const GLint unpackRowLength = queryInteger(GL_UNPACK_ROW_LENGTH);
    const GLint unpackSkipPixels = queryInteger(GL_UNPACK_SKIP_PIXELS);
    const GLint unpackSkipRows = queryInteger(GL_UNPACK_SKIP_ROWS);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);

    // GL wants the bottom row first.
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    std::vector<uint8_t> flipped(frame.pixels.size());
    for (int row = 0; row < frame.height; ++row)
        std::memcpy(flipped.data() + static_cast<size_t>(frame.height - 1 - row) * rowBytes,
                    frame.pixels.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        showInWindow(frame.width, frame.height);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);

    glBindTexture(GL_TEXTURE_2D, boundTexture);
    glActiveTexture(activeTexture);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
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

// At the end of every display refresh: a view over the GL layer that
// appeared, changed or went away since the screen was last shown is shown
// now over the last presented frame, so that it does not wait for the
// script's next present (the script may have stopped drawing because of
// that very view). Nothing is drawn while the overlay stays as shown.
void showOverlayChanges()
{
    CaptureState& state = captureState();
    const bool headless = GLBackend::isHeadless();
    // Headless without a capture nothing shows the screen; before the first
    // present there is no frame to lay the views over.
    if ((headless && !state.enabled) || state.frame.width <= 0 || state.frame.height <= 0)
        return;
    std::vector<uint64_t> overlay = describeOverlay(state);
    if (overlay == state.shownOverlay)
        return;
    // The window is drawn with whatever context is current, as a present
    // does; without one the change waits for the next refresh.
    if (!headless && !GLContext::current())
        return;
    if (state.frameIsPresented)
        state.presented = state.frame;
    if (overlay.empty()) {
        state.frame = state.presented;
        state.frameIsPresented = true;
    } else {
        composeFrame(state);
    }
    state.shownOverlay = std::move(overlay);
    ++state.overlayOnlyShows;
    if (headless)
        return;
    {
        SavedState saved;
        showComposedInWindow(state.frame);
    }
    GLBackend::shared().swapBuffers();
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
    if (queryInteger(GL_RENDERBUFFER_BINDING) == 0) {
        Log::line("GLLayer: no renderbuffer is bound");
        return false;
    }
    const GLint maxSize = queryInteger(GL_MAX_RENDERBUFFER_SIZE);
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
        SavedState saved;
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        GLint width = 0;
        GLint height = 0;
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
        std::vector<uint64_t> overlay = describeOverlay(state);
        if (overlay.empty()) {
            captureFrame(width, height, state.frame);
            state.frameIsPresented = true;
            if (!headless)
                showInWindow(width, height);
        } else {
            captureFrame(width, height, state.presented);
            composeFrame(state);
            if (!headless)
                showComposedInWindow(state.frame);
        }
        state.shownOverlay = std::move(overlay);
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
