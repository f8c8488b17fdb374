#include "services/audio/AudioTestSupport.h"

#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "services/audio/QZAudioSourceOpenAL.h"
#include "services/audio/QZOpenALBuffer.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class QZAudioSourceOpenALTest : public AudioSourceTest {
protected:
    // A mono tone of the given length at 8000 Hz.
    std::shared_ptr<QZAudioSourceOpenAL> makeSource(const std::string& name, double seconds)
    {
        std::string path = dir_ + "/" + name;
        writeToneWav(path, 1, 8000, static_cast<int64_t>(seconds * 8000));
        auto source = std::make_shared<QZAudioSourceOpenAL>(path, manager_);
        source->setDelegate(delegate_);
        return source;
    }

    ALint state(const QZAudioSourceOpenAL& source) const
    {
        ALint value = AL_INITIAL;
        alGetSourcei(source.sourceId(), AL_SOURCE_STATE, &value);
        return value;
    }

    ALfloat gain(const QZAudioSourceOpenAL& source) const
    {
        ALfloat value = -1;
        alGetSourcef(source.sourceId(), AL_GAIN, &value);
        return value;
    }
};

TEST_F(QZAudioSourceOpenALTest, MadeReadyToPlayStoppedAtTimeZeroOverItsBuffer)
{
    auto source = makeSource("a.wav", 0.25);
    ASSERT_NE(source->sourceId(), 0u);
    ALint buffer = 0;
    alGetSourcei(source->sourceId(), AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), source->buffer()->bufferId());
    EXPECT_EQ(state(*source), AL_INITIAL);
    EXPECT_EQ(source->currentTime(), 0.0f);
    EXPECT_FLOAT_EQ(source->duration(), 0.25f);
    EXPECT_FLOAT_EQ(gain(*source), 1.0f);
}

TEST_F(QZAudioSourceOpenALTest, PlaysToItsEndAndTellsTheDelegateOnTheMainThread)
{
    auto source = makeSource("a.wav", 0.2);
    source->play();
    EXPECT_EQ(state(*source), AL_PLAYING);
    EXPECT_TRUE(source->isEndTimerScheduled());
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
    EXPECT_EQ(delegate_->last, source.get());
    EXPECT_TRUE(delegate_->threadsMatched);
    EXPECT_FALSE(source->isEndTimerScheduled());
}

TEST_F(QZAudioSourceOpenALTest, PauseStopsAndTheNextPlayStartsOverWithAFullEndTimer)
{
    auto source = makeSource("a.wav", 2.0);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() > 0.2f; }));
    source->pause();
    EXPECT_FALSE(source->isEndTimerScheduled());
    EXPECT_EQ(source->currentTime(), 0.0f);
    EXPECT_NE(state(*source), AL_PLAYING);
    source->play();
    EXPECT_LT(source->currentTime(), 0.1f);
    EXPECT_NEAR(source->lastEndTimerDelay(), 2.0, 0.1);
    source->pause();
    EXPECT_EQ(delegate_->finished, 0);
}

TEST_F(QZAudioSourceOpenALTest, PlayOnAPlayingSourceRestartsItAndItsEndTimer)
{
    auto source = makeSource("a.wav", 2.0);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() > 0.3f; }));
    source->play();
    EXPECT_LT(source->currentTime(), 0.2f);
    EXPECT_NEAR(source->lastEndTimerDelay(), 2.0, 0.2);
    source->pause();
}

TEST_F(QZAudioSourceOpenALTest, ALoopingSourceNeverReportsAnEnd)
{
    auto source = makeSource("a.wav", 0.1);
    source->setLooping(true);
    ALint looping = AL_FALSE;
    alGetSourcei(source->sourceId(), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    source->play();
    // The end timer of the first pass fires and does nothing.
    ASSERT_TRUE(runUntil([&] { return !source->isEndTimerScheduled(); }));
    runFor(0.4);
    EXPECT_EQ(delegate_->finished, 0);
    EXPECT_EQ(state(*source), AL_PLAYING);
    source->pause();
}

TEST_F(QZAudioSourceOpenALTest, TurningLoopingOffWhilePlayingReportsTheEndOfThisPass)
{
    auto source = makeSource("a.wav", 0.3);
    source->setLooping(true);
    source->play();
    ASSERT_TRUE(runUntil([&] { return !source->isEndTimerScheduled(); }));
    source->setLooping(false);
    EXPECT_TRUE(source->isEndTimerScheduled());
    EXPECT_LE(source->lastEndTimerDelay(), 0.3 + 1e-6);
    EXPECT_TRUE(runUntil([&] { return delegate_->finished == 1; }, 10.0));
}

TEST_F(QZAudioSourceOpenALTest, SeekingForwardWhilePlayingBringsTheEndForward)
{
    auto source = makeSource("long.wav", 30.0);
    source->play();
    source->setCurrentTime(29.8f);
    EXPECT_NEAR(source->lastEndTimerDelay(), 0.2, 0.1);
    // Without the new timer the end would come after 30 s.
    EXPECT_TRUE(runUntil([&] { return delegate_->finished == 1; }, 15.0));
}

TEST_F(QZAudioSourceOpenALTest, SeekingBackWhilePlayingPutsTheEndOff)
{
    auto source = makeSource("a.wav", 1.0);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() >= 0.5f; }));
    auto seekedBack = std::chrono::steady_clock::now();
    source->setCurrentTime(0.0f);
    EXPECT_NEAR(source->lastEndTimerDelay(), 1.0, 0.1);
    ASSERT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
    // Timers never fire early; the timer of the play would have come at
    // most half a second after the seek.
    EXPECT_GE(secondsSince(seekedBack), 0.8);
}

TEST_F(QZAudioSourceOpenALTest, SeekingWhileStoppedSchedulesNothing)
{
    auto source = makeSource("a.wav", 1.0);
    source->setCurrentTime(0.5f);
    EXPECT_FALSE(source->isEndTimerScheduled());
    source->setCurrentTime(std::numeric_limits<float>::quiet_NaN());
    source->setCurrentTime(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(source->isEndTimerScheduled());
}

struct VolumeCase {
    const char* name;
    float volume;
    float expectedGain;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZAudioSourceOpenALVolumeTest : public QZAudioSourceOpenALTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(QZAudioSourceOpenALVolumeTest, SetsTheSourceGain)
{
    auto source = makeSource("a.wav", 0.1);
    source->setVolume(0.3f);
    source->setVolume(GetParam().volume);
    EXPECT_FLOAT_EQ(gain(*source), GetParam().expectedGain);
}

INSTANTIATE_TEST_SUITE_P(Volumes, QZAudioSourceOpenALVolumeTest,
                         testing::Values(VolumeCase{"Half", 0.5f, 0.5f}, VolumeCase{"Zero", 0.0f, 0.0f},
                                         VolumeCase{"Full", 1.0f, 1.0f},
                                         VolumeCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                         VolumeCase{"AboveOne", 2.0f, 1.0f}, VolumeCase{"Negative", -1.0f, 0.0f}),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

TEST_F(QZAudioSourceOpenALTest, ASourceDroppedWhilePlayingPlaysOnToItsEnd)
{
    auto source = makeSource("a.wav", 0.2);
    ALuint id = source->sourceId();
    source->play();
    std::weak_ptr<QZAudioSourceOpenAL> weak = source;
    source.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(alIsSource(id));
    EXPECT_TRUE(runUntil([&] { return weak.expired(); }));
    EXPECT_FALSE(alIsSource(id));
    EXPECT_EQ(delegate_->finished, 1);
}

TEST_F(QZAudioSourceOpenALTest, ASilentBufferStillReportsItsEndAtOnce)
{
    std::string path = dir_ + "/surround.wav";
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 8000, 800, [](int64_t, int) { return 0.1; }));
    auto source = std::make_shared<QZAudioSourceOpenAL>(path, manager_);
    source->setDelegate(delegate_);
    source->play();
    EXPECT_EQ(source->lastEndTimerDelay(), 0.0);
    EXPECT_TRUE(runUntil([&] { return delegate_->finished == 1; }));
}

TEST_F(QZAudioSourceOpenALTest, ReadsZeroWhenNoContextIsCurrent)
{
    auto source = makeSource("a.wav", 1.0);
    source->play();
    ASSERT_TRUE(runUntil([&] { return source->currentTime() > 0.1f; }));
    ALCcontext* context = alcGetCurrentContext();
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(source->currentTime(), 0.0f);
    alcMakeContextCurrent(context);
    source->pause();
}

} // namespace
