// The game's generated sounds decode through the host's own sound-file layer,
// each on the audio path its size selects (decoded whole or streamed).

#include "platform/media/SoundFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Sound files up to this size are decoded whole, larger ones streamed.
constexpr std::uintmax_t kStreamThreshold = 524288;

// Each sound's allowed duration range in seconds, and whether its file size should put it on the
// streamed path; the test checks that by size against kStreamThreshold, not by asking the sound
// layer.
struct GameSound {
    const char* path; // below App/resources/audio/
    double minSeconds;
    double maxSeconds;
    bool streamed;
};

// Makes gtest print a failing case's parameter as its path.
void PrintTo(const GameSound& sound, std::ostream* os) { *os << sound.path; }

const GameSound kSounds[] = {
    { "SFX/tiku_8Bitbutton_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_8bitCaught_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_counter_sfx_fnl_v2.wav", 0.05, 1.5, false },
    { "SFX/tiku_counter10_sfx_fnl_v1.wav", 0.05, 1.5, false },
    { "SFX/tiku_8Bitfall1_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_gameOver_sfx_fnl.wav", 0.05, 2.5, false },
    { "SFX/tiku_8Bitjump1_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_8Bitjump2_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_8Bitjump3_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_8Bitjump4_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/tiku_8Bitfall2_sfx_fnl.wav", 0.05, 1.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb1_sfx_fnl.wav", 0.02, 0.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb2_sfx_fnl.wav", 0.02, 0.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb3_sfx_fnl.wav", 0.02, 0.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb4_sfx_fnl.wav", 0.02, 0.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb5_sfx_fnl.wav", 0.02, 0.5, false },
    { "SFX/ClimbingSounds/tiku_8Bitclimb6_sfx_fnl.wav", 0.02, 0.5, false },
    { "music/Tiku_Menu_music.mp3", 8.0, 30.0, false },
    { "music/Tiku_Gameplay_Music.mp3", 15.0, 60.0, true },
};

class GameAssetsSound : public testing::TestWithParam<GameSound> {};

TEST_P(GameAssetsSound, DecodesWholeOnItsAudioPath)
{
    const GameSound& sound = GetParam();
    std::filesystem::path path = std::filesystem::path(TIKU_BINARY_DIR) / "App/resources/audio" / sound.path;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    // The file size alone must agree with the declared path: a file of exactly 524288 bytes counts
    // as decoded whole, and one byte more counts as streamed.
    EXPECT_EQ(std::filesystem::file_size(path) > kStreamThreshold, sound.streamed);

    int error = 0;
    auto file = platform::SoundFile::open(path.string(), error);
    ASSERT_TRUE(file) << "error " << error;
    ASSERT_EQ(file->formatError(), 0);
    ASSERT_EQ(file->useSixteenBitOutput(), 0);
    const auto& format = file->format();
    ASSERT_GT(format.frames, 0);
    // Duration is frames over sample rate; for example, 44100 frames at 44100 Hz gives 1.0 s,
    // which must fall within the sound's range.
    double seconds = double(format.frames) / format.sampleRate;
    EXPECT_GE(seconds, sound.minSeconds);
    EXPECT_LE(seconds, sound.maxSeconds);

    // Every declared frame reads back, and the sound is not silence.
    std::vector<int16_t> block(4096 * format.channels);
    int64_t total = 0;
    int peak = 0;
    for (;;) {
        // Reads up to 4096 frames per call into a block sized for every channel; a negative count
        // is a read error, and zero ends the loop.
        int64_t got = file->readFrames(block.data(), 4096);
        ASSERT_GE(got, 0) << file->errorText();
        if (got == 0)
            break;
        // The count is in frames, so the interleaved samples to scan are that count times the
        // channel count.
        for (int64_t i = 0; i < got * format.channels; ++i)
            peak = std::max(peak, std::abs(int(block[i])));
        total += got;
    }
    // The frames read must equal the declared count exactly, so a short read fails.
    EXPECT_EQ(total, format.frames);
    // A peak above 3000 in absolute 16-bit sample value rules out silence or near-silence.
    EXPECT_GT(peak, 3000);
}

// With no name generator, gtest numbers the cases in kSounds order.
INSTANTIATE_TEST_SUITE_P(Files, GameAssetsSound, testing::ValuesIn(kSounds));

} // namespace
