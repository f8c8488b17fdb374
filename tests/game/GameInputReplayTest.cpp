// The game played from a touch file through --input: the taps go the road
// a real finger takes, so a recorded run plays the same game again.
#include "support/TikuGameRun.h"

#include "platform/gamenetwork/GameNetworkService.h"

#include <gtest/gtest.h>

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

// Taps on the play button's spot every 20 refreshes: once the menu is up
// one starts a game, the next ones cap the ladder and jump or fall, and the
// game ends; on the game-over screen the same spot is the retry button. Two
// runs on one seed and one file go the same way. The achievements the games
// reach are ones the game network knows: each is stored, none refused.
// The screen is one of scale 1: the taps are in points, so the games are
// the same as on the default screen, and what is checked is the game, not
// its pixels, which at scale 2 made the software renderer most of the run.
TEST(GameEndToEndInputTest, TheGamePlaysFromARecordedTouchFile)
{
    std::ostringstream touches;
    touches << "# taps on the play (and retry) button\n";
    for (int refresh = 200; refresh < 1800; refresh += 20)
        touches << refresh << " began 159.5 445\n" << refresh + 1 << " ended 159.5 445\n";
    auto play = [&] {
        TikuGameRun run;
        run.seedRandom(kSeed);
        const auto input = run.writeFile("touches.txt", touches.str());
        CommandRun played = run.run("--fixed-step --screen 320x568@1 --frames 1900 --input " + input.string());
        EXPECT_EQ(played.status, 0) << played.output;
        EXPECT_EQ(played.output.find("There is no achievement"), std::string::npos) << played.output;
        EXPECT_EQ(played.output.find("(reportAchievementWithCompletionHandler)"), std::string::npos) << played.output;
        // Every play and retry tap changes the scene while its touch is
        // handed out; no script throws on the way ("<error> at line <n>").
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
        return paths + "best " + best + " games " + run.stored(".gamesPlayed").value_or("none") + " achievements " +
               reached;
    };
    const std::string first = play();
    EXPECT_NE(first.find("/MainMenu /Game /GameOver"), std::string::npos) << first;
    EXPECT_EQ(play(), first);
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
