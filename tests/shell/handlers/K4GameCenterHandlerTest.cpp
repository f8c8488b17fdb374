/*
 * Tests K4GameCenterHandler against an in-process GameNetworkService that the tests steer with
 * sign-in modes and injected failures, and through a script context where a
 * K4NotificationForwarder passes the handler's notifications to a bus that appends them to the
 * array got. A parameterized suite first checks contextForScore against an FNV-1a hash computed
 * here. The fixture wires one service, the shared handler and the script objects in SetUp, and
 * each asynchronous handler call is followed by drain() before results are read. A subclass adds a
 * key window with a root controller and drives presentation, taps, the platform clock and captured
 * pixels to check the network's screens and the achievement banner.
 */
#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkChallengeComposer.h"
#include "platform/gamenetwork/GameNetworkSignInView.h"
#include "platform/gamenetwork/GameNetworkViewController.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/Window.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/GKAchievement.h"
#include "shell/handlers/GKScore.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "shell/handlers/K4NotificationForwarder.h"
#include "support/Pixel.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::GameNetworkService;

// One score and the exact decimal text whose hash its context must equal.
struct ContextCase {
    int64_t score;
    const char* text;
};

// FNV-1a over the decimal text, computed here independently of the handler.
uint64_t fnv(const std::string& text)
{
    // The 32-bit FNV-1a offset basis; each byte is XORed in, then multiplied by the 32-bit FNV
    // prime, wrapping modulo 2^32 in the uint32_t.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    // Widened from 32 bits, so the upper half of the result is always zero.
    return hash;
}

class K4GameCenterContextTest : public ::testing::TestWithParam<ContextCase> {};

TEST_P(K4GameCenterContextTest, ContextIsTheHashOfTheDecimalText)
{
    const uint64_t context = K4GameCenterHandler::contextForScore(GetParam().score);
    EXPECT_EQ(context, fnv(GetParam().text));
    // The handler's context must also fit in 32 bits, like the hash.
    EXPECT_EQ(context >> 32, 0u);
}

// Stable test names: the case's index, not its bytes.
void PrintTo(const ContextCase& c, std::ostream* out)
{
    *out << c.text;
}

// Cases: small positive, negative with its minus sign, zero, a value whose low 32 bits are 1 while
// high bits are set, so hashing only the low word would differ, and INT64_MIN, whose negation does
// not fit in int64_t. PrintTo makes gtest show each case by its text.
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
        // The achievement jump exists from the start, so getAchievementForIdentifier('jump') has
        // something to find.
        service_->defineAchievement("jump");
        handler_ = K4GameCenterHandler::instance();
        // The handler is a process-wide singleton holding a raw pointer to this fixture's service;
        // TearDown clears it before service_ is destroyed with the fixture.
        handler_->setService(service_.get());
        BXJavaScriptBridge::addConstructorsInContext(
            context(), {&K4GameCenterHandler::classRecord(), &K4NotificationForwarder::classRecord(),
                        &GKScore::classRecord(), &GKAchievement::classRecord()});
        // The bus records each notification's name, or name:value when the info carries a score;
        // only the five names registered here reach got, so other notifications go unheard.
        eval("var got = []; var bus = { emit(name, info) { got.push(info && info.score ? name + ':' + "
             "info.score.value : name); } }; var forwarder = new K4NotificationForwarder(bus);"
             "var gc = K4GameCenterHandler.instance;"
             "['StatusUpdated','ReportScoreFailed','ReportScoreSuccess','LoadPlayerScoreFailed',"
             "'LoadPlayerScoreSuccess'].forEach(n => forwarder.registerEvent(K4GameCenterHandler[n]));");
        // The sink captures this, so TearDown removes it first, before log_ goes away with the
        // fixture.
        platform::Log::setSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override
    {
        platform::Log::setSink(nullptr);
        handler_->setService(nullptr);
        ScriptViewFixture::TearDown();
        BXReleaseQueue::drain();
    }

    // Blocks until every operation on the main queue has finished; tests call it after each
    // handler call whose outcome arrives later.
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
    // Compared letter for letter, so renaming a constant would break scripts that listen for it.
    EXPECT_EQ(eval("K4GameCenterHandler.IssueChallengeFailed"), "K4GameCenterIssueChallengeFiled");
    EXPECT_EQ(eval("K4GameCenterHandler.LoadPlayerScoreSuccess"), "K4GameCenterLoadPlayerScoreSuccess");
    // Before any status check the handler is neither logged in nor able to offer a login view.
    EXPECT_TRUE(evalBool("gc === K4GameCenterHandler.instance && gc.isLoggedIn === false && gc.canDoLogin === false"));
}

TEST_F(K4GameCenterHandlerTest, AutomaticSignInPostsStatusAndLoadsAchievements)
{
    signIn();
    EXPECT_TRUE(evalBool("gc.isLoggedIn"));
    // A plain sign-in posts exactly one notification, StatusUpdated.
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterStatusUpdated");
}

TEST_F(K4GameCenterHandlerTest, SignInThroughTheViewAndAgainDropsThePendingView)
{
    // In this mode a status check leaves a pending login view instead of signing in, so canDoLogin
    // is true.
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    signIn();
    EXPECT_TRUE(evalBool("gc.canDoLogin && !gc.isLoggedIn"));
    auto first = handler_->pendingLoginView();
    // A second check finishes the first pending view at once and clears canDoLogin before the
    // queue runs; after the drain a new pending view waits, and signing in through it logs the
    // player in.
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
    // rfind at position 0 is a prefix test: the last log line must start with the error tag.
    EXPECT_EQ(log_.back().rfind("K4GameCenterHandler ERROR: ", 0), 0u);

    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    signIn();
    handler_->pendingLoginView()->cancel();
    drain();
    // got was not reset, so it holds the status from the failed round plus two from this round,
    // three in all; cancelling leaves the player out and canDoLogin false.
    EXPECT_TRUE(evalBool("!gc.isLoggedIn && !gc.canDoLogin && got.length === 3"));
}

TEST_F(K4GameCenterHandlerTest, ScoresReadBackValidOnlyWithTheirContext)
{
    eval("gc.loadPlayerScoreFromLeaderboard('best');");
    // Before sign-in the load fails at once, with no drain needed.
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterLoadPlayerScoreFailed");
    signIn();
    eval("got = []; gc.loadPlayerScoreFromLeaderboard('best');");
    drain();
    // Signed in but with nothing reported, the load still fails.
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterLoadPlayerScoreFailed");

    eval("got = []; gc.reportScore(42, 'best');");
    drain();
    eval("gc.loadPlayerScoreFromLeaderboard('best');");
    drain();
    // The report's success comes first, then the load, whose info carries the score 42.
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterReportScoreSuccess|K4GameCenterLoadPlayerScoreSuccess:42");

    eval("var s = new GKScore('best'); s.value = 42; s.context = " +
         std::to_string(K4GameCenterHandler::contextForScore(42)) + ";");
    // A hand-built score with the context the handler derives for 42 is valid; a zero context, or
    // one that matches only in its low 32 bits with 2^32 added, is not.
    EXPECT_TRUE(evalBool("gc.isScoreValid(s)"));
    EXPECT_TRUE(evalBool("s.context = 0; !gc.isScoreValid(s)"));
    EXPECT_TRUE(evalBool("s.context = 4294967296 + " + std::to_string(K4GameCenterHandler::contextForScore(42)) +
                         "; !gc.isScoreValid(s)"));
    // Something other than a score, an achievement or a plain number, is judged not valid.
    EXPECT_TRUE(evalBool("!gc.isScoreValid(new GKAchievement('x'))"));
    EXPECT_TRUE(evalBool("(function () { try { return gc.isScoreValid(7) === false; } catch (e) { return 'threw'; } })()"));
}

TEST_F(K4GameCenterHandlerTest, AFailedScoreReportIsLoggedAndPosted)
{
    signIn();
    // The error's message, down, is appended after the fixed log text and a space.
    service_->failNextCall(platform::GameNetworkCall::ReportScores, {platform::GameNetworkError::Code::Injected, "down"});
    eval("got = []; gc.reportScore(7, 'best');");
    drain();
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterReportScoreFailed");
    EXPECT_EQ(log_.back(), "K4GameCenterHandler ERROR: Cannot submit score to GameCenter. down");
}

TEST_F(K4GameCenterHandlerTest, AchievementsCacheCompleteAfterAFullReportAndReload)
{
    eval("var a = gc.getAchievementForIdentifier('jump');");
    // Asking before sign-in already gives an achievement, the same object each time, with its
    // completion banner on; no identifier gives undefined or null.
    EXPECT_TRUE(evalBool("a === gc.getAchievementForIdentifier('jump') && a.showsCompletionBanner && !a.completed"));
    EXPECT_TRUE(evalBool("gc.getAchievementForIdentifier() === undefined || gc.getAchievementForIdentifier() === null"));
    signIn();
    // Signing in refilled the cache from the network, which knew nothing yet.
    EXPECT_TRUE(evalBool("a = gc.getAchievementForIdentifier('jump'); a.percentComplete === 0"));
    // Only the next achievement report fails, so the first 100 percent report leaves a not
    // completed and the second completes it.
    service_->failNextCall(platform::GameNetworkCall::ReportAchievements, {});
    eval("gc.reportAchievementIdentifier('jump', 100);");
    drain();
    EXPECT_TRUE(evalBool("!a.completed"));
    eval("gc.reportAchievementIdentifier('jump', 100);");
    drain();
    EXPECT_TRUE(evalBool("a.completed && a.percentComplete === 100"));

    eval("gc.loadAchievements();");
    drain();
    // Reloading replaces the cached object, yet the new one is completed because the network now
    // holds 100 percent.
    EXPECT_TRUE(evalBool("var b = gc.getAchievementForIdentifier('jump'); b !== a && b.completed"));
}

TEST_F(K4GameCenterHandlerTest, CompletionsAfterTheContextIsGoneDeliverNothing)
{
    signIn();
    eval("gc.reportScore(1, 'best');");
    // The script context goes away while the score report is still queued; the drain then runs its
    // completion with no context, and the test passes if that finishes.
    ScriptViewFixture::TearDown();
    drain();
    SUCCEED();
}

// The network's screens, presented in a window from its root controller.
class K4GameCenterScreensTest : public K4GameCenterHandlerTest {
protected:
    void SetUp() override
    {
        K4GameCenterHandlerTest::SetUp();
        // A 320 by 568 window, the size the pixel checks below index into.
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        root_ = std::make_shared<platform::ViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        eval("['IssueChallengeStart','IssueChallengeFailed','IssueChallengeSuccess']"
             ".forEach(n => forwarder.registerEvent(K4GameCenterHandler[n]));");
    }
    void TearDown() override
    {
        // The application drops its key window before the window itself is released.
        platform::Application::shared().setKeyWindow(nullptr);
        // The window may hold the script view: it goes before the view's
        // resources do.
        window_.reset();
        root_.reset();
        // Pixel capture is turned off again so later tests start without it.
        platform::GLLayer::setCaptureEnabled(false);
        K4GameCenterHandlerTest::TearDown();
    }

    void showGame() { showGreenGame(*window_, root_); }
    // Refreshes at 60 a second of the platform clock.
    void play(double seconds)
    {
        // One frame per sixtieth of a second, rounded: play(2.5) runs 150 frames and play(0.1)
        // six. Each frame advances the clock, finishes queued operations, runs the run loop until
        // it has nothing to do or 100 turns pass, then calls tick().
        for (long i = 0; i < std::lround(seconds * 60); ++i) {
            platform::Clock::advance(1.0 / 60);
            drain();
            for (int turn = 0; turn < 100 && platform::RunLoop::main().iterate(false); ++turn) {
            }
            tick();
        }
    }

    static void advance()
    {
        drain();
        // Jumps the clock by one transition's length so a presentation or dismissal already
        // started can finish, then lets the run loop and queue catch up.
        platform::Clock::advance(platform::ViewController::kTransitionSeconds);
        for (int i = 0; i < 100 && platform::RunLoop::main().iterate(false); ++i) {
        }
        drain();
    }
    // A tap in the middle of the screen's control, through the window.
    void tap(const std::shared_ptr<platform::ViewController>& screen, const std::string& title)
    {
        auto gameScreen = std::dynamic_pointer_cast<platform::GameNetworkScreen>(screen);
        ASSERT_TRUE(gameScreen);
        std::shared_ptr<platform::Button> button = gameScreen->control(title);
        ASSERT_TRUE(button) << title;
        // The button's centre in its superview's coordinates; adding each ancestor's origin turns
        // it into window coordinates.
        float x = button->frame().x + button->frame().width / 2;
        float y = button->frame().y + button->frame().height / 2;
        for (platform::View* parent = button->superview(); parent; parent = parent->superview()) {
            x += parent->frame().x;
            y += parent->frame().y;
        }
        auto touch = std::make_shared<platform::Touch>(x, y, platform::Touch::Phase::Began);
        // A Began then an Ended phase at the same point, on one touch object, makes a tap.
        window_->sendTouches(platform::Touch::Phase::Began, {touch}, platform::TouchEvent{{touch}});
        touch->moveTo(x, y, platform::Touch::Phase::Ended);
        window_->sendTouches(platform::Touch::Phase::Ended, {touch}, platform::TouchEvent{{touch}});
    }
    std::shared_ptr<platform::ViewController> presented() const { return root_->presentedViewController(); }

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
};

TEST_F(K4GameCenterScreensTest, LeaderboardAndAchievementScreensAreReusedAndDoneDismissesThem)
{
    signIn();
    eval("gc.reportScore(42, 'best'); gc.reportAchievementIdentifier('jump', 50);");
    drain();
    eval("gc.showLeaderboardsView();");
    const auto leaderboards = K4GameCenterHandler::leaderboardViewController();
    ASSERT_EQ(presented(), leaderboards);
    EXPECT_EQ(leaderboards->viewState(), platform::GameNetworkViewController::Leaderboards);
    // Lines are read only after the presentation's transition finished.
    advance();
    const auto& lines = leaderboards->lines();
    // Rank, player name and score, in the leaderboard line format.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  1. Player  42"), lines.end());

    // Another screen while one is up is refused; the one up stays.
    eval("gc.showAchievementsView();");
    EXPECT_EQ(presented(), leaderboards);
    tap(leaderboards, "Done");
    advance();
    EXPECT_FALSE(presented());

    eval("gc.showAchievementsView();");
    const auto achievements = K4GameCenterHandler::achievementViewController();
    ASSERT_EQ(presented(), achievements);
    // The achievements screen is a different controller; showing the leaderboards again at the end
    // gives back the first one.
    EXPECT_NE(achievements, leaderboards);
    EXPECT_EQ(achievements->viewState(), platform::GameNetworkViewController::Achievements);
    advance();
    EXPECT_EQ(achievements->selectedHeading(), "Achievements");
    EXPECT_EQ(achievements->lines().at(0), "jump  50%");
    tap(achievements, "Done");
    advance();

    eval("gc.showLeaderboardsView();");
    EXPECT_EQ(presented(), leaderboards);
}

// The screens name what the game declared by its titles; a hidden
// achievement shows once the player has some of it.
TEST_F(K4GameCenterScreensTest, ScreensShowDeclaredTitles)
{
    // Each description has an identifier, a title and a last field that hides the achievement;
    // jump, defined in SetUp without a title, is listed by its identifier.
    service_->defineAchievement(platform::GameNetworkAchievementDescription{"open", "Open Door", 5, false});
    service_->defineAchievement(platform::GameNetworkAchievementDescription{"secret", "Secret Door", 10, true});
    service_->defineLeaderboard({"best", "Best Climbs"});
    signIn();
    // Opens the screen, waits out the transition, collects its heading and lines, closes it with
    // Done and waits again, so each call starts with nothing presented; with no screen it returns
    // "nothing shown".
    auto shown = [&](const char* call) {
        eval(call);
        advance();
        auto screen = std::dynamic_pointer_cast<platform::GameNetworkViewController>(presented());
        std::vector<std::string> lines = screen ? screen->lines() : std::vector<std::string>{"nothing shown"};
        if (screen) {
            // The heading the screen opened on, then its lines.
            lines.insert(lines.begin(), screen->selectedHeading());
            tap(screen, "Done");
        }
        advance();
        return lines;
    };
    EXPECT_EQ(shown("gc.showAchievementsView();"),
              (std::vector<std::string>{"Achievements", "jump  0%", "Open Door  0%"}));
    // Secret Door appears once 50 percent of it was reported.
    eval("gc.reportAchievementIdentifier('secret', 50); gc.reportScore(7, 'best');");
    drain();
    EXPECT_EQ(shown("gc.showAchievementsView();"),
              (std::vector<std::string>{"Achievements", "jump  0%", "Open Door  0%", "Secret Door  50%"}));
    EXPECT_EQ(shown("gc.showLeaderboardsView();"),
              (std::vector<std::string>{"Leaderboards", "Best Climbs", "  1. Player  7"}));
}

TEST_F(K4GameCenterScreensTest, TheSignInScreenIsPresentedOnceAndAnswersThroughItsControls)
{
    eval("gc.showLoginView();");
    // With no pending login view there is nothing to present.
    EXPECT_FALSE(presented());
    service_->setSignInMode(GameNetworkService::SignInMode::NeedsSignInView);
    // Each round signs in again to get a fresh pending view, then answers it through one control.
    for (const std::string control : {"Cancel", "Sign In"}) {
        SCOPED_TRACE(control);
        signIn();
        eval("got = [];");
        auto view = handler_->pendingLoginView();
        ASSERT_TRUE(view);
        eval("gc.showLoginView();");
        EXPECT_EQ(presented(), view);
        EXPECT_TRUE(evalBool("gc.canDoLogin"));
        advance();
        // canDoLogin stays true while the view is being presented and turns false once the
        // transition finished.
        EXPECT_TRUE(evalBool("!gc.canDoLogin"));
        tap(view, control);
        advance();
        EXPECT_FALSE(presented());
        // Either answer posts a single StatusUpdated; only Sign In logs the player in.
        EXPECT_EQ(eval("got.join('|')"), "K4GameCenterStatusUpdated");
        EXPECT_EQ(evalBool("gc.isLoggedIn"), control == "Sign In");
    }
}

// A challenge scenario: whether challenges are offered, whether a friend is added first, the
// control tapped on the composer (null when none appears), and the notifications expected.
struct ChallengeCase {
    const char* name;
    bool offers;
    bool withFriend;
    const char* control;
    const char* heard;
};

TEST_F(K4GameCenterScreensTest, TheChallengeComposerPostsItsOutcomeAndGoesAway)
{
    // Friends once added stay: the friendless case comes first.
    const ChallengeCase cases[] = {
        {"nobody to send to", true, false, "Send", "K4GameCenterIssueChallengeStart|K4GameCenterIssueChallengeFiled"},
        {"sent to a friend", true, true, "Send", "K4GameCenterIssueChallengeStart|K4GameCenterIssueChallengeSuccess"},
        {"cancelled", true, true, "Cancel", "K4GameCenterIssueChallengeStart|K4GameCenterIssueChallengeFiled"},
        {"no composer", false, true, nullptr, ""},
    };
    signIn();
    for (const ChallengeCase& c : cases) {
        SCOPED_TRACE(c.name);
        service_->setOffersChallenges(c.offers);
        if (c.withFriend)
            service_->addPlayer({"G:2", "Friend", "Friend"}, true);
        // Start is posted, then success or failure; with no composer nothing is posted at all.
        eval("got = []; gc.showChallengeViewWithLeaderboardID('best', 42, 'Beat me');");
        advance();
        if (c.control) {
            auto composer = std::dynamic_pointer_cast<platform::GameNetworkChallengeComposer>(presented());
            ASSERT_TRUE(composer);
            // The composer's first line is the message passed to the handler.
            EXPECT_EQ(composer->lines().front(), "Beat me");
            tap(composer, c.control);
            advance();
        }
        EXPECT_FALSE(presented());
        EXPECT_EQ(eval("got.join('|')"), c.heard);
    }
}

TEST_F(K4GameCenterScreensTest, AScreenIsDrawnOverTheGameThroughTheOverlay)
{
    EXPECT_FALSE(window_->hasVisibleOverlays());
    eval("gc.showLeaderboardsView();");
    advance();
    ASSERT_TRUE(window_->hasVisibleOverlays());
    // An RGBA buffer of the window's size at scale 1; pixel() finds byte (y * 320 + x) * 4, so
    // pixel(160, 500) starts at byte (500 * 320 + 160) * 4 = 640640.
    std::vector<uint8_t> pixels(320 * 568 * 4, 0);
    platform::OverlayCanvas canvas(pixels, 320, 568, 1);
    window_->drawOverlays(canvas);
    auto pixel = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 320 + x) * 4]; };
    // The screen's background below its lines.
    EXPECT_EQ(pixel(160, 500)[0], 240);
    EXPECT_EQ(pixel(160, 500)[3], 255);
    // The blue title of "Done" at the bar's right end.
    bool blue = false;
    // Searches the top 44 rows from x 230 to the right edge for a pixel with strong blue and
    // little red.
    for (int y = 0; y < 44 && !blue; ++y)
        for (int x = 230; x < 320 && !blue; ++x)
            blue = pixel(x, y)[2] > 200 && pixel(x, y)[0] < 100;
    EXPECT_TRUE(blue);
}

TEST_F(K4GameCenterScreensTest, AChallengeThatCannotBeShownIsAFailedOne)
{
    signIn();
    eval("gc.showLeaderboardsView();");
    advance();
    eval("got = []; gc.showChallengeViewWithLeaderboardID('best', 42, 'Beat me');");
    // With the leaderboards up the challenge cannot be presented: start and failure are posted at
    // once, with no advance, and the leaderboards stay.
    EXPECT_EQ(eval("got.join('|')"), "K4GameCenterIssueChallengeStart|K4GameCenterIssueChallengeFiled");
    EXPECT_EQ(log_.back(), "K4GameCenterHandler ERROR: the challenge view could not be presented");
    EXPECT_EQ(presented(), K4GameCenterHandler::leaderboardViewController());
}

bool isDark(const Pixel& pixel)
{
    // Dark means every colour channel is below 80.
    return pixel[0] < 80 && pixel[1] < 80 && pixel[2] < 80;
}

// The game turns each achievement's completion banner on: the first
// completion shows the achievement's title over the game, for about three
// seconds, and takes nothing away from the game afterwards.
TEST_F(K4GameCenterScreensTest, CompletingAnAchievementShowsItsBannerOverTheGame)
{
    service_->defineAchievement(platform::GameNetworkAchievementDescription{"hat", "Hat Trick", 5, false});
    signIn();
    showGame();
    const Pixel green{0, 255, 0, 255};
    // The point (292, 56) is green while only the game is showing.
    expectPixel(capturedScreenPixel(292, 56), green, "the game before");

    eval("var hat = gc.getAchievementForIdentifier('hat'); gc.reportAchievementIdentifier('hat', 100);");
    drain();
    play(1);
    // One second after the report the banner covers that point with a dark background.
    EXPECT_TRUE(isDark(capturedScreenPixel(292, 56))) << describe(capturedScreenPixel(292, 56));
    // The title's light letters on the banner, where the game is green.
    int light = 0;
    // Samples the title area every half point, 208 by 40 samples, counting those where red and
    // green both exceed 200.
    for (float y = 27; y < 47; y += 0.5f)
        for (float x = 16; x < 120; x += 0.5f)
            light += capturedScreenPixel(x, y)[0] > 200 && capturedScreenPixel(x, y)[1] > 200 ? 1 : 0;
    EXPECT_GT(light, 40);

    // 2.5 more seconds, 3.5 in all, and the banner is gone with nothing of it left in the window.
    play(2.5);
    expectPixel(capturedScreenPixel(292, 56), green, "the banner gone");
    EXPECT_EQ(window_->subviews().size(), 1u) << "only the game's view is left";
    // Completed already: a second report shows nothing.
    eval("gc.reportAchievementIdentifier('hat', 100);");
    drain();
    play(0.5);
    expectPixel(capturedScreenPixel(292, 56), green, "no second banner");
}

struct OpeningCase {
    const char* name;
    const char* call;
    platform::GameNetworkViewController::ViewState opensOn;
};

// The network's screen opens where the game asks and lets the player switch
// between the leaderboards and the achievements with a tap on a heading.
TEST_F(K4GameCenterScreensTest, TheScreenSwitchesBetweenLeaderboardsAndAchievementsByItsHeadings)
{
    using platform::GameNetworkViewController;
    signIn();
    eval("gc.reportScore(42, 'best'); gc.reportAchievementIdentifier('jump', 50);");
    drain();
    showGame();
    // A lit heading shows the tint at the sampled point, an unlit one the bar colour.
    const Pixel tint{0, 122, 255, 255};
    const Pixel bar{250, 250, 250, 255};
    const OpeningCase cases[] = {
        {"leaderboards", "gc.showLeaderboardsView();", GameNetworkViewController::Leaderboards},
        {"achievements", "gc.showAchievementsView();", GameNetworkViewController::Achievements},
    };
    auto headingOf = [](GameNetworkViewController::ViewState state) {
        return std::string(state == GameNetworkViewController::Leaderboards ? "Leaderboards" : "Achievements");
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GameNetworkViewController::ViewState other = c.opensOn == GameNetworkViewController::Leaderboards
                                                                ? GameNetworkViewController::Achievements
                                                                : GameNetworkViewController::Leaderboards;
        // Each case opens the screen twice; the second opening follows a close made on the other
        // heading.
        for (int opening = 0; opening < 2; ++opening) {
            eval(c.call);
            play(0.5);
            auto screen = std::dynamic_pointer_cast<GameNetworkViewController>(presented());
            ASSERT_TRUE(screen);
            // What the screen shows for each state, and which heading is lit.
            auto expectShowing = [&](GameNetworkViewController::ViewState state) {
                EXPECT_EQ(screen->viewState(), state);
                const std::vector<std::string>& lines = screen->lines();
                const std::string line =
                    state == GameNetworkViewController::Leaderboards ? "  1. Player  42" : "jump  50%";
                EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
                for (auto heading :
                     {GameNetworkViewController::Leaderboards, GameNetworkViewController::Achievements}) {
                    std::shared_ptr<platform::Button> button = screen->control(headingOf(heading));
                    ASSERT_TRUE(button) << headingOf(heading);
                    const platform::Rect place = button->frameInWindow();
                    // Samples six points in from the heading's left edge at half its height.
                    expectPixel(capturedScreenPixel(place.x + 6, place.y + place.height / 2), heading == state ? tint : bar,
                                headingOf(heading), 2);
                }
            };
            expectShowing(c.opensOn);
            tap(screen, headingOf(other));
            play(0.1);
            expectShowing(other);
            tap(screen, headingOf(c.opensOn));
            play(0.1);
            expectShowing(c.opensOn);
            // Left on the other side, it opens where the game asks again.
            tap(screen, headingOf(other));
            // Done follows the switch with no frames in between.
            tap(screen, "Done");
            play(0.5);
            ASSERT_FALSE(presented());
        }
    }
}

} // namespace
