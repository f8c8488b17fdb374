// Repeatable runs: touches played from an --input file through the same road
// as a finger, and a seeded random source in Quazel.js.
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Logs each touch with the display refresh it arrived at: requests made
// while the script runs fire from the first refresh on, and the played
// touches of a refresh come before its animation frames.
constexpr const char* kTouchLogger = R"(
var refresh = 1;
(function count() { requestAnimationFrame(function () { ++refresh; count(); }); })();
['touchstart', 'touchmove', 'touchend'].forEach(function (type) {
    document.addEventListener(type, function (e) {
        var t = e.changedTouches[0];
        console.log(type + ' ' + t.pageX + ',' + t.pageY + ' at ' + refresh + ' with ' + e.touches.length);
    });
});
console.log('script ran');
)";

class TikuInputRoadTest : public ::testing::TestWithParam<const char*> {};

// Touches reach the scripts through the bare script view, and through the
// layer view of a WebGL screen canvas lying over it (as in the game).
TEST_P(TikuInputRoadTest, PlaysTheRecordedTouchesAtTheirRefreshes)
{
    TikuGameRun run;
    run.writeFile("App/touches.js", std::string(GetParam()) + kTouchLogger);
    const auto input = run.writeFile("taps.txt", "# a tap, then a drag\n3 began 10 20\n3 ended 10 20\n\n"
                                                 "5 began 30 40\n6 moved 35 45\n8 ended 36 46\n"
                                                 "50 began 1 1\n");
    CommandRun result = run.run("--fixed-step --frames 10 --script touches.js --input " + input.string());
    ASSERT_EQ(result.status, 0) << result.output;
    std::string touches;
    for (size_t at = result.output.find("JS LOG: touch"); at != std::string::npos;
         at = result.output.find("JS LOG: touch", at + 1))
        touches += result.output.substr(at + 8, result.output.find('\n', at) - at - 8) + "|";
    EXPECT_EQ(touches, "touchstart 10,20 at 3 with 1|touchend 10,20 at 3 with 0|touchstart 30,40 at 5 with 1|"
                       "touchmove 35,45 at 6 with 1|touchend 36,46 at 8 with 0|")
        << result.output;
}

INSTANTIATE_TEST_SUITE_P(Roads, TikuInputRoadTest,
    ::testing::Values("", "window.canvas.getContext('webgl').clear(0);"),
    [](const auto& info) { return std::string(info.index == 0 ? "ScriptView" : "ScreenCanvas"); });

TEST(TikuInputTest, AMalformedFileStopsTheRunBeforeItStarts)
{
    TikuGameRun run;
    run.writeFile("App/touches.js", kTouchLogger);
    // The field is quoted on one line, whatever the file holds.
    const struct {
        std::string phase;
        std::string quoted;
    } phases[] = {{"lifted", "lifted"}, {"li\x1B[2K\x7F\0\xC2\x9B" "fted"s, "li?[2K???fted"}};
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.quoted);
        const auto input = run.writeFile("taps.txt", "1 began 10 20\n2 " + phase.phase + " 10 20\n");
        CommandRun result = run.run("--fixed-step --frames 10 --script touches.js --input " + input.string());
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(result.output.find("Error: --input " + input.string()
                                     + " line 2: the phase must be began, moved or ended, not \"" + phase.quoted + "\"\n"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("script ran"), std::string::npos) << result.output;
    }

    CommandRun missing = run.run("--frames 1 --script touches.js --input " + (run.resourceDir() / "none.txt").string());
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("the file cannot be read"), std::string::npos) << missing.output;
}

TEST(TikuInputTest, TheSeededRandomSourceRepeatsItsNumbers)
{
    TikuGameRun run;
    run.writeFile("App/random.js", "console.log('numbers ' + [Math.random(), Math.random(), Math.random()].join());"
                                   "console.log('in range ' + Array.from({length: 1000}, Math.random).every("
                                   "function (x) { return x >= 0 && x < 1; }));");
    auto numbers = [&](uint32_t seed) {
        run.seedRandom(seed);
        CommandRun result = run.run("--fixed-step --frames 1 --script random.js");
        EXPECT_NE(result.output.find("JS LOG: in range true"), std::string::npos) << result.output;
        const size_t at = result.output.find("JS LOG: numbers ");
        return at == std::string::npos ? std::string() : result.output.substr(at, result.output.find('\n', at) - at);
    };
    const std::string first = numbers(7);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(numbers(7), first);
    EXPECT_NE(numbers(8), first);
}

} // namespace
