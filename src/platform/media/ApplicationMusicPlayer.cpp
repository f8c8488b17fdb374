/*
 * Keeps one process-wide music volume in a function-local static; setVolume clamps its input into
 * 0..1 before a relaxed atomic store.
 */
#include "platform/media/ApplicationMusicPlayer.h"

#include <cmath>

namespace platform {

ApplicationMusicPlayer& ApplicationMusicPlayer::shared()
{
    static ApplicationMusicPlayer player;
    return player;
}

void ApplicationMusicPlayer::setVolume(float volume)
{
    if (std::isnan(volume) || volume < 0)
        volume = 0;
    if (volume > 1)
        volume = 1;
    volume_.store(volume, std::memory_order_relaxed);
}

} // namespace platform
