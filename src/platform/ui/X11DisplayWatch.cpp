#include "platform/ui/X11DisplayWatch.h"

#include "platform/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <signal.h>

namespace platform {

struct X11DisplayWatch::Handlers {
    static X11DisplayWatch*& active()
    {
        static X11DisplayWatch* watch = nullptr;
        return watch;
    }
    static XErrorHandler& previousError()
    {
        static XErrorHandler handler = nullptr;
        return handler;
    }
    static XIOErrorHandler& previousIOError()
    {
        static XIOErrorHandler handler = nullptr;
        return handler;
    }
    static struct sigaction& previousBrokenPipe()
    {
        static struct sigaction action = {};
        return action;
    }

    static int onError(Display* display, XErrorEvent* error)
    {
        X11DisplayWatch* watch = active();
        if (watch && watch->display_ && display == watch->display_
            && (watch->windowLost_ || watch->displayLost_ || error->resourceid == watch->window_)) {
            watch->windowLost_ = true;
            return 0;
        }
        XErrorHandler previous = previousError();
        return previous ? previous(display, error) : 0;
    }

    // Xlib calls this first, then the display's exit handler, which ends the
    // process unless it is replaced (below) for the watched display.
    static int onIOError(Display* display)
    {
        X11DisplayWatch* watch = active();
        if (watch && watch->display_ && display == watch->display_) {
            watch->displayLost_ = true;
            return 0;
        }
        XIOErrorHandler previous = previousIOError();
        return previous ? previous(display) : 0;
    }

    // Returning leaves the connection marked broken: Xlib's calls on it then
    // return at once, and the window host quits at its next turn.
    static void onIOErrorExit(Display*, void*) {}
};

X11DisplayWatch::X11DisplayWatch()
{
    if (Handlers::active()) {
        // The handlers are in place already: saving them again would make
        // them pass errors on to themselves.
        Log::line("X11DisplayWatch: a second watch replaces the first");
        Handlers::active() = this;
        return;
    }
    Handlers::active() = this;
    Handlers::previousError() = XSetErrorHandler(&Handlers::onError);
    Handlers::previousIOError() = XSetIOErrorHandler(&Handlers::onIOError);
    // A write to the connection of a server that went away raises SIGPIPE,
    // which would end the process before Xlib reports anything.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &Handlers::previousBrokenPipe());
}

X11DisplayWatch::~X11DisplayWatch()
{
    if (Handlers::active() != this)
        return;
    XSetErrorHandler(Handlers::previousError());
    XSetIOErrorHandler(Handlers::previousIOError());
    sigaction(SIGPIPE, &Handlers::previousBrokenPipe(), nullptr);
    Handlers::active() = nullptr;
}

void X11DisplayWatch::watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    XSetIOErrorExitHandler(display_, &Handlers::onIOErrorExit, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11DisplayWatch::noteSystemEvent(const SDL_SysWMmsg& message)
{
    if (!display_ || message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
        windowLost_ = true;
}

bool X11DisplayWatch::windowShows()
{
    if (display_ && !windowLost_ && !displayLost_)
        XEventsQueued(display_, QueuedAfterReading);
    return !windowLost_ && !displayLost_;
}

} // namespace platform
