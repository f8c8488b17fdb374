#include "platform/ui/SDLWindowHost.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/gl/GLBackend.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

namespace platform {

namespace {

// SDL is polled this often from the main run loop.
constexpr guint kPollIntervalMs = 4;
// Room for the window's title bar when the desktop is smaller than the window.
constexpr int kTitleBarAllowance = 48;

const TouchTracker::Key kMouseTouchKey{std::numeric_limits<int64_t>::min(), 0};

gboolean pollSDL(gpointer data)
{
    // A C callback: nothing may unwind through GLib.
    guardedCall("SDLWindowHost: event handling", [data] { static_cast<SDLWindowHost*>(data)->pumpEvents(); });
    return G_SOURCE_CONTINUE;
}

void setWindowGLAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // An alpha channel would let a compositor show the desktop through the
    // window; frames are drawn into renderbuffers, so no depth either.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The window's size in pixels: the screen's, made smaller (same shape) when
// the desktop cannot hold it.
void fitToDesktop(float widthPixels, float heightPixels, int& width, int& height)
{
    double factor = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > kTitleBarAllowance) {
        factor = std::min({1.0, usable.w / static_cast<double>(widthPixels),
            (usable.h - kTitleBarAllowance) / static_cast<double>(heightPixels)});
    }
    width = std::max(1, static_cast<int>(std::lround(widthPixels * factor)));
    height = std::max(1, static_cast<int>(std::lround(heightPixels * factor)));
}

// Makes sure a GL ES context can be made for the window before the GL
// backend is committed to it; also asks for vsync, which lines the frames up
// with the display where the driver's swap waits for it (the swap interval
// belongs to the window's surface).
bool windowCanDoGL(SDL_Window* window)
{
    SDL_GLContext probe = SDL_GL_CreateContext(window);
    if (!probe) {
        Log::line(std::string("SDLWindowHost: no OpenGL ES context for the window (") + SDL_GetError()
            + "); running headless");
        return false;
    }
    if (SDL_GL_SetSwapInterval(1) != 0)
        Log::line(std::string("SDLWindowHost: no vsync: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(probe);
    return true;
}

} // namespace

std::unique_ptr<SDLWindowHost> SDLWindowHost::open(float widthPoints, float heightPoints, float scale)
{
    const float widthPixels = widthPoints * scale;
    const float heightPixels = heightPoints * scale;
    if (!std::isfinite(widthPixels) || !std::isfinite(heightPixels) || widthPoints <= 0 || heightPoints <= 0
        || scale <= 0 || widthPixels > 65536 || heightPixels > 65536) {
        char text[160];
        std::snprintf(text, sizeof text, "SDLWindowHost: no window for a screen of %g x %g points at scale %g; running headless",
            widthPoints, heightPoints, scale);
        Log::line(text);
        return nullptr;
    }
    // Windows and headless contexts cannot share GL objects.
    if (GLBackend::isChosen()) {
        Log::line("SDLWindowHost: GL already runs headless; no window");
        return nullptr;
    }

    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Touches are handled as touches; SDL need not turn them into clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Declared before anything that quits SDL's video on the way out, so it
    // goes after it.
    auto displayWatch = std::make_unique<X11DisplayWatch>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::line(std::string("SDLWindowHost: no display (") + SDL_GetError() + "); running headless");
        return nullptr;
    }
    setWindowGLAttributes();
    int width = 0;
    int height = 0;
    fitToDesktop(widthPixels, heightPixels, width, height);
    // Made hidden and watched before it shows: from the moment a player can
    // see it, a display that goes is a quit at the host's first turn, never
    // Xlib's own exit in the middle of setting up.
    SDL_Window* window = SDL_CreateWindow("tiku", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        Log::line(std::string("SDLWindowHost: no window (") + SDL_GetError() + "); running headless");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    displayWatch->watch(window);
    if (!displayWatch->displayLost() && !windowCanDoGL(window)) {
        // A probe that failed because the display went takes the lost
        // display's road below.
        if (!displayWatch->displayLost()) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
    }
    if (!displayWatch->displayLost()) {
        GLBackend::useWindow(window);
        if (GLBackend::isHeadless()) {
            // Another thread chose headless GL in the meantime.
            Log::line("SDLWindowHost: GL already runs headless; no window");
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        SDL_ShowWindow(window);
    }

    // A display lost on the way still makes a host: it quits through the
    // application's lifecycle at its first turn, and leaves the broken
    // connection alone until then.
    std::unique_ptr<SDLWindowHost> host(new SDLWindowHost());
    GLBackend::setWindowCheck([watch = displayWatch.get()] { return watch->windowShows(); });
    host->displayWatch_ = std::move(displayWatch);
    host->window_ = window;
    host->widthPoints_ = widthPoints;
    host->heightPoints_ = heightPoints;
    host->updateWindowSize();
    host->attachToRunLoop();
    host->followKeyboardFocus();
    if (width != std::lround(widthPixels) || height != std::lround(heightPixels))
        Log::line("SDLWindowHost: window scaled to " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels to fit the desktop");
    return host;
}

SDLWindowHost::~SDLWindowHost()
{
    *alive_ = false;
    KeyboardFocus::shared().removeObserver(focusObserver_);
    pollSource_.reset();
    TouchTracker::shared().forgetAll();
    // Nothing may stay current on a window that is going away.
    GLContext::setCurrent(nullptr);
    GLBackend::setWindowCheck(nullptr);
    GLBackend::useWindow(nullptr);
    if (displayWatch_->displayLost()) {
        // Taking the window down would write into the broken connection,
        // which Xlib's extensions do not survive, and the server that held
        // the window is gone: the window, SDL's video and the watch (SDL's
        // error handler still passes errors to it) stay as they are until
        // the process ends.
        [[maybe_unused]] X11DisplayWatch* kept = displayWatch_.release();
        return;
    }
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    displayWatch_.reset();
}

void SDLWindowHost::attachToRunLoop()
{
    pollSource_ = GLibSource(g_timeout_source_new(kPollIntervalMs));
    g_source_set_priority(pollSource_.get(), G_PRIORITY_DEFAULT);
    g_source_set_name(pollSource_.get(), "SDL events");
    g_source_set_callback(pollSource_.get(), pollSDL, this, nullptr);
    pollSource_.attach();
}

void SDLWindowHost::followKeyboardFocus()
{
    // The desktop's text input (and its input method) is on only while a
    // responder holds the keyboard focus, as the on-screen keyboard shows
    // only then.
    auto apply = [watch = displayWatch_.get()](TextInputResponder* responder) {
        // The input method's requests would go to a broken connection.
        if (watch->displayLost())
            return;
        if (responder)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    };
    apply(KeyboardFocus::shared().firstResponder());
    focusObserver_ = KeyboardFocus::shared().addObserver(apply);
}

void SDLWindowHost::updateWindowSize()
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width > 0 && height > 0) {
        pointsPerUnitX_ = widthPoints_ / static_cast<float>(width);
        pointsPerUnitY_ = heightPoints_ / static_cast<float>(height);
    }
}

int SDLWindowHost::displayRefreshRate() const
{
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void SDLWindowHost::pumpEvents()
{
    // A lost window has nothing more to say; asking would only meet more
    // errors.
    if (windowLost_)
        return;
    // The check before a buffer swap may have met the broken connection
    // already. SDL's pump then must not run: after Xlib's I/O error the
    // connection has no request buffer, and some of SDL's requests (the
    // screen saver's) write through the null request Xlib hands back.
    if (!displayWatch_->windowShows()) {
        quitForLostWindow();
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
        if (alive.expired())
            return;
        if (displayWatch_->windowLost() || displayWatch_->displayLost())
            break;
    }
    if (displayWatch_->windowLost() || displayWatch_->displayLost()) {
        quitForLostWindow();
        return;
    }
    redrawWhereExposed();
}

void SDLWindowHost::redrawWhereExposed()
{
    if (!redrawPending_)
        return;
    // A later pump answers an expose that comes too soon after the last.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextRedraw_)
        return;
    redrawPending_ = false;
    const double refreshSeconds = 1.0 / DisplayRefresh::shared().displayRate();
    nextRedraw_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(refreshSeconds));
    // Before the first present there is nothing to show again; that present
    // paints the whole window.
    GLLayer::showLastFrameAgain();
}

void SDLWindowHost::quitForLostWindow()
{
    windowLost_ = true;
    TouchTracker::shared().cancelAll();
    Log::line(displayWatch_->displayLost() ? "SDLWindowHost: the connection to the display was lost; quitting"
                                          : "SDLWindowHost: the window was destroyed from outside; quitting");
    Application::shared().terminate();
}

void SDLWindowHost::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        Application::shared().terminate();
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event);
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg)
            displayWatch_->noteSystemEvent(*event.syswm.msg);
        break;
    case SDL_KEYDOWN:
        handleKey(event);
        break;
    case SDL_TEXTINPUT:
        KeyboardFocus::shared().insertText(event.text.text);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouse(event);
        break;
    default:
        break;
    }
}

void SDLWindowHost::handleWindowEvent(const SDL_Event& event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        TouchTracker::shared().cancelAll();
        Application::shared().resignActive();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        TouchTracker::shared().cancelAll();
        Application::shared().enterBackground();
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Application::shared().enterForeground();
        redrawPending_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Application::shared().becomeActive();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        updateWindowSize();
        redrawPending_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        redrawPending_ = true;
        break;
    default:
        break;
    }
}

void SDLWindowHost::handleKey(const SDL_Event& event)
{
    const SDL_Keycode key = event.key.keysym.sym;
    // Typed text comes as text events; the keys that type no text but edit
    // it go to the focus here, repeating while held.
    KeyboardFocus& focus = KeyboardFocus::shared();
    if (focus.firstResponder()) {
        if (key == SDLK_BACKSPACE) {
            focus.deleteBackward();
            return;
        }
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            focus.insertText("\n");
            return;
        }
    }
    if (event.key.repeat)
        return;
    const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
    if (key == SDLK_F5 || (key == SDLK_m && control))
        Application::shared().receiveMemoryWarning();
}

void SDLWindowHost::handleFinger(const SDL_Event& event)
{
    // Touches that SDL makes up from the mouse are handled as the mouse.
    if (event.tfinger.touchId == SDL_MOUSE_TOUCHID)
        return;
    const TouchTracker::Key key{event.tfinger.touchId, event.tfinger.fingerId};
    // Finger positions are fractions of the window.
    const float x = event.tfinger.x * widthPoints_;
    const float y = event.tfinger.y * heightPoints_;
    if (event.type == SDL_FINGERDOWN)
        TouchTracker::shared().down(key, x, y);
    else if (event.type == SDL_FINGERMOTION)
        TouchTracker::shared().move(key, x, y);
    else
        TouchTracker::shared().up(key, x, y);
}

void SDLWindowHost::handleMouse(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION) {
        if (event.motion.which == SDL_TOUCH_MOUSEID || !TouchTracker::shared().isDown(kMouseTouchKey))
            return;
        TouchTracker::shared().move(kMouseTouchKey, event.motion.x * pointsPerUnitX_, event.motion.y * pointsPerUnitY_);
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        return;
    const float x = event.button.x * pointsPerUnitX_;
    const float y = event.button.y * pointsPerUnitY_;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        // Where there are real fingers, the mouse is only a mouse.
        if (touchDeviceCount() == 0)
            TouchTracker::shared().down(kMouseTouchKey, x, y);
    } else {
        TouchTracker::shared().up(kMouseTouchKey, x, y);
    }
}

int SDLWindowHost::touchDeviceCount()
{
    int count = 0;
    for (int index = 0; index < SDL_GetNumTouchDevices(); ++index) {
        if (SDL_GetTouchDevice(index) != SDL_MOUSE_TOUCHID)
            ++count;
    }
    return count;
}

} // namespace platform
