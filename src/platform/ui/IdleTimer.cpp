/*
 * Keeps the idle switch in one process-wide instance. Once SDL video is initialised, it reads and
 * sets SDL's screen saver state; before that, only the stored flag answers and changes.
 */
#include "platform/ui/IdleTimer.h"

#include <SDL.h>

namespace platform {

namespace {
bool hasVideo()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

IdleTimer& IdleTimer::shared()
{
    static IdleTimer timer;
    return timer;
}

bool IdleTimer::isDisabled() const
{
    if (hasVideo())
        return !SDL_IsScreenSaverEnabled();
    return disabled_;
}

void IdleTimer::setDisabled(bool disabled)
{
    disabled_ = disabled;
    if (!hasVideo())
        return;
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

} // namespace platform
