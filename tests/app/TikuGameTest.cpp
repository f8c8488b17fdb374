// The real game started as a player starts it: `tiku` without a script,
// headless on the fixed-step clock, in folders of its own.
#include "platform/media/ImageDecoder.h"
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace {

bool has(const CommandRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

TEST(TikuGameTest, FirstLaunchStoresTheDefaultsAndEachLaunchCounts)
{
    TikuGameRun game;
    CommandRun first = game.run("--fixed-step --frames 20");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(game.stored(".runCount"), "1");
    EXPECT_EQ(game.stored(".showAds"), "true");
    EXPECT_EQ(game.stored(".muteMusic"), "false");
    EXPECT_EQ(game.stored(".muteSFX"), "false");
    // (At most the start of a damaged value in the message.)
    EXPECT_EQ(game.stored(".highScore").value_or("none").substr(0, 40), "0");

    CommandRun second = game.run("--fixed-step --frames 20");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(game.stored(".runCount"), "2");
}

// The maker's logo plays out, then the intro; the logo is drawn on white.
TEST(TikuGameTest, StartsWithTheLogoOnWhiteThenTheIntro)
{
    TikuGameRun game;
    const std::string shot = (game.resourceDir() / "logo.png").string();
    CommandRun logo = game.run("--fixed-step --frames 60 --screenshot " + shot);
    ASSERT_EQ(logo.status, 0) << logo.output;
    EXPECT_TRUE(has(logo, "Scene path: /LogoAnimation")) << logo.output;
    EXPECT_FALSE(has(logo, "Scene path: /IntroAnimation")) << logo.output;

    auto image = platform::ImageDecoder::decodeFile(shot, 4096);
    ASSERT_EQ(image.status, platform::ImageDecoder::Status::Decoded) << image.message;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 1136);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<int, 4> white{255, 255, 255, 255};
    for (auto [x, y] : {std::pair{2, 2}, {637, 2}, {2, 1133}, {637, 1133}, {320, 100}, {320, 1000}})
        EXPECT_EQ(pixel(x, y), white) << x << "," << y;
    // The icon sits in the middle, a little above the centre.
    int coloured = 0;
    for (int y = 380; y < 640; y += 4) {
        for (int x = 220; x < 420; x += 4)
            coloured += pixel(x, y) != white;
    }
    EXPECT_GT(coloured, 500) << "no logo in the middle of the screen";

    CommandRun intro = game.run("--fixed-step --frames 330");
    ASSERT_EQ(intro.status, 0) << intro.output;
    EXPECT_LT(intro.output.find("Scene path: /LogoAnimation"), intro.output.find("Scene path: /IntroAnimation"))
        << intro.output;
    EXPECT_FALSE(has(intro, "Scene path: /MainMenu")) << intro.output;
}

TEST(TikuGameTest, TheIntroEndsInTheMenu)
{
    TikuGameRun game;
    CommandRun run = game.run("--fixed-step --frames 480");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t intro = run.output.find("Scene path: /IntroAnimation");
    ASSERT_NE(intro, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Scene path: /MainMenu", intro), std::string::npos) << run.output;
    // No script threw on the way ("<error> at line <n> in <file>").
    EXPECT_FALSE(has(run, " at line ")) << run.output;
}

// A finger lifted during the intro goes to the menu at once (the whole
// intro would take until about refresh 400).
TEST(TikuGameTest, ALiftedFingerSkipsTheIntro)
{
    TikuGameRun game;
    const auto input = game.writeFile("tap.txt", "250 began 160 284\n251 ended 160 284\n");
    CommandRun run = game.run("--fixed-step --frames 280 --input " + input.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run, "Scene path: /IntroAnimation")) << run.output;
    EXPECT_TRUE(has(run, "Scene path: /MainMenu")) << run.output;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DamagedFile {
    const char* name;
    const char* path; // below App/
    std::function<std::string(const std::string&)> damage;
    const char* logged; // the line that names the file
};

// The first half of the file.
std::string truncated(const std::string& text)
{
    return text.substr(0, text.size() / 2);
}

class TikuDamagedInstallTest : public ::testing::TestWithParam<DamagedFile> {};

// A damaged file of the install is named in the log, and the game goes on
// without it to the menu (an empty one when the menu's own layout is gone).
TEST_P(TikuDamagedInstallTest, NamesTheFileAndReachesTheMenu)
{
    TikuGameRun game;
    const std::string path = GetParam().path;
    game.writeFile("App/" + path, GetParam().damage(readFile(game.resourceDir() / "App" / path)));
    CommandRun run = game.run("--fixed-step --frames 600");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run, GetParam().logged)) << run.output;
    EXPECT_TRUE(has(run, "Scene path: /MainMenu")) << run.output;
    EXPECT_FALSE(has(run, " at line ")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TikuDamagedInstallTest,
    ::testing::Values(
        DamagedFile{"IntroSkeletonCutShort", "resources/spine/Tiku_introAnimation.json", truncated,
                    "JS LOG: K4.DataLoader ERROR: Cannot load resources/spine/Tiku_introAnimation.json: "},
        DamagedFile{"IntroAtlasGarbled", "resources/spine/Tiku_introAnimation.atlas",
                    [](const std::string&) { return std::string("Tiku_introAnimation.png\nnot an atlas line\n"); },
                    "JS LOG: K4.DataLoader ERROR: Cannot load resources/spine/Tiku_introAnimation.atlas: "},
        DamagedFile{"IntroAtlasPageRenamed", "resources/spine/Tiku_introAnimation.atlas",
                    [](const std::string& text) {
                        return std::regex_replace(text, std::regex("Tiku_introAnimation\\.png"), "missing.png");
                    },
                    "JS LOG: K4.DataLoader ERROR: Cannot load resources/spine/Tiku_introAnimation.atlas: its image "
                    "resources/spine/missing.png"},
        DamagedFile{"MenuLayoutCutShort", "resources/gui/Tiku_menu.json", truncated,
                    "JS LOG: K4.DataLoader ERROR: Cannot load resources/gui/Tiku_menu.json: "}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

// Counts and scores stored damaged read as none: the games played start
// again at 1, and an endless run of nines as the best score is neither kept
// nor reported to the game network (where it would become the largest
// 64-bit number).
TEST(TikuGameTest, DamagedStoredNumbersReadAsNone)
{
    TikuGameRun game;
    game.store(".highScore", std::string(5 * 1024 * 1024, '9'));
    game.store(".gamesPlayed", "-7");
    game.store(".runCount", "NaN");
    // One tap ends the intro, the next starts a game.
    const auto input = game.writeFile("taps.txt", "250 began 159.5 445\n251 ended 159.5 445\n"
                                                  "300 began 159.5 445\n301 ended 159.5 445\n");
    CommandRun run = game.run("--fixed-step --frames 340 --input " + input.string());
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);
    EXPECT_TRUE(has(run, "Scene path: /Game")) << run.output.substr(0, 4000);
    EXPECT_EQ(game.stored(".runCount"), "1");
    EXPECT_EQ(game.stored(".gamesPlayed"), "1");
    // (At most the start of a damaged value in the message.)
    EXPECT_EQ(game.stored(".highScore").value_or("none").substr(0, 40), "0");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.configDir())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(readFile(entry.path()).find("9223372036854775807"), std::string::npos) << entry.path();
        }
    }
}

} // namespace
