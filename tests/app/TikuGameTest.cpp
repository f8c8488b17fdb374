// The real game started as a player starts it: `tiku` without a script,
// headless on the fixed-step clock, in folders of its own.
#include "platform/media/ImageDecoder.h"
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
    EXPECT_EQ(game.stored(".highScore"), "0");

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

} // namespace
