// What actually reaches the speakers, heard through OpenAL's wave writer.
// The writer is chosen when OpenAL starts, once per process, so each
// scenario runs in a child process of this test binary (the child test
// below), and the parent measures the file it leaves.

#include "services/audio/AudioTestSupport.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

constexpr const char* kScenarioVariable = "TIKU_AUDIO_WAVE_SCENARIO";

// ---- Child side ------------------------------------------------------------

class QZAudioWaveOutputChild : public ScriptViewFixture {
protected:
    bool waitFor(const std::string& script, double seconds = 15.0)
    {
        return runUntil([&] { return evalBool(script); }, seconds);
    }
};

TEST_F(QZAudioWaveOutputChild, Scenario)
{
    const char* scenario = std::getenv(kScenarioVariable);
    if (!scenario)
        GTEST_SKIP() << "runs as a child of the wave-output tests";
    const std::string name = scenario;

    if (name.rfind("gain:", 0) == 0) {
        writeToneWav(resourceDir_ + "/App/tone.wav", 1, 44100, 44100 * 4 / 10, 0.5);
        makeView();
        eval("var done = false; var a = new Quazel.Audio('tone.wav'); a.onended = function () { done = true; };"
             "a.volume = " + name.substr(5) + "; a.play();");
        ASSERT_TRUE(waitFor("done"));
    } else if (name == "pause") {
        writeToneWav(resourceDir_ + "/App/long.wav", 1, 44100, 44100 * 3, 0.5);
        makeView();
        eval("var a = new Quazel.Audio('long.wav'); a.play();");
        ASSERT_TRUE(waitFor("a.currentTime >= 0.4"));
        eval("a.pause();");
        runFor(0.6);
    } else if (name == "streamResume") {
        // A tone that grows louder with time, long enough to be streamed.
        const int rate = 44100;
        ASSERT_TRUE(writeSound(resourceDir_ + "/App/ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, rate * 4,
                               [&](int64_t f, int) {
                                   double t = static_cast<double>(f) / rate;
                                   return sine(f, rate, 440.0, 0.1 + 0.2 * t);
                               }));
        makeView();
        eval("var a = new Quazel.Audio('ramp.wav'); a.play();");
        ASSERT_TRUE(waitFor("a.currentTime >= 1.5"));
        eval("a.pause();");
        runFor(0.4);
        eval("a.play();");
        ASSERT_TRUE(waitFor("a.currentTime >= 2.0"));
        ASSERT_TRUE(logged("Loading Sound(AVAudio): ramp.wav"));
    } else {
        FAIL() << "unknown scenario " << name;
    }
    // The device closes with the view's manager: the file is complete.
    destroyView();
}

// ---- Parent side -----------------------------------------------------------

// Runs one scenario in a child process writing to its own wave file, and
// reads what it wrote.
SoundData runScenario(const std::string& scenario)
{
    std::string dir = makeTempDir();
    std::string conf = dir + "/alsoft.conf";
    std::string out = dir + "/out.wav";
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << out << "\n";

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("ALSOFT_", 0) == 0 || variable.rfind(kScenarioVariable, 0) == 0)
            continue;
        variables.push_back(variable);
    }
    variables.push_back("ALSOFT_DRIVERS=wave");
    variables.push_back("ALSOFT_CONF=" + conf);
    variables.push_back(std::string(kScenarioVariable) + "=" + scenario);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = fs::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=QZAudioWaveOutputChild.Scenario";
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    SoundData data;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "could not start " << program;
        return data;
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "scenario " << scenario << " failed";
    data = readSound(out);
    EXPECT_GT(data.frames(), 0) << "no wave output for " << scenario;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return data;
}

bool silentFrame(const SoundData& data, int64_t frame)
{
    for (int c = 0; c < data.channels; ++c) {
        if (std::fabs(data.samples[static_cast<size_t>(frame * data.channels + c)]) > 1e-4f)
            return false;
    }
    return true;
}

int64_t firstSoundingFrame(const SoundData& data, int64_t from = 0)
{
    for (int64_t frame = from; frame < data.frames(); ++frame) {
        if (!silentFrame(data, frame))
            return frame;
    }
    return -1;
}

TEST(QZAudioWaveOutputTest, HalfTheVolumeGivesHalfThePeak)
{
    SoundData full = runScenario("gain:1");
    SoundData half = runScenario("gain:0.5");
    ASSERT_GT(full.peak(), 0.1f);
    EXPECT_NEAR(half.peak() / full.peak(), 0.5, 0.02);
}

TEST(QZAudioWaveOutputTest, PauseSilencesTheSound)
{
    SoundData data = runScenario("pause");
    int64_t start = firstSoundingFrame(data);
    ASSERT_GE(start, 0);
    EXPECT_GT(data.peak(start, start + data.rate / 10), 0.1f);
    // The scenario waits 0.6 s after the pause: the last 0.3 s are silent.
    int64_t tail = data.frames() - data.rate * 3 / 10;
    ASSERT_GT(tail, start);
    EXPECT_EQ(data.peak(tail), 0.0f);
    // And the sound did not run its 3 s.
    int64_t lastSounding = start;
    for (int64_t frame = start; frame < data.frames(); ++frame) {
        if (!silentFrame(data, frame))
            lastSounding = frame;
    }
    EXPECT_LT(lastSounding - start, data.rate * 2);
}

TEST(QZAudioWaveOutputTest, AStreamedSoundResumesWhereItPaused)
{
    SoundData data = runScenario("streamResume");
    const int64_t window = data.rate / 20; // 50 ms
    int64_t start = firstSoundingFrame(data);
    ASSERT_GE(start, 0);

    // The pause: the first silence of at least 0.15 s after the start.
    int64_t gapStart = -1, gapEnd = -1;
    for (int64_t frame = start; frame < data.frames(); ++frame) {
        if (!silentFrame(data, frame))
            continue;
        int64_t end = frame;
        while (end < data.frames() && silentFrame(data, end))
            ++end;
        if (end - frame >= data.rate * 15 / 100 && end < data.frames()) {
            gapStart = frame;
            gapEnd = end;
            break;
        }
        frame = end;
    }
    ASSERT_GE(gapStart, 0) << "no pause heard";
    ASSERT_GT(gapStart - start, window * 2);

    const int64_t skip = data.rate / 100;
    float atStart = data.peak(start + skip, start + skip + window);
    float beforePause = data.peak(gapStart - skip - window, gapStart - skip);
    float afterResume = data.peak(gapEnd + skip, gapEnd + skip + window);
    // The envelope grew from 0.1 to 0.4 before the pause; starting over
    // would bring back the quiet beginning.
    EXPECT_GT(beforePause, atStart * 2.5f);
    EXPECT_NEAR(afterResume, beforePause, beforePause * 0.1f);
}

} // namespace
