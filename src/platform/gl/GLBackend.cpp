#include "platform/gl/GLBackend.h"

#include "platform/gl/GLBackendSDL.h"
#include "platform/gl/GLBackendSurfaceless.h"
#include "platform/Log.h"

#include <mutex>

namespace platform {

namespace {

// The choice is made once, at the first shared(): an SDL window if one was
// handed over before, the surfaceless display otherwise. Contexts of the two
// kinds cannot share objects, so the backend never changes afterwards.
struct BackendChoice {
    std::mutex mutex;
    SDL_Window* window = nullptr;
    std::function<bool()> windowCheck;
    GLBackend* backend = nullptr;
    GLBackendSDL* windowBackend = nullptr;
};

BackendChoice& choice()
{
    static BackendChoice state;
    return state;
}

} // namespace

GLBackend& GLBackend::shared()
{
    BackendChoice& state = choice();
    std::lock_guard lock(state.mutex);
    if (!state.backend) {
        // Never destroyed: contexts held by static objects may be released
        // after every static of this file is gone.
        if (state.window) {
            state.windowBackend = new GLBackendSDL(state.window);
            state.windowBackend->setWindowCheck(state.windowCheck);
            state.backend = state.windowBackend;
        } else {
            state.backend = new GLBackendSurfaceless();
        }
    }
    return *state.backend;
}

void GLBackend::useWindow(SDL_Window* window)
{
    BackendChoice& state = choice();
    std::lock_guard lock(state.mutex);
    if (!window) {
        state.window = nullptr;
        if (state.windowBackend)
            state.windowBackend->detachWindow();
        return;
    }
    if (state.backend) {
        Log::line(state.windowBackend
                ? "GL: a second window was offered; the first one keeps the GL contexts"
                : "GL: a window was offered after headless GL contexts were made; staying headless");
        return;
    }
    state.window = window;
}

void GLBackend::setWindowCheck(std::function<bool()> check)
{
    BackendChoice& state = choice();
    std::lock_guard lock(state.mutex);
    state.windowCheck = std::move(check);
    if (state.windowBackend)
        state.windowBackend->setWindowCheck(state.windowCheck);
}

bool GLBackend::isHeadless()
{
    BackendChoice& state = choice();
    std::lock_guard lock(state.mutex);
    if (state.backend)
        return state.windowBackend == nullptr;
    return state.window == nullptr;
}

bool GLBackend::isChosen()
{
    BackendChoice& state = choice();
    std::lock_guard lock(state.mutex);
    return state.backend != nullptr;
}

} // namespace platform
