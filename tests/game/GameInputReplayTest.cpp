// The game played from a touch file through --input: the taps go the road
// a real finger takes, so a recorded run plays the same game again.
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

constexpr uint32_t kSeed = 27;

// Taps on the play button's spot every 20 refreshes: once the menu is up
// one starts a game, the next ones cap the ladder and jump or fall, and the
// game ends; on the game-over screen the same spot is the retry button. Two
// runs on one seed and one file go the same way.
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
        CommandRun played = run.run("--fixed-step --frames 1900 --input " + input.string());
        EXPECT_EQ(played.status, 0) << played.output;
        std::string paths;
        for (size_t at = played.output.find("Scene path: "); at != std::string::npos;
             at = played.output.find("Scene path: ", at + 1))
            paths += played.output.substr(at + 12, played.output.find('\n', at) - at - 12) + " ";
        return paths + "best " + run.stored(".highScore").value_or("none") + " games " +
               run.stored(".gamesPlayed").value_or("none");
    };
    const std::string first = play();
    EXPECT_NE(first.find("/MainMenu /Game /GameOver"), std::string::npos) << first;
    EXPECT_EQ(play(), first);
}

} // namespace
