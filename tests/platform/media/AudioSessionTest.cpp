/*
 * Checks that the shared audio session keeps the category just set and reports no other audio
 * playing.
 */
#include "platform/media/AudioSession.h"

#include <gtest/gtest.h>

TEST(AudioSessionTest, KeepsTheCategoryAndHearsNoOtherAudio)
{
    platform::AudioSession& session = platform::AudioSession::shared();
    session.setCategory(platform::AudioSession::Category::Playback);
    EXPECT_EQ(session.category(), platform::AudioSession::Category::Playback);
    EXPECT_FALSE(session.isOtherAudioPlaying());
}
