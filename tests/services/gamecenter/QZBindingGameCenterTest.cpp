/*
 * Exercises the script binding's GameCenter object against an in-process game network service. It
 * covers signed-out refusals and their log lines, the sign-in outcome stored in user defaults,
 * several objects and the shell handler sharing sign-in, achievement caching and completion
 * banners, the shapes of player and score records, numeric clamping, one presented screen at a
 * time, and callbacks after the view is gone. The fixture places the script view under a window's
 * root controller so screens can be presented. `drain` and `advance` move queued work and view
 * transitions forward between a script call and its checks.
 */
#include "host/QZJavaScriptView.h"
#include "platform/gamenetwork/GameNetworkBanner.h"
#include "platform/gamenetwork/GameNetworkBannerPresenter.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/gamenetwork/GameNetworkViewController.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "services/gamecenter/QZBindingGameCenter.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

using platform::GameNetworkService;
using platform::UserDefaults;

class QZBindingGameCenterTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        UserDefaults::resetStandard();
        service_ = std::make_unique<GameNetworkService>("");
        for (const char* identifier : {"a", "b", "c"})
            service_->defineAchievement(identifier);
        // The service must be installed before makeView, because the script objects look it up
        // when they are created.
        QZBindingGameCenter::setService(service_.get());
        makeView();
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 480});
        root_ = std::make_shared<platform::ViewController>();
        // The script view is the root's view, so screens presented by the binding show up as
        // root_'s presentedViewController.
        root_->setView(view_);
        window_->setRootViewController(root_);
        // cb(tag) records "tag:argument count:first argument as JSON". For example, a callback
        // called with just false logs "a:1:false".
        eval("var gc = new Quazel.GameCenter(); var calls = [];"
             "function cb(tag) { return function () {"
             "  calls.push(tag + ':' + arguments.length + ':' + JSON.stringify(arguments[0])); }; }");
    }
    void TearDown() override
    {
        destroyView();
        // Queued completions are drained after the view is destroyed but while the service is
        // still set, so they run against a live service with no script to reach.
        drain();
        QZBindingGameCenter::setService(nullptr);
        ScriptViewFixture::TearDown();
        UserDefaults::resetStandard();
    }

    // Five rounds each wait for the main operation queue, then turn the run loop without blocking
    // until it reports no work, up to 100 turns. Repeating the rounds covers a queued operation
    // that schedules run-loop work, which in turn queues another operation.
    static void drain()
    {
        for (int i = 0; i < 5; ++i) {
            platform::OperationQueue::main().waitUntilAllOperationsAreFinished();
            for (int j = 0; j < 100 && platform::RunLoop::main().iterate(false); ++j) {
            }
        }
    }
    // Moves the clock by one view transition so a present or dismiss finishes, then drains; button
    // presses below are bracketed by it.
    static void advance()
    {
        platform::Clock::advance(platform::ViewController::kTransitionSeconds);
        drain();
    }
    // The log is cleared after sign-in so later checks see only their own lines.
    void signIn()
    {
        eval("gc.authenticate();");
        drain();
        ASSERT_TRUE(evalBool("gc.authed"));
        clearLog();
    }
    QZBindingGameCenter& binding()
    {
        JSValueRef value = view_->evaluateScript(std::string("gc"));
        auto* gc = QZBindingBase::fromValueAs<QZBindingGameCenter>(context(), value);
        EXPECT_TRUE(gc);
        return *gc;
    }
    // Returns -1 when the binding has no cache entry, which is how a refused first report shows.
    double cached(const std::string& identifier)
    {
        const auto& cache = binding().cachedAchievements();
        auto it = cache.find(identifier);
        return it == cache.end() ? -1 : it->second.percentComplete;
    }
    std::string calls() { return eval("calls.join('|')"); }

    std::unique_ptr<GameNetworkService> service_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
};

// One signed-out call and the single log line it must produce, or null when nothing may be logged.
struct SignedOutCase {
    const char* call;
    const char* line; // none: the arguments are refused and nothing is logged
};

TEST_F(QZBindingGameCenterTest, SignedOutEachMemberLogsItsLineAndCallsNothing)
{
    const SignedOutCase cases[] = {
        {"gc.reportScore('best', 10, cb('x'))", "GameKit Error: Not authed. Can't report score."},
        {"gc.showLeaderboard('best')", "GameKit Error: Not authed. Can't show leaderboard."},
        {"gc.showAchievements()", "GameKit Error: Not authed. Can't show achievements."},
        {"gc.reportAchievement('a', 10, cb('x'))", "GameKit Error: Not authed. Can't report achievment."},
        {"gc.reportAchievementAdd('a', 10, cb('x'))", "GameKit Error: Not authed. Can't report achievment."},
        {"gc.loadFriends(cb('x'))", "GameKit Error: Not authed. Can't load Friends."},
        {"gc.loadPlayers(['G:2'], cb('x'))", "GameKit Error: Not authed. Can't load Players."},
        {"gc.loadScores('best', 1, 10, cb('x'))", "GameKit Error: Not authed. Can't load Scores."},
        {"gc.getLocalPlayerInfo()", "GameKit Error: Not authed. Can't get Player info."},
        {"gc.reportScore('best')", nullptr},
        {"gc.showLeaderboard()", nullptr},
        {"gc.reportAchievementAdd('a')", nullptr},
        {"gc.loadFriends()", nullptr},
        {"gc.loadFriends(5)", nullptr},
        // Signed out is told before the list is looked at.
        {"gc.loadPlayers('G:2', cb('x'))", "GameKit Error: Not authed. Can't load Players."},
        {"gc.loadPlayers([], cb('x'))", "GameKit Error: Not authed. Can't load Players."},
        {"gc.loadPlayers(['G:2'], 'x')", nullptr},
        {"gc.loadScores('best', 1, 10)", nullptr},
    };
    for (const SignedOutCase& c : cases) {
        SCOPED_TRACE(c.call);
        clearLog();
        // Every member returns undefined, whether it logged or refused its arguments.
        EXPECT_TRUE(evalBool(std::string(c.call) + " === undefined"));
        drain();
        if (c.line) {
            EXPECT_EQ(loggedCount(c.line), 1u);
            // The line must be the only output: the first newline is the last character.
            EXPECT_EQ(logText().find('\n'), logText().size() - 1) << logText();
        } else {
            EXPECT_EQ(logText(), "");
        }
    }
    // No callback ran and no screen was presented for any case.
    EXPECT_EQ(calls(), "");
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(QZBindingGameCenterTest, SignInOutcomeIsStoredAndSoftSignInSkipsAfterAFailure)
{
    service_->setSignInMode(GameNetworkService::SignInMode::Fails);
    eval("gc.authenticate(cb('a'));");
    drain();
    // A failed sign-in answers true and stores "1" under the auto sign-in key.
    EXPECT_EQ(calls(), "a:1:true");
    EXPECT_TRUE(logged("GameKit: Auth failed: The player could not sign in."));
    EXPECT_EQ(UserDefaults::standard()->string("QZGameCenter.AutoAuth"), "1");

    clearLog();
    eval("calls = []; gc.softAuthenticate(cb('s')); gc.softAuthenticate();");
    // After a stored failure, the soft sign-in is answered at once, before any drain. The two soft
    // calls together leave a single skip line.
    EXPECT_EQ(calls(), "s:1:true");
    EXPECT_EQ(logText(), "GameKit: Skipping soft auth.\n");
    drain();
    EXPECT_EQ(calls(), "s:1:true");

    service_->setSignInMode(GameNetworkService::SignInMode::Automatic);
    // Both a stored success (the number 2) and an empty key let the soft sign-in go ahead, and
    // success stores "2".
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored success" : "nothing stored");
        if (stored)
            UserDefaults::standard()->setObject("QZGameCenter.AutoAuth", platform::Value::number(2));
        else
            UserDefaults::standard()->remove("QZGameCenter.AutoAuth");
        eval("calls = []; gc.softAuthenticate(cb('t'));");
        drain();
        EXPECT_EQ(calls(), "t:1:false");
        EXPECT_TRUE(evalBool("gc.authed"));
        EXPECT_TRUE(logged("GameKit: Authed."));
        EXPECT_EQ(UserDefaults::standard()->string("QZGameCenter.AutoAuth"), "2");
    }
}

TEST_F(QZBindingGameCenterTest, ASecondSignInBeforeTheAnswerKeepsTheFirstCallback)
{
    eval("gc.authenticate(cb('1')); gc.authenticate(cb('2'));");
    drain();
    // Both callbacks are answered, in call order, by the one sign-in result.
    EXPECT_EQ(calls(), "1:1:false|2:1:false");
}

// Two scripts' objects and the shell's handler sign in side by side: each
// call's answer goes to its own callback and sets its own object's state,
// and every one of them hears the changes that follow.
TEST_F(QZBindingGameCenterTest, EachSignInHearsItsOwnAnswer)
{
    window_->makeKeyAndVisible();
    std::shared_ptr<K4GameCenterHandler> shell = K4GameCenterHandler::instance();
    // The shell handler shares the test's service, so its sign-in and the script objects' sign-ins
    // meet in one service.
    shell->setService(service_.get());
    int statusPosts = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, K4GameCenterHandler::StatusUpdated(), [&](const platform::Notification&) { ++statusPosts; });
    // In this mode each sign-in request presents its own sign-in view.
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);

    shell->checkGameCenterStatus();
    eval("var other = new Quazel.GameCenter(); gc.authenticate(cb('gc'));");
    drain();
    EXPECT_EQ(statusPosts, 1);
    const std::shared_ptr<platform::GameNetworkSignInView> shellView = shell->pendingLoginView();
    ASSERT_TRUE(shellView);
    auto gcView = std::dynamic_pointer_cast<platform::GameNetworkSignInView>(root_->presentedViewController());
    ASSERT_TRUE(gcView);
    // The shell's pending view and the one presented for gc are distinct.
    EXPECT_NE(gcView, shellView);

    // A cancelled sign-in is its caller's answer alone.
    advance();
    // Cancel answers only gc with true; it posts no status and leaves the shell able to log in.
    EXPECT_TRUE(gcView->press("Cancel"));
    advance();
    EXPECT_EQ(calls(), "gc:1:true");
    EXPECT_EQ(statusPosts, 1);
    EXPECT_TRUE(shell->canDoLogin());

    // The other object signs in: a change that everyone hears, each once.
    eval("other.authenticate(cb('other'));");
    drain();
    auto otherView = std::dynamic_pointer_cast<platform::GameNetworkSignInView>(root_->presentedViewController());
    ASSERT_TRUE(otherView);
    advance();
    // Signing in answers `other` with false and updates every object and the shell, with one
    // status post.
    EXPECT_TRUE(otherView->press("Sign In"));
    advance();
    EXPECT_EQ(calls(), "gc:1:true|other:1:false");
    EXPECT_TRUE(evalBool("gc.authed && other.authed"));
    EXPECT_EQ(statusPosts, 2);
    EXPECT_TRUE(shell->isLoggedIn());
    EXPECT_FALSE(shell->canDoLogin());

    // Signed in already: a new call is answered alone, at once.
    eval("gc.authenticate(cb('again'));");
    drain();
    EXPECT_EQ(calls(), "gc:1:true|other:1:false|again:1:false");
    EXPECT_EQ(statusPosts, 2);

    // Signing out clears both objects and posts once, but calls no callback.
    service_->signOut();
    drain();
    EXPECT_TRUE(evalBool("!gc.authed && !other.authed"));
    EXPECT_EQ(statusPosts, 3);
    EXPECT_EQ(calls(), "gc:1:true|other:1:false|again:1:false");

    // The shell handler and key window are shared across tests, so they are returned to their
    // start state.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    shell->setService(nullptr);
    shell->init();
    platform::Application::shared().setKeyWindow(nullptr);
}

// However often an object asks to sign in, it is one listener: each call
// hears its own answer, and a later change reaches the object once (one
// line, one write of the outcome) and every other object once too.
TEST_F(QZBindingGameCenterTest, ManySignInsAreOneListener)
{
    eval("var answers = 0; var other = new Quazel.GameCenter(); other.authenticate();"
         "for (var i = 0; i < 3000; ++i) gc.authenticate(function (error) { if (!error) ++answers; });");
    drain();
    EXPECT_EQ(evalNumber("answers"), 3000);
    EXPECT_EQ(service_->signInListenerCount(), 2u);
    EXPECT_TRUE(evalBool("gc.authed && other.authed"));

    clearLog();
    service_->signOut();
    drain();
    // Sign-out logs one failure line per object and stores "1".
    EXPECT_EQ(loggedCount("GameKit: Auth failed: The local player is not signed in."), 2u) << logText();
    EXPECT_TRUE(evalBool("!gc.authed && !other.authed"));
    EXPECT_EQ(UserDefaults::standard()->string("QZGameCenter.AutoAuth"), "1");

    // Signing in again adds no listener; the change reaches the other
    // object once, and this one through its answer alone.
    clearLog();
    eval("gc.authenticate(function (error) { if (!error) ++answers; });");
    drain();
    EXPECT_EQ(evalNumber("answers"), 3001);
    EXPECT_EQ(service_->signInListenerCount(), 2u);
    // One Authed line per object, and still two listeners after signing in again.
    EXPECT_EQ(loggedCount("GameKit: Authed."), 2u) << logText();
    EXPECT_TRUE(evalBool("gc.authed && other.authed"));
}

TEST_F(QZBindingGameCenterTest, PlayersNeedAListOfIdentifiers)
{
    service_->addPlayer({"G:2", "Friend", "A Friend"}, true);
    signIn();
    // A string instead of an array is refused with no callback and no log line.
    eval("var got = 'none'; gc.loadPlayers('G:2', function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_EQ(eval("String(got)"), "none");
    EXPECT_EQ(logText(), "");
    eval("gc.loadPlayers(['G:2'], function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_TRUE(evalBool("got[0] === false && got[1].length === 1 && got[1][0].playerID === 'G:2'"));
}

TEST_F(QZBindingGameCenterTest, SignInThroughTheNetworkScreen)
{
    window_->makeKeyAndVisible();
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    eval("gc.authenticate(cb('a'));");
    drain();
    // The presented screen stands for the sign-in; the callback waits until its button is pressed.
    auto screen = std::dynamic_pointer_cast<platform::GameNetworkScreen>(root_->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(calls(), "");
    advance();
    EXPECT_TRUE(screen->press("Sign In"));
    advance();
    EXPECT_EQ(calls(), "a:1:false");
    EXPECT_FALSE(root_->presentedViewController());
    platform::Application::shared().setKeyWindow(nullptr);
}

TEST_F(QZBindingGameCenterTest, AchievementCacheAbsoluteAndAddedReports)
{
    signIn();
    // a is cached at 40; b has no entry, so 150 is sent and cached uncapped.
    eval("gc.reportAchievement('a', 40, cb('40')); gc.reportAchievementAdd('b', 150, cb('b150'));");
    drain();
    EXPECT_EQ(cached("a"), 40);
    // Nothing cached: the percentage goes as it is, unlimited.
    EXPECT_EQ(cached("b"), 150);
    // An equal or lower percentage is refused with no callback, so 'again' and 'lower' never log.
    eval("gc.reportAchievement('a', 40, cb('again')); gc.reportAchievement('a', 30, cb('lower'));");
    drain();
    EXPECT_EQ(cached("a"), 40);
    eval("gc.reportAchievement('a', 80, cb('80'));");
    drain();
    EXPECT_EQ(cached("a"), 80);
    // 80 plus 30 is 110, which the cache holds at 100.
    eval("gc.reportAchievementAdd('a', 30, cb('add30'));");
    drain();
    EXPECT_EQ(cached("a"), 100);
    // With a at 100, both an addition and an absolute 100 are refused.
    eval("gc.reportAchievementAdd('a', 10, cb('done')); gc.reportAchievement('a', 100, cb('done'));");
    drain();
    EXPECT_EQ(calls(), "40:1:false|b150:1:false|80:1:false|add30:1:false");
    EXPECT_EQ(cached("a"), 100);

    // A percentage that is not a number is refused with a line.
    clearLog();
    // A NaN percentage leaves no cache entry for c (-1) and logs one line.
    eval("gc.reportAchievement('c', NaN, cb('nan'));");
    drain();
    EXPECT_EQ(cached("c"), -1);
    EXPECT_EQ(loggedCount("GameKit Error: the percentage of \"c\" is not a number."), 1u);
}

// Every report asks the network for the completion banner: the reports that
// complete an achievement are announced over the game, one after the other.
TEST_F(QZBindingGameCenterTest, ReportsThatCompleteAnAchievementAreAnnounced)
{
    window_->makeKeyAndVisible();
    signIn();
    // a starts at 50 so the later addition of 50 completes it.
    eval("gc.reportAchievement('a', 50);");
    drain();
    // b reaches 100 and a reaches 50 + 50; c at 99 does not complete. The banners queue in report
    // order, with b showing and a waiting.
    eval("gc.reportAchievement('b', 100); gc.reportAchievement('c', 99); gc.reportAchievementAdd('a', 50);");
    drain();
    platform::GameNetworkBannerPresenter& banners = service_->banners();
    ASSERT_TRUE(banners.current());
    EXPECT_EQ(banners.current()->title(), "b");
    EXPECT_EQ(banners.waitingCount(), 1u) << "a, completed by the addition";
    platform::Application::shared().setKeyWindow(nullptr);
}

TEST_F(QZBindingGameCenterTest, AFailedAchievementReportIsNotCachedAsSent)
{
    // a is cached at 40 so the addition case below has a base.
    signIn();
    eval("gc.reportAchievement('a', 40);");
    drain();
    struct Report {
        const char* call;
        const char* failed;
        const char* retried;
    };
    const Report reports[] = {
        {"gc.reportAchievement('c', 50, cb('c'))", "c:1:true", "c:1:true|c:1:false"},
        {"gc.reportAchievementAdd('a', 20, cb('a'))", "a:1:true", "a:1:true|a:1:false"},
    };
    for (const Report& report : reports) {
        SCOPED_TRACE(report.call);
        eval("calls = [];");
        // The injected failure hits only the next achievement report, so the repeat goes through.
        service_->failNextCall(platform::GameNetworkCall::ReportAchievements,
                               {platform::GameNetworkError::Code::Injected, "down"});
        eval(report.call);
        drain();
        EXPECT_EQ(calls(), report.failed);
        eval(report.call);
        drain();
        EXPECT_EQ(calls(), report.retried);
    }
    // The failed reports left the cache unchanged: c is 50 from the retry, and a is 40 + 20 = 60,
    // not 80.
    EXPECT_EQ(cached("c"), 50);
    EXPECT_EQ(cached("a"), 60);
}

TEST_F(QZBindingGameCenterTest, AchievementsLoadAfterSignIn)
{
    signIn();
    eval("gc.reportAchievement('a', 70);");
    drain();
    // The second object loads achievements on sign-in, so a's 70 is already cached there.
    eval("var other = new Quazel.GameCenter(); other.authenticate();");
    drain();
    EXPECT_TRUE(evalBool("other.authed"));
    // The other binding's cache came from the network; a repeat is refused.
    eval("other.reportAchievement('a', 60, cb('x'));");
    drain();
    // The 60 report is refused as lower than 70, so its callback never runs.
    EXPECT_EQ(calls(), "");
}

TEST_F(QZBindingGameCenterTest, FriendsPlayersAndScoresAreRecords)
{
    service_->addPlayer({"G:2", "Friend", "A Friend"}, true);
    service_->addPlayer({"G:3", "Stranger", "A Stranger"}, false);
    service_->addScore({"best", "G:2", 100});
    service_->addScore({"best", "G:3", 50});
    // G:9 has a score but no player record, so its entry has no player.
    service_->addScore({"best", "G:9", 10});
    signIn();
    // 75.9 is stored as 75, as the score list below shows.
    eval("gc.reportScore('best', 75.9, cb('r'));");
    drain();
    EXPECT_EQ(calls(), "r:1:false");

    eval("var got; gc.loadFriends(function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_TRUE(evalBool("got[0] === false && got[1].length === 1 && got[1][0].alias === 'Friend' &&"
                         "got[1][0].displayName === 'A Friend' && got[1][0].playerID === 'G:2' &&"
                         "got[1][0].isFriend === true"));
    eval("gc.loadPlayers(['G:3'], function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_TRUE(evalBool("got[0] === false && got[1].length === 1 && got[1][0].playerID === 'G:3' &&"
                         "got[1][0].isFriend === false"));
    eval("gc.loadScores('best', 1, 10, function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_EQ(eval("got[1].map(s => s.rank + ':' + s.value + ':' + s.formattedValue + ':' + s.category + ':' +"
                   "(s.player ? s.player.alias : '-')).join(' ')"),
              "1:100:100:best:Friend 2:75:75:best:Player 3:50:50:best:Stranger 4:10:10:best:-");
    EXPECT_TRUE(evalBool("got[0] === false && got[1][0].date instanceof Date"));
    // Start rank 2 with count 1 yields only the second entry.
    eval("gc.loadScores('best', 2, 1, function (e, list) { got = [e, list]; });");
    drain();
    EXPECT_TRUE(evalBool("got[1].length === 1 && got[1][0].rank === 2"));
    EXPECT_TRUE(evalBool("var me = gc.getLocalPlayerInfo(); me.alias === 'Player' && "
                         "me.playerID === 'G:1000000001' && me.isFriend === false"));

    // A default error fails the next players load, which the friends load issues after its first
    // request.
    service_->failNextCall(platform::GameNetworkCall::LoadPlayers, {});
    eval("calls = []; gc.loadFriends(cb('f'));");
    service_->failNextCall(platform::GameNetworkCall::LoadScores, {});
    eval("gc.loadScores('best', 1, 10, cb('s'));");
    drain();
    // The friends take two requests, the scores' failure comes first.
    EXPECT_EQ(calls(), "s:2:true|f:2:true");
}

TEST_F(QZBindingGameCenterTest, NumbersAreConvertedWithChecks)
{
    signIn();
    // Reports of 1e300, NaN and -Infinity, and an out-of-range start and count for the load,
    // exercise the conversion limits.
    eval("gc.reportScore('huge', 1e300); gc.reportScore('nan', NaN); gc.reportScore('low', -Infinity);"
         "gc.loadScores('huge', -Infinity, 1e20, cb('range'));");
    drain();
    // Values are clamped to the int64 range, and NaN becomes 0.
    EXPECT_EQ(service_->rankedScores("huge").at(0).value, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(service_->rankedScores("nan").at(0).value, 0);
    EXPECT_EQ(service_->rankedScores("low").at(0).value, std::numeric_limits<int64_t>::min());
    // The unbounded range still succeeds with a list.
    EXPECT_EQ(calls(), "range:2:false");
}

TEST_F(QZBindingGameCenterTest, OneScreenAtATimeUntilDone)
{
    window_->makeKeyAndVisible();
    signIn();
    // The leaderboard is presented synchronously, with no drain.
    eval("gc.showLeaderboard('best');");
    auto screen = std::dynamic_pointer_cast<platform::GameNetworkViewController>(root_->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewState(), platform::GameNetworkViewController::Leaderboards);
    advance();
    service_->signOut();
    drain();
    EXPECT_FALSE(evalBool("gc.authed"));
    clearLog();
    // While a screen is up, show calls are dropped silently, even signed out, with no not-authed
    // line.
    eval("gc.showLeaderboard('x'); gc.showAchievements();");
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(root_->presentedViewController(), screen);
    EXPECT_TRUE(screen->press("Done"));
    advance();
    EXPECT_FALSE(root_->presentedViewController());
    // Only Done clears the binding's active view, which lets a new screen open.
    EXPECT_FALSE(binding().isViewActive());
    signIn();
    eval("gc.showAchievements();");
    screen = std::dynamic_pointer_cast<platform::GameNetworkViewController>(root_->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewState(), platform::GameNetworkViewController::Achievements);
    platform::Application::shared().setKeyWindow(nullptr);
}

TEST_F(QZBindingGameCenterTest, CallbacksWhoseScriptViewIsGoneAreNotCalled)
{
    signIn();
    eval("gc.loadFriends(cb('f')); gc.reportScore('best', 1, cb('r')); gc.authenticate(cb('a'));");
    // The view is destroyed with three completions pending; the test passes if draining them
    // touches no script.
    destroyView();
    drain();
    SUCCEED();
}

} // namespace
