/*
 * Checks GKScore and GKAchievement as scripts see them through constructors added to the view's
 * script context, and checks from C++ that an achievement counts as completed only when it was
 * loaded at 100 percent or reached 100 and was then marked reported.
 */
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/GKAchievement.h"
#include "shell/handlers/GKScore.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

namespace {

class GKScoreAchievementTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        // Added after makeView, since the constructors go into that view's context.
        BXJavaScriptBridge::addConstructorsInContext(context(),
                                                     {&GKScore::classRecord(), &GKAchievement::classRecord()});
    }
    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        // Drained after the fixture's teardown, so anything that teardown leaves in BXReleaseQueue
        // runs before the next test.
        BXReleaseQueue::drain();
    }
};

TEST_F(GKScoreAchievementTest, ScoreCarriesValueContextAndLeaderboard)
{
    // 4294967295 is the largest 32-bit unsigned value, so the context must round-trip through the
    // property without narrowing; the negative value covers the signed side.
    eval("var s = new GKScore('best'); s.value = -5; s.context = 4294967295;");
    EXPECT_TRUE(evalBool("s.leaderboardIdentifier === 'best' && s.value === -5 && s.context === 4294967295"));
    EXPECT_TRUE(evalBool("s.rank === 0 && s.formattedValue === ''"));
}

TEST_F(GKScoreAchievementTest, AchievementIsCompletedOnlyOnceAFullReportWentThrough)
{
    eval("var a = new GKAchievement('jump'); a.percentComplete = 100; a.showsCompletionBanner = true;");
    EXPECT_TRUE(evalBool("a.identifier === 'jump' && a.percentComplete === 100 && a.showsCompletionBanner === true"));
    // Assigning completed from a script leaves it false, just as reaching 100 percent alone does.
    EXPECT_TRUE(evalBool("a.completed === false"));
    eval("a.completed = true;");
    EXPECT_TRUE(evalBool("a.completed === false"));

    GKAchievement loaded(platform::GameNetworkAchievement{"jump", 100});
    EXPECT_TRUE(loaded.isCompleted());
    GKAchievement partial(platform::GameNetworkAchievement{"jump", 99.5});
    EXPECT_FALSE(partial.isCompleted());
    // 100 percent set locally is still not completed until markReported records a full report.
    partial.setPercentComplete(100);
    EXPECT_FALSE(partial.isCompleted());
    partial.markReported();
    EXPECT_TRUE(partial.isCompleted());
}

} // namespace
