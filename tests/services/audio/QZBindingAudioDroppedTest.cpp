#include "services/audio/AudioTestSupport.h"
#include "support/DroppedElementsFixture.h"

#include <gtest/gtest.h>

namespace {

using audiotest::writeToneWav;

class QZBindingAudioDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        DroppedElementsFixture::SetUp();
        writeToneWav(resourceDir_ + "/App/sfx/a.wav", 1, 8000, 1600); // 0.2 s
        writeToneWav(resourceDir_ + "/App/sfx/b.wav", 1, 8000, 2400); // 0.3 s
        eval("var heard = []; var loads = 0; var gone = [];"
             "function audio(name, hearLoad) {"
             "  var a = new Quazel.Audio();"
             "  if (hearLoad) a.addEventListener('canplaythrough', function () { loads++; gc(); });"
             "  a.onended = function () { heard.push(name + ':ended'); gc(); };"
             "  return a;"
             "}");
    }
};

// Elements dropped while they load stay protected until their load is over:
// they hear it, even with the collector forced meanwhile, and go after it.
// One changes its source while loading, so that its first load ends stale
// and starts the next; another changes it when its first load is heard.
TEST_P(QZBindingAudioDroppedTest, DroppedElementsHearTheirLoadsAndGoAfterThem)
{
    eval("(function () {"
         "  for (var i = 0; i < 10; ++i) {"
         "    var a = audio('dropped', true); a.src = 'sfx/a.wav'; a.load(); gone.push(new WeakRef(a));"
         "  }"
         "  var moved = audio('moved', true); moved.preload = 'auto';"
         "  moved.src = 'sfx/a.wav'; moved.src = 'sfx/b.wav'; gone.push(new WeakRef(moved));"
         "  var relay = audio('relay', true); relay.preload = 'auto'; relay.src = 'sfx/a.wav';"
         "  relay.addEventListener('loadedmetadata', function () { if (this.src === 'sfx/a.wav') this.src = 'sfx/b.wav'; });"
         "  gone.push(new WeakRef(relay));"
         "})();");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("loads") >= 13; }));
    runRefreshes(3);
    EXPECT_EQ(evalNumber("loads"), 13);
    EXPECT_TRUE(allCollected("gone"));
}

// Elements dropped while they play: the collector has judged them dead when
// their sounds end. Loads end in the order they began, so the dropped
// elements are loaded once the kept one is; they hear nothing of it (an
// event object would keep them alive as its target). The kept element hears
// its own end last and collects fully.
TEST_P(QZBindingAudioDroppedTest, EndsOfDroppedElementsReachNothing)
{
    eval("(function () {"
         "  for (var i = 0; i < 10; ++i) {"
         "    var a = audio('dropped', false); a.src = 'sfx/a.wav'; a.play(); gone.push(new WeakRef(a));"
         "  }"
         "})();"
         "var kept = audio('kept', true); kept.src = 'sfx/b.wav'; kept.play();");
    ASSERT_TRUE(runUntil([this] { return evalNumber("loads") >= 1; }));
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 1; }));
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:ended");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingAudioDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
