// A machine without a sound device, as a player would meet it: the host
// says so in one line and plays on silently, without the sound libraries'
// own screenful of errors.
#include "services/audio/AudioTestSupport.h"
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(QZAudioNoDeviceTest, OneLineSaysSoAndTheLibrariesSayNothing)
{
    TikuGameRun run;
    audiotest::writeToneWav((run.resourceDir() / "App" / "beep.wav").string(), 1, 8000, 800);
    // The load opens the device on the background queue, which the script
    // view drains before it goes, however soon the run ends.
    run.writeFile("App/sound.js", "new Audio('beep.wav').play();\n");
    // OpenAL goes to ALSA only, for a device no machine has: ALSA and OpenAL
    // both fail loudly on their own.
    const auto config = run.writeFile("openal.conf", "[general]\ndrivers=alsa\n[alsa]\ndevice=tiku-no-such-device\n");
    CommandRun result = run.run("--fixed-step --frames 120 --script sound.js",
                                "-u ALSOFT_LOGLEVEL ALSOFT_DRIVERS=alsa ALSOFT_CONF='" + config.string() + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Loading Sound(OpenAL): beep.wav"), std::string::npos) << result.output;
    size_t deviceLines = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        deviceLines += line == "Audio: no sound device could be opened; playing on without sound.";
        EXPECT_FALSE(line.starts_with("ALSA lib") || line.starts_with("AL lib")) << line;
    }
    EXPECT_EQ(deviceLines, 1u) << result.output;
}

} // namespace
