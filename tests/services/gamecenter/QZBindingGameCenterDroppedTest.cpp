/*
 * Checks that game network objects dropped by a script while their reports and loads are still
 * running never reach a callback once collected, while the one object kept alive hears all four of
 * its own completions. The suite runs once with the real clock and once with the fixed-step clock.
 * SetUp installs a fresh service with one achievement before the fixture builds its script view.
 * TearDown destroys the view, lets late completions land, and only then detaches the service.
 */
#include "support/DroppedElementsFixture.h"

#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/system/UserDefaults.h"
#include "services/gamecenter/QZBindingGameCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using platform::GameNetworkService;
using platform::UserDefaults;

class QZBindingGameCenterDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        UserDefaults::resetStandard();
        service_ = std::make_unique<GameNetworkService>("");
        service_->defineAchievement("a");
        // The binding reads its service from a static, so it is set before the fixture's SetUp
        // creates the script objects, and it is cleared again in TearDown before the fixture and
        // its service go away.
        QZBindingGameCenter::setService(service_.get());
        DroppedElementsFixture::SetUp();
    }
    void TearDown() override
    {
        destroyView();
        // The predicate never holds, so this just turns the loop for the 0.05 limit. That lets
        // completions that are still pending arrive while the service is attached but the view is
        // gone.
        runUntil([] { return false; }, 0.05);
        QZBindingGameCenter::setService(nullptr);
        DroppedElementsFixture::TearDown();
        UserDefaults::resetStandard();
    }

    std::unique_ptr<GameNetworkService> service_;
};

// Game network objects, signed in, dropped with reports and loads on their
// way; the collector has judged them dead when the completions arrive. The
// kept one, asked last, hears each of its own and collects fully.
TEST_P(QZBindingGameCenterDroppedTest, CompletionsForDroppedObjectsReachNothing)
{
    // Ten objects are made; the last is popped and kept, so nine are dropped.
    eval("var calls = []; var signedIn = 0; var gone = [];"
         "var centers = [];"
         "for (var i = 0; i < 10; ++i) centers.push(new Quazel.GameCenter());");
    // One sign-in at a time: a new one replaces the handler of the last.
    for (int i = 0; i < 10; ++i) {
        eval("centers[" + std::to_string(i) + "].authenticate(function () { signedIn++; });");
        // Each sign-in is awaited before the next starts, so every object hears its own answer.
        ASSERT_TRUE(runUntil([this, i] { return evalNumber("signedIn") >= i + 1; }));
    }
    ASSERT_TRUE(evalBool("centers.every(function (g) { return g.authed; })"));
    eval("function ask(g, name) {"
         "  function record(what) { return function (error, data) {"
         "    calls.push(name + ':' + what + ':' + error + ':' + (data ? data.length : '-')); gc(); }; }"
         "  g.reportScore('best', 10, record('score'));"
         "  g.reportAchievement('a', 50, record('achievement'));"
         "  g.loadFriends(record('friends'));"
         "  g.loadScores('best', 1, 10, record('scores'));"
         "}"
         "var kept = centers.pop();"
         "centers.forEach(function (g) { ask(g, 'dropped'); gone.push(new WeakRef(g)); });"
         "centers = null;"
         "ask(kept, 'kept');");
    collectLazily();
    // Four entries are the kept object's four callbacks; a dropped object's completion must add
    // none.
    ASSERT_TRUE(runUntil([this] { return evalNumber("calls.length") >= 4; }));
    // Extra refreshes let any late completion arrive before the exact comparison below.
    runRefreshes(3);
    // Sorting removes the order in which completions arrived. No friends exist, so friends gives
    // 0, and the local player's one entry in 'best' makes scores give 1.
    EXPECT_EQ(eval("calls.slice().sort().join('|')"),
              "kept:achievement:false:-|kept:friends:false:0|kept:score:false:-|kept:scores:false:1");
    // Each of the nine WeakRefs must have been cleared.
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingGameCenterDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
