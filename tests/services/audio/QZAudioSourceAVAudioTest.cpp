/*
 * Tests the file-backed sound source on the shared OpenAL manager, using tone WAVs written into
 * the fixture's temporary folder. makeSource writes a file, creates the source and attaches the
 * recording delegate, so every end report is counted along with the thread it came on. Checks that
 * depend on playback time pump the main loop with runUntil or runFor, because positions move and
 * end reports arrive while that loop runs. state() reads the playing state straight from OpenAL
 * through the player's source id, so it needs a source that has a player.
 */
#include "services/audio/AudioTestSupport.h"

#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "services/audio/QZAudioSourceAVAudio.h"
#include "services/audio/QZAudioStreamPlayer.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

class QZAudioSourceAVAudioTest : public AudioSourceTest {
protected:
    std::shared_ptr<QZAudioSourceAVAudio> makeSource(const std::string& name, int channels, int rate, double seconds)
    {
        std::string path = dir_ + "/" + name;
        // The frame count is seconds times rate, so 3.0 s at 44100 Hz gives 132300 frames.
        writeToneWav(path, channels, rate, static_cast<int64_t>(seconds * rate));
        auto source = QZAudioSourceAVAudio::create(path, manager_);
        source->setDelegate(delegate_);
        return source;
    }

    ALint state(const QZAudioSourceAVAudio& source) const
    {
        // Starts at AL_INITIAL, so the returned value is set even if the query writes nothing.
        ALint value = AL_INITIAL;
        alGetSourcei(source.player()->sourceId(), AL_SOURCE_STATE, &value);
        return value;
    }
};

TEST_F(QZAudioSourceAVAudioTest, OpensStoppedAtTimeZeroWithTheFilesDuration)
{
    auto source = makeSource("music.wav", 2, 44100, 3.0);
    ASSERT_NE(source->player(), nullptr);
    // 132300 frames at 44100 Hz is exactly 3 s, which is why the duration is compared as an exact
    // float.
    EXPECT_FLOAT_EQ(source->duration(), 3.0f);
    EXPECT_EQ(source->currentTime(), 0.0f);
    EXPECT_FALSE(source->player()->isPlaying());
}

TEST_F(QZAudioSourceAVAudioTest, PauseKeepsThePositionAndPlayResumesFromIt)
{
    auto source = makeSource("music.wav", 2, 44100, 4.0);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() >= 0.6f; }));
    source->pause();
    const float pausedAt = source->currentTime();
    EXPECT_GE(pausedAt, 0.6f);
    runFor(0.3);
    // The 0.3 s run checks that the position stays frozen while paused, not just that pause
    // returned.
    EXPECT_FLOAT_EQ(source->currentTime(), pausedAt);
    EXPECT_EQ(state(*source), AL_PAUSED);

    source->play();
    // The 0.01 s slack allows for rounding of the position when playing resumes.
    EXPECT_GE(source->currentTime(), pausedAt - 0.01f);
    ASSERT_TRUE(runUntil([&] { return source->currentTime() >= pausedAt + 0.5f; }));
    source->pause();
    EXPECT_EQ(delegate_->finished, 0);
}

TEST_F(QZAudioSourceAVAudioTest, ReportsItsEndOnTheMainThreadAndStartsOverAfterIt)
{
    // 0.5 s of mono audio at 22050 Hz is 11025 frames, which ends soon enough to wait for two end
    // reports.
    auto source = makeSource("short.wav", 1, 22050, 0.5);
    source->play();
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
    EXPECT_TRUE(delegate_->threadsMatched);
    EXPECT_EQ(delegate_->last, source.get());
    EXPECT_EQ(source->currentTime(), 0.0f);
    EXPECT_FALSE(source->player()->isPlaying());

    source->play();
    EXPECT_LT(source->currentTime(), 0.2f);
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 2; }));
}

TEST_F(QZAudioSourceAVAudioTest, LoopingIsAnEndlessLoopCountAndTurningItOffEndsThePass)
{
    auto source = makeSource("loop.wav", 1, 22050, 0.3);
    source->setLooping(true);
    EXPECT_EQ(source->player()->numberOfLoops(), -1);
    source->play();
    // Sees the position go round at least twice.
    int wraps = 0;
    float last = 0;
    ASSERT_TRUE(runUntil([&] {
        float now = source->currentTime();
        // Only a drop of more than 0.05 s counts as a wrap, for example 0.28 to 0.02, so a small
        // jitter backwards is not counted.
        if (now + 0.05f < last)
            ++wraps;
        last = now;
        return wraps >= 2;
    }));
    EXPECT_EQ(delegate_->finished, 0);
    // Turning looping off sets the loop count to 0 and lets the pass in progress end with a
    // report.
    source->setLooping(false);
    EXPECT_EQ(source->player()->numberOfLoops(), 0);
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
}

TEST_F(QZAudioSourceAVAudioTest, SeekingMovesThePositionPlayingOrPaused)
{
    auto source = makeSource("music.wav", 2, 44100, 3.0);
    source->setCurrentTime(1.5f);
    EXPECT_NEAR(source->currentTime(), 1.5f, 0.001f);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() > 1.6f; }));
    // 2.9 s into a 3.0 s file leaves about 0.1 s, so the end report follows soon after.
    source->setCurrentTime(2.9f);
    EXPECT_GE(source->currentTime(), 2.89f);
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
    // Negative and NaN times both come back as 0.
    source->setCurrentTime(-5.0f);
    EXPECT_EQ(source->currentTime(), 0.0f);
    source->setCurrentTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->currentTime(), 0.0f);
}

TEST_F(QZAudioSourceAVAudioTest, VolumeSetsTheGainAndNaNIsSilence)
{
    auto source = makeSource("music.wav", 1, 22050, 1.0);
    ALfloat gain = -1;
    source->setVolume(0.25f);
    alGetSourcef(source->player()->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    source->setVolume(std::numeric_limits<float>::quiet_NaN());
    alGetSourcef(source->player()->sourceId(), AL_GAIN, &gain);
    // A NaN volume reaches OpenAL as a gain of 0.
    EXPECT_FLOAT_EQ(gain, 0.0f);
}

TEST_F(QZAudioSourceAVAudioTest, DroppedWhilePlayingStopsAndNeverReports)
{
    auto source = makeSource("music.wav", 2, 44100, 0.3);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() > 0.1f; }));
    // The source is dropped while it is still playing, and the 0.5 s run goes past the 0.3 s
    // file's end to show that no late report comes.
    source.reset();
    runFor(0.5);
    EXPECT_EQ(delegate_->finished, 0);
}

struct UnplayableCase {
    const char* name;
    // A null contents means no file is written, which gives the Missing case.
    const char* contents; // none: missing
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const UnplayableCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZAudioSourceAVAudioUnplayableTest : public QZAudioSourceAVAudioTest,
                                           public testing::WithParamInterface<UnplayableCase> {};

TEST_P(QZAudioSourceAVAudioUnplayableTest, GivesASourceThatDoesNothing)
{
    std::string path = dir_ + "/bad.mp3";
    if (GetParam().contents)
        std::ofstream(path, std::ios::binary) << GetParam().contents;
    // Creating a source from an unreadable path still gives an object; only its player is null,
    // and every call below must do nothing.
    auto source = QZAudioSourceAVAudio::create(path, manager_);
    source->setDelegate(delegate_);
    EXPECT_EQ(source->player(), nullptr);
    source->setLooping(true);
    source->setVolume(0.5f);
    source->setCurrentTime(1.0f);
    source->play();
    EXPECT_EQ(source->duration(), 0.0f);
    EXPECT_EQ(source->currentTime(), 0.0f);
    runFor(0.2);
    source->pause();
    EXPECT_EQ(delegate_->finished, 0);
}

// Case names become the test names.
INSTANTIATE_TEST_SUITE_P(Files, QZAudioSourceAVAudioUnplayableTest,
                         testing::Values(UnplayableCase{"Missing", nullptr}, UnplayableCase{"Garbage", "not a sound"}),
                         [](const testing::TestParamInfo<UnplayableCase>& info) { return std::string(info.param.name); });

TEST_F(QZAudioSourceAVAudioTest, SixChannelsGiveNoPlayer)
{
    std::string path = dir_ + "/surround.wav";
    // 800 frames at 8000 Hz is 0.1 s of a constant 0.1 level in all six channels.
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 8000, 800, [](int64_t, int) { return 0.1; }));
    EXPECT_EQ(QZAudioSourceAVAudio::create(path, manager_)->player(), nullptr);
}

TEST_F(QZAudioSourceAVAudioTest, WithoutADeviceThereIsNoPlayer)
{
    // The fixture's manager is dropped before the test device name is set and the instance asked
    // for again; TearDown clears the name afterwards.
    manager_.reset();
    QZSharedOpenALManager::setDeviceNameForTesting(std::string("no device of this name"));
    manager_ = QZSharedOpenALManager::instance();
    std::string path = dir_ + "/music.wav";
    writeToneWav(path, 1, 8000, 8000);
    auto source = QZAudioSourceAVAudio::create(path, manager_);
    EXPECT_EQ(source->player(), nullptr);
    source->play();
    EXPECT_EQ(source->currentTime(), 0.0f);
}

} // namespace
