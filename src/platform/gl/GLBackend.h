#pragma once

#include <functional>
#include <memory>

struct SDL_Window;

namespace platform {

// Where GL contexts come from and where presented frames go: Mesa's
// surfaceless EGL display (headless), or an SDL2 window. Chosen once, at
// launch (headless unless a window was opened); tests use headless.
class GLBackend {
public:
    virtual ~GLBackend() = default;

    static GLBackend& shared();
    // Offers the window before the first shared(); ignored (with a log line)
    // once the backend is chosen. Null tells the window backend that its
    // window is closing: contexts can then only be released and destroyed.
    static void useWindow(SDL_Window* window);
    static bool isHeadless();
    // True once shared() has made its choice; a window offered later is
    // refused.
    static bool isChosen();
    // Asked right before every swap in a window: false when the window can
    // no longer be shown (destroyed from outside, or its display gone), and
    // the swap is skipped: a driver may spin on a broken connection. Null
    // asks nothing.
    static void setWindowCheck(std::function<bool()> check);

    // Handles are opaque to callers (EGLContext or SDL_GLContext).
    virtual void* createContext(void* shareWith) = 0;
    virtual void destroyContext(void* handle) = 0;
    virtual bool makeCurrent(void* handle) = 0;

    // In a window: shows the current framebuffer 0 content. Headless: nothing.
    virtual void swapBuffers() = 0;
    // Pixel size of the window's drawable; 0 x 0 headless.
    virtual void drawableSize(int& width, int& height) const = 0;
};

} // namespace platform
