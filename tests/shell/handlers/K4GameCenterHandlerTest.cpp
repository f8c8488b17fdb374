#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/runloop/OperationQueue.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/GKAchievement.h"
#include "shell/handlers/GKScore.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "shell/handlers/K4NotificationForwarder.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::GameNetworkService;

struct ContextCase {
    int64_t score;
    const char* text;
};

// FNV-1a over the decimal text, computed here independently of the handler.
uint64_t fnv(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

class K4GameCenterContextTest : public ::testing::TestWithParam<ContextCase> {};

TEST_P(K4GameCenterContextTest, ContextIsTheHashOfTheDecimalText)
{
    const uint64_t context = K4GameCenterHandler::contextForScore(GetParam().score);
    EXPECT_EQ(context, fnv(GetParam().text));
    EXPECT_EQ(context >> 32, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scores, K4GameCenterContextTest,
                         ::testing::Values(ContextCase{42, "42"}, ContextCase{-5, "-5"}, ContextCase{0, "0"},
                                           ContextCase{int64_t(0x7fffffff00000001), "9223372032559808513"},
                                           ContextCase{INT64_MIN, "-9223372036854775808"}));

class K4GameCenterHandlerTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        service_ = std::make_unique<GameNetworkService>("");
        service_->defineAchievement("jump");
        handler_ = K4GameCenterHandler::instance();
        handler_->setService(service_.get());
        BXJavaScriptBridge::addConstructorsInContext(
            context(), {&K4GameCenterHandler::classRecord(), &K4NotificationForwarder::classRecord(),
                        &GKScore::classRecord(), &GKAchievement::classRecord()});
        eval("var got = []; var bus = { emit(name, info) { got.push(info && info.score ? name + ':' + "
             "info.score.value : name); } }; var forwarder = new K4NotificationForwarder(bus);"
             "var gc = K4GameCenterHandler.instance;"
             "['StatusUpdated','ReportScoreFailed','ReportScoreSuccess','LoadPlayerScoreFailed',"
             "'LoadPlayerScoreSuccess'].forEach(n => forwarder.registerEvent(K4GameCenterHandler[n]));");
        platform::Log::setSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override
    {
        platform::Log::setSink(nullptr);
        handler_->setService(nullptr);
        ScriptViewFixture::TearDown();
        BXReleaseQueue::drain();
    }

    static void drain() { platform::OperationQueue::main().waitUntilAllOperationsAreFinished(); }
    void signIn()
    {
        eval("gc.checkGameCenterStatus();");
        drain();
    }

    std::unique_ptr<GameNetworkService> service_;
    std::shared_ptr<K4GameCenterHandler> handler_;
    std::vector<std::string> log_;
};

TEST_F(K4GameCenterHandlerTest, NotificationNamesAreSpelledAsScriptsExpect)
{
    EXPECT_EQ(eval("K4GameCenterHandler.IssueChallengeFailed"), "K4GameCenterIssueChallengeFiled");
    EXPECT_EQ(eval("K4GameCenterHandler.LoadPlayerScoreSuccess"), "K4GameCenterLoadPlayerScoreSuccess");
    EXPECT_TRUE(evalBool("gc === K4GameCenterHandler.instance && gc.isLoggedIn === false && gc.canDoLogin === false"));
}

TEST_F(K4GameCenterHandlerTest, AutomaticSignInPostsStatusAndLoadsAchievements)
{
    signIn();
    EXPECT_TRUE(evalBool("gc.isLoggedIn"));
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterStatusUpdated");
}

TEST_F(K4GameCenterHandlerTest, SignInThroughTheViewAndAgainDropsThePendingView)
{
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    signIn();
    EXPECT_TRUE(evalBool("gc.canDoLogin && !gc.isLoggedIn"));
    auto first = handler_->pendingLoginView();
    eval("gc.checkGameCenterStatus();");
    EXPECT_TRUE(evalBool("!gc.canDoLogin"));
    EXPECT_EQ(first->outcome(), platform::GameNetworkSignInView::Outcome::Finished);
    drain();
    ASSERT_TRUE(handler_->pendingLoginView());
    handler_->pendingLoginView()->signIn();
    drain();
    EXPECT_TRUE(evalBool("gc.isLoggedIn && !gc.canDoLogin"));
}

TEST_F(K4GameCenterHandlerTest, FailedOrCancelledSignInLogsAndStillPostsStatus)
{
    service_->setSignInMode(GameNetworkService::SignInMode::Fails);
    signIn();
    EXPECT_TRUE(evalBool("!gc.isLoggedIn && got.join('|') === 'K4GameCenterStatusUpdated'"));
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back().rfind("K4GameCenterHandler ERROR: ", 0), 0u);

    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    signIn();
    handler_->pendingLoginView()->cancel();
    drain();
    EXPECT_TRUE(evalBool("!gc.isLoggedIn && !gc.canDoLogin && got.length === 3"));
}

TEST_F(K4GameCenterHandlerTest, ScoresReadBackValidOnlyWithTheirContext)
{
    eval("gc.loadPlayerScoreFromLeaderboard('best');");
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterLoadPlayerScoreFailed");
    signIn();
    eval("got = []; gc.loadPlayerScoreFromLeaderboard('best');");
    drain();
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterLoadPlayerScoreFailed");

    eval("got = []; gc.reportScore(42, 'best');");
    drain();
    eval("gc.loadPlayerScoreFromLeaderboard('best');");
    drain();
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterReportScoreSuccess|K4GameCenterLoadPlayerScoreSuccess:42");

    eval("var s = new GKScore('best'); s.value = 42; s.context = " +
         std::to_string(K4GameCenterHandler::contextForScore(42)) + ";");
    EXPECT_TRUE(evalBool("gc.isScoreValid(s)"));
    EXPECT_TRUE(evalBool("s.context = 0; !gc.isScoreValid(s)"));
    EXPECT_TRUE(evalBool("s.context = 4294967296 + " + std::to_string(K4GameCenterHandler::contextForScore(42)) +
                         "; !gc.isScoreValid(s)"));
    EXPECT_TRUE(evalBool("!gc.isScoreValid(new GKAchievement('x'))"));
    EXPECT_TRUE(evalBool("(function () { try { return gc.isScoreValid(7) === false; } catch (e) { return 'threw'; } })()"));
}

TEST_F(K4GameCenterHandlerTest, AFailedScoreReportIsLoggedAndPosted)
{
    signIn();
    service_->failNextCall(platform::GameNetworkCall::ReportScores, {platform::GameNetworkError::Code::Injected, "down"});
    eval("got = []; gc.reportScore(7, 'best');");
    drain();
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterReportScoreFailed");
    EXPECT_EQ(log_.back(), "K4GameCenterHandler ERROR: Cannot submit score to GameCenter. down");
}

TEST_F(K4GameCenterHandlerTest, AchievementsCacheCompleteAfterAFullReportAndReload)
{
    eval("var a = gc.getAchievementForIdentifier('jump');");
    EXPECT_TRUE(evalBool("a === gc.getAchievementForIdentifier('jump') && a.showsCompletionBanner && !a.completed"));
    EXPECT_TRUE(evalBool("gc.getAchievementForIdentifier() === undefined || gc.getAchievementForIdentifier() === null"));
    signIn();
    // Signing in refilled the cache from the network, which knew nothing yet.
    EXPECT_TRUE(evalBool("a = gc.getAchievementForIdentifier('jump'); a.percentComplete === 0"));
    service_->failNextCall(platform::GameNetworkCall::ReportAchievements, {});
    eval("gc.reportAchievementIdentifier('jump', 100);");
    drain();
    EXPECT_TRUE(evalBool("!a.completed"));
    eval("gc.reportAchievementIdentifier('jump', 100);");
    drain();
    EXPECT_TRUE(evalBool("a.completed && a.percentComplete === 100"));

    eval("gc.loadAchievements();");
    drain();
    EXPECT_TRUE(evalBool("var b = gc.getAchievementForIdentifier('jump'); b !== a && b.completed"));
}

TEST_F(K4GameCenterHandlerTest, CompletionsAfterTheContextIsGoneDeliverNothing)
{
    signIn();
    eval("gc.reportScore(1, 'best');");
    ScriptViewFixture::TearDown();
    drain();
    SUCCEED();
}

} // namespace
