#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;
struct _XDisplay; // Xlib's Display

namespace platform {

// Watches the X11 connection of the application's window for the loss of
// the window (destroyed from outside, as a window manager or `xdotool
// windowclose` may do) and of the display (the server went away). Xlib's
// own handlers end the process from inside whatever call met the error,
// deep in the event pump or a buffer swap, and the exit handlers then take
// the application down under the script engine's feet; with the watch the
// loss is only recorded, and the window host quits through the
// application's lifecycle.
//
// Errors about the watched window, and every error of its connection once
// the window or the display is lost (taking the window down meets more of
// them), are expected and ignored. Other errors go to the handler found at
// construction (Xlib's prints them and exits), as before. Xlib's handlers
// are process-wide: one watch at a time, main thread only. Where the window
// is not on X11 the watch sees nothing and reports nothing.
class X11DisplayWatch {
public:
    // Made before SDL opens its display: SDL's own error handler (which puts
    // display modes back) then passes errors on to this one, and SDL puts
    // this one back when its video goes.
    X11DisplayWatch();
    // Puts back the handlers found at construction; after SDL's video has
    // gone, so that errors met while the window is taken down still land
    // here.
    ~X11DisplayWatch();
    X11DisplayWatch(const X11DisplayWatch&) = delete;
    X11DisplayWatch& operator=(const X11DisplayWatch&) = delete;

    // The window to watch; nothing when it is not an X11 window. From then
    // on SDL hands over the window system's own events (SDL_SYSWMEVENT).
    void watch(SDL_Window* window);
    // One of the window system's own events, as SDL hands it over: the
    // destruction of the watched window shows there even while nothing is
    // drawn into it, when no request about it could fail (a paused game).
    void noteSystemEvent(const SDL_SysWMmsg& message);

    bool windowLost() const { return windowLost_; }
    bool displayLost() const { return displayLost_; }
    // Whether the window can still be shown. Reads what the connection has
    // (without waiting): that is where Xlib learns that it broke, so asking
    // right before a buffer swap keeps the swap off a broken connection.
    bool windowShows();

private:
    // Xlib's handlers and what they need, in the .cpp (Xlib stays out of
    // this header).
    struct Handlers;

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    bool windowLost_ = false;
    bool displayLost_ = false;
};

} // namespace platform
