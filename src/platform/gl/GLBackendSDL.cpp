/*
 * Runs GL through one SDL window held behind a mutex; detachWindow clears that window when it
 * closes. Once the window is detached, no context can be made, only null can be made current, and
 * swaps and size queries do nothing. A non-null makeCurrent then fails and logs once.
 * createContext asks SDL for an ES 2.0 context and puts back whatever was current before. To
 * share, it first makes the given context current. swapBuffers runs the window check before each
 * swap.
 */
#include "platform/gl/GLBackendSDL.h"

#include "platform/Log.h"

#include <SDL.h>

#include <string>

namespace platform {

GLBackendSDL::GLBackendSDL(SDL_Window* window) : window_(window) {}

SDL_Window* GLBackendSDL::window() const
{
    // window_ is read under mutex_, the same lock detachWindow takes.
    std::lock_guard lock(mutex_);
    return window_;
}

void GLBackendSDL::detachWindow()
{
    std::lock_guard lock(mutex_);
    window_ = nullptr;
}

void* GLBackendSDL::createContext(void* shareWith)
{
    SDL_Window* target = window();
    if (!target) {
        Log::line("GL: no context can be made after the window closed");
        return nullptr;
    }
    // SDL makes the new context current and shares with whatever is current,
    // so the caller's context is put back afterwards: creating a context
    // never changes which one is current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();

    // These attributes are global to SDL and apply to the next SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    bool ready = true;
    if (shareWith) {
        // Sharing needs the anchor current, so it is made current on the target window. If that
        // fails, no context is made and null is returned.
        ready = SDL_GL_MakeCurrent(target, static_cast<SDL_GLContext>(shareWith)) == 0;
        if (!ready)
            Log::line(std::string("GL: cannot make the share group's anchor current: ") + SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareWith ? 1 : 0);
    SDL_GLContext context = ready ? SDL_GL_CreateContext(target) : nullptr;
    // Cleared again so this global attribute does not carry over into any other context creation.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (ready && !context)
        Log::line(std::string("GL: SDL_GL_CreateContext failed: ") + SDL_GetError());

    // The old context is restored on its own window when one is known, or else on the target. With
    // nothing current before, the thread is left with none.
    if (previous)
        SDL_GL_MakeCurrent(previousWindow ? previousWindow : target, previous);
    else
        SDL_GL_MakeCurrent(target, nullptr);
    return context;
}

void GLBackendSDL::destroyContext(void* handle)
{
    // Safe after SDL video has shut down: SDL then ignores the call.
    if (handle)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(handle));
}

bool GLBackendSDL::makeCurrent(void* handle)
{
    SDL_Window* target = window();
    if (!target) {
        if (!handle) {
            // Releasing still works after the window is detached, since it needs no window.
            SDL_GL_MakeCurrent(nullptr, nullptr);
            return true;
        }
        std::lock_guard lock(mutex_);
        // reportedDetached_ is guarded by mutex_, so only the first failed attempt is logged.
        if (!reportedDetached_) {
            reportedDetached_ = true;
            Log::line("GL: a context cannot be made current after the window closed");
        }
        return false;
    }
    if (SDL_GL_MakeCurrent(target, static_cast<SDL_GLContext>(handle)) != 0) {
        Log::line(std::string("GL: SDL_GL_MakeCurrent failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

void GLBackendSDL::setWindowCheck(std::function<bool()> check)
{
    std::lock_guard lock(mutex_);
    windowCheck_ = std::move(check);
}

void GLBackendSDL::swapBuffers()
{
    SDL_Window* target = window();
    std::function<bool()> check;
    {
        std::lock_guard lock(mutex_);
        // The check is copied under the lock and called outside it, so a check that calls
        // setWindowCheck does not block on the non-recursive mutex.
        check = windowCheck_;
    }
    if (target && (!check || check()))
        SDL_GL_SwapWindow(target);
}

void GLBackendSDL::drawableSize(int& width, int& height) const
{
    // Zeroed first, so a detached window reports 0 x 0.
    width = 0;
    height = 0;
    if (SDL_Window* target = window())
        SDL_GL_GetDrawableSize(target, &width, &height);
}

} // namespace platform
