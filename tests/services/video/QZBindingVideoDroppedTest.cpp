#include "support/CommandRun.h"
#include "support/DroppedElementsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class QZBindingVideoDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        DroppedElementsFixture::SetUp();
        // A short silent movie of one colour.
        const std::string path = resourceDir_ + "/App/movies/red.mp4";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const CommandRun run = CommandRun::of(
            "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xFF0000:s=32x24:r=10:d=0.3 -c:v mpeg4 -pix_fmt yuv420p " +
            path);
        ASSERT_EQ(run.status, 0) << run.output;
    }
};

// Videos dropped while they play, and videos whose file is missing (their
// end is reported at once); the collector has judged them dead when the
// ends arrive. The kept one hears its own end last and collects fully.
TEST_P(QZBindingVideoDroppedTest, EndsOfDroppedVideosReachNothing)
{
    eval("var heard = []; var gone = [];"
         "function video(name, src) {"
         "  var v = new Quazel.Video();"
         "  v.addEventListener('ended', function () { heard.push(name + ':ended'); gc(); });"
         "  v.onclick = function () { heard.push(name + ':click'); };"
         "  v.src = src; v.play();"
         "  return v;"
         "}"
         "(function () {"
         "  for (var i = 0; i < 10; ++i)"
         "    gone.push(new WeakRef(video('dropped', i % 2 ? 'movies/missing.mp4' : 'movies/red.mp4')));"
         "})();"
         "var kept = video('kept', 'movies/red.mp4');");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 1; }));
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:ended");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingVideoDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
