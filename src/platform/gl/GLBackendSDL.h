#pragma once

#include "platform/gl/GLBackend.h"

#include <functional>
#include <mutex>

namespace platform {

// GL in an SDL2 window: every context is made for the window (so framebuffer
// 0 is the window's back buffer) and frames are shown with a buffer swap.
class GLBackendSDL final : public GLBackend {
public:
    explicit GLBackendSDL(SDL_Window* window);

    void* createContext(void* shareWith) override;
    void destroyContext(void* handle) override;
    bool makeCurrent(void* handle) override;
    void swapBuffers() override;
    void drawableSize(int& width, int& height) const override;

    // The window is about to close: from now on contexts can only be
    // released and destroyed, never made current.
    void detachWindow();
    // See GLBackend::setWindowCheck.
    void setWindowCheck(std::function<bool()> check);

private:
    SDL_Window* window() const;

    mutable std::mutex mutex_;
    SDL_Window* window_;
    std::function<bool()> windowCheck_;
    bool reportedDetached_ = false;
};

} // namespace platform
