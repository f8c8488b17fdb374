// The game played from a touch file through --input: the taps go the road
// a real finger takes, so a recorded run plays the same game again, pixel
// for pixel.
#include "support/TikuGameRun.h"

#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/media/ImageDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t kSeed = 27;
// The jump counts that have an achievement.
constexpr int kAchievementCounts[] = {2, 3, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// The achievements the run's game network holds as completed, by the
// suffix after the bundle identifier.
std::string completedAchievements(const TikuGameRun& run)
{
    const std::string identifier = run.bundleIdentifier();
    platform::GameNetworkService network(
        (run.configDir() / "tiku" / (identifier + ".gamenetwork.sqlite")).string());
    std::string completed;
    for (const platform::GameNetworkAchievement& achievement : network.localAchievements()) {
        if (achievement.isCompleted())
            completed += achievement.identifier.substr(identifier.size()) + " ";
    }
    return completed;
}

// The pixels of two decoded screenshots of one size that differ at all.
int differingPixels(const platform::ImageDecoder::Result& a, const platform::ImageDecoder::Result& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        count += !std::equal(a.rgba.begin() + i, a.rgba.begin() + i + 4, b.rgba.begin() + i);
    return count;
}

// Taps on the play button's spot every 20 refreshes: once the menu is up
// one starts a game, the next ones cap the ladder and jump or fall, and the
// game ends; the run ends on the game-over screen, where the new best score
// pulses on the script's wall clock and the first achievement's banner
// shows. Two runs on one seed and one file go the same way and end on the
// same pixels. The achievements the game reaches are ones the game network
// knows: each is stored, none refused.
// The screen is the default one. The game's world is measured in whole
// pixels of its canvas (a rung's height is the whole pixels of its share of
// the screen), so at another scale the ladders are not the same world scaled
// and the same taps, at the same refreshes, meet them a few refreshes apart
// and play other games.
TEST(GameEndToEndInputTest, TheGamePlaysFromARecordedTouchFile)
{
    constexpr int kLastTap = 860;
    constexpr int kFrames = 940;
    std::ostringstream touches;
    touches << "# taps on the play button, then on the ladders\n";
    for (int refresh = 200; refresh <= kLastTap; refresh += 20)
        touches << refresh << " began 159.5 445\n" << refresh + 1 << " ended 159.5 445\n";
    auto play = [&](platform::ImageDecoder::Result& screen) {
        TikuGameRun run;
        run.seedRandom(kSeed);
        const auto input = run.writeFile("touches.txt", touches.str());
        const auto shot = run.resourceDir() / "last.png";
        CommandRun played = run.run("--fixed-step --frames " + std::to_string(kFrames) + " --input " +
                                    input.string() + " --screenshot " + shot.string());
        EXPECT_EQ(played.status, 0) << played.output;
        EXPECT_EQ(played.output.find("There is no achievement"), std::string::npos) << played.output;
        EXPECT_EQ(played.output.find("(reportAchievementWithCompletionHandler)"), std::string::npos) << played.output;
        // The play tap changes the scene while its touch is handed out; no
        // script throws on the way ("<error> at line <n>").
        EXPECT_EQ(played.output.find(" at line "), std::string::npos) << played.output;
        std::string paths;
        for (size_t at = played.output.find("Scene path: "); at != std::string::npos;
             at = played.output.find("Scene path: ", at + 1))
            paths += played.output.substr(at + 12, played.output.find('\n', at) - at - 12) + " ";
        const std::string best = run.stored(".highScore").value_or("none");
        std::string reached;
        for (int count : kAchievementCounts) {
            if (best != "none" && count <= std::stoi(best))
                reached += ".jumps_x" + std::to_string(count) + " ";
        }
        EXPECT_NE(reached, "") << "no game reached an achievement; best " << best;
        EXPECT_EQ(completedAchievements(run), reached);
        screen = platform::ImageDecoder::decodeFile(shot.string(), 4096);
        EXPECT_EQ(screen.status, platform::ImageDecoder::Status::Decoded) << screen.message;
        return paths + "best " + best + " games " + run.stored(".gamesPlayed").value_or("none") + " achievements " +
               reached;
    };
    platform::ImageDecoder::Result firstScreen;
    const std::string first = play(firstScreen);
    EXPECT_NE(first.find("/MainMenu /Game /GameOver best"), std::string::npos) << first;
    platform::ImageDecoder::Result secondScreen;
    EXPECT_EQ(play(secondScreen), first);
    ASSERT_EQ(firstScreen.width, 640);
    ASSERT_EQ(firstScreen.height, 1136);
    ASSERT_EQ(secondScreen.width, firstScreen.width);
    ASSERT_EQ(secondScreen.height, firstScreen.height);
    EXPECT_EQ(differingPixels(firstScreen, secondScreen), 0);
}

// From the menu a tap on Settings brings its interstitial, which slides up
// over the paused game; taps at the corner while it slides reach nothing:
// no setting changes and the settings stay.
TEST(GameEndToEndInputTest, TapsWhileTheSettingsInterstitialSlidesInChangeNoSetting)
{
    std::ostringstream touches;
    touches << "# the settings button, then the corner at every other refresh of the slide\n"
            << "600 began 235 500\n601 ended 235 500\n";
    for (int refresh = 605; refresh < 613; refresh += 2)
        touches << refresh << " began 20 20\n" << refresh + 1 << " ended 20 20\n";
    TikuGameRun run;
    run.seedRandom(kSeed);
    const auto input = run.writeFile("touches.txt", touches.str());
    CommandRun played = run.run("--fixed-step --screen 320x568@1 --frames 660 --input " + input.string());
    EXPECT_EQ(played.status, 0) << played.output;
    const size_t settings = played.output.find("Scene path: /MainMenu/Settings");
    ASSERT_NE(settings, std::string::npos) << played.output;
    EXPECT_LT(played.output.find("interstitialAdDidLoad:"), settings) << "an interstitial came with the settings";
    EXPECT_EQ(played.output.find("Scene path: ", settings + 1), std::string::npos) << "the settings stay";
    EXPECT_EQ(run.stored(".showAds").value_or("none"), "true");
    EXPECT_EQ(run.stored(".muteSFX").value_or("none"), "false");
    EXPECT_EQ(run.stored(".muteMusic").value_or("none"), "false");
}

} // namespace
