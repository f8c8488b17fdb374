#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class GLContext;
}

// The base of every rendering context: what a canvas draws through and what
// the script view makes current before any GL work.
class QZCanvasContext : public std::enable_shared_from_this<QZCanvasContext> {
public:
    virtual ~QZCanvasContext();

    // Makes the framebuffers; the canvas calls it once, with glContext()
    // current, after the multisample and retina settings are made.
    virtual void create() {}
    // Draws whatever is batched.
    virtual void flushBuffers() {}
    // Binds the context's framebuffer and state after it became current.
    virtual void prepare() {}

    // 2D contexts draw in the shared 2D GL context, WebGL contexts in their own.
    virtual std::shared_ptr<platform::GLContext> glContext() const { return nullptr; }

    int16_t width() const { return width_; }
    // The current value clears; another resizes.
    void setWidth(int16_t width);
    int16_t height() const { return height_; }
    void setHeight(int16_t height);
    bool msaaEnabled() const { return msaaEnabled_; }
    void setMsaaEnabled(bool enabled) { msaaEnabled_ = enabled; }
    int32_t msaaSamples() const { return msaaSamples_; }
    void setMsaaSamples(int32_t samples) { msaaSamples_ = samples; }

    // What every concrete context adds.
    virtual void resizeToWidth(int16_t width, int16_t height)
    {
        width_ = width;
        height_ = height;
    }
    virtual bool useRetinaResolution() const { return false; }
    virtual void setUseRetinaResolution(bool) {}
    virtual float backingStoreRatio() const { return 1; }

protected:
    // What a side set to its current size does: a context with a drawing
    // buffer empties it and keeps it.
    virtual void clearAtSameSize() {}

    int16_t width_ = 0;
    int16_t height_ = 0;
    bool msaaEnabled_ = false;
    bool needsPresenting_ = false;
    int32_t msaaSamples_ = 2;
};
