#pragma once

#include "platform/runloop/GLibSource.h"
#include "platform/ui/X11DisplayWatch.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

// The desktop window the application shows in, made with SDL2, and the
// source of window events: quit, focus and minimise turn into lifecycle
// calls, fingers (or the left mouse button where there is no touch device)
// into touches for the key window (through the touch tracker), typed text,
// backspace and return into key input for the keyboard focus. SDL is polled
// from the main run loop, since SDL's own wait cannot watch the sockets the
// run loop also serves. A window destroyed from outside, or a display that
// goes away, is a quit too: one log line, then the lifecycle's terminate,
// and nothing more is asked of the window. When the window loses what it
// showed (uncovered, shown again, restored, resized), the last presented
// frame is drawn in it again at the end of that pump (or of the first one a
// refresh after the redraw before), with the views over it, whether or not
// the game runs: a paused game draws nothing of its own.
class SDLWindowHost {
public:
    // Opens a window of the given size in points times scale (made smaller,
    // keeping its shape, when the desktop is smaller) and gives it to the GL
    // backend. Null, with a log line, when there is no display or GL already
    // runs headless: the application then runs headless.
    static std::unique_ptr<SDLWindowHost> open(float widthPoints, float heightPoints, float scale);
    ~SDLWindowHost();

    SDLWindowHost(const SDLWindowHost&) = delete;
    SDLWindowHost& operator=(const SDLWindowHost&) = delete;

    // Handles every waiting SDL event. Runs about every 4 ms from the main
    // run loop; callable directly (tests).
    void pumpEvents();

    SDL_Window* window() const { return window_; }
    // Refreshes a second of the display the window is on; 0 when the
    // display does not say.
    int displayRefreshRate() const;
    // Points per window coordinate (SDL's window coordinates are pixels on
    // this platform), across and down.
    float pointsPerWindowUnitX() const { return pointsPerUnitX_; }
    float pointsPerWindowUnitY() const { return pointsPerUnitY_; }

private:
    SDLWindowHost() = default;
    void attachToRunLoop();
    void followKeyboardFocus();
    void updateWindowSize();

    void quitForLostWindow();
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    void redrawWhereExposed();
    void handleKey(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    void handleMouse(const SDL_Event& event);

    static int touchDeviceCount();

    // Made before SDL's video and let go of after it (see the watch).
    std::unique_ptr<X11DisplayWatch> displayWatch_;
    SDL_Window* window_ = nullptr;
    bool windowLost_ = false;
    // An expose not yet answered, and the earliest time for the next answer:
    // a window dragged over the game exposes it at every step, and a redraw
    // a refresh is all the eye can see.
    bool redrawPending_ = false;
    std::chrono::steady_clock::time_point nextRedraw_{};
    GLibSource pollSource_;
    int focusObserver_ = 0;
    float widthPoints_ = 0;
    float heightPoints_ = 0;
    float pointsPerUnitX_ = 1;
    float pointsPerUnitY_ = 1;
    // Dropped by the destructor: an event handler that closes the window
    // (quit) ends the pump loop instead of reading freed state.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform
