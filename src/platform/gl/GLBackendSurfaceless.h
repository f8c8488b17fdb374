#pragma once

#include "platform/gl/GLBackend.h"

#include <mutex>

namespace platform {

// Headless GL: contexts on Mesa's surfaceless EGL display, made without a
// config and current without a surface. Everything they draw goes to
// framebuffer objects; there is nothing to swap.
class GLBackendSurfaceless final : public GLBackend {
public:
    GLBackendSurfaceless() = default;
    // The display stays initialised until the process ends: contexts held by
    // static objects may outlive any owner we could give it.
    ~GLBackendSurfaceless() override = default;

    void* createContext(void* shareWith) override;
    void destroyContext(void* handle) override;
    bool makeCurrent(void* handle) override;
    void swapBuffers() override {}
    void drawableSize(int& width, int& height) const override;

private:
    // The one display of the process, initialised at first use; null when
    // this machine has none.
    void* display();

    std::once_flag displayOnce_;
    void* display_ = nullptr;
};

} // namespace platform
