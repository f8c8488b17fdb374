// The whole game played headless: the root view controller in a key window
// on the fixed-step clock, Math.random seeded from Quazel.js, and a bot whose
// fingers go through the touch tracker (the road of the window's fingers and
// of --input). It taps whenever a jump is possible, then lets the police
// catch the hero. The touches it made are played again from a file through
// the executable's --input.
#include "game/K4AppViewController.h"

#include "host/QZJavaScriptView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/Window.h"
#include "support/Pixel.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 27;
constexpr int kJumps = 12;
// The world's time scale falls below 0.1 about 0.86 s after the catch.
constexpr int kGameOverFrames = 70;

const char* kAchievements[] = {".jumps_x2", ".jumps_x3", ".jumps_x5", ".jumps_x10", ".jumps_x20"};

// mulberry32, as the game runs use.
std::string seededRandom(uint32_t seed)
{
    return "(function (global) { var state = " + std::to_string(seed) + " >>> 0;"
           "global.Math.random = function () { state = (state + 0x6D2B79F5) >>> 0; var t = state;"
           "t = Math.imul(t ^ (t >>> 15), t | 1); t ^= t + Math.imul(t ^ (t >>> 7), t | 61);"
           "return ((t ^ (t >>> 14)) >>> 0) / 4294967296; }; }(this));";
}

class GameEndToEndTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        fs::copy(fs::path(TIKU_BINARY_DIR) / "App/resources", fs::path(resourceDir_) / "App/resources",
                 fs::copy_options::recursive);
        writeResource("Quazel.js", seededRandom(kSeed));
        platform::GameNetworkService::resetShared();
        auto& network = platform::GameNetworkService::shared();
        network.setSignInMode(platform::GameNetworkService::SignInMode::Automatic);
        for (const char* achievement : kAchievements)
            network.defineAchievement(identifier() + achievement);
        platform::GLLayer::setCaptureEnabled(true);
    }

    void TearDown() override
    {
        quit();
        platform::GLLayer::setCaptureEnabled(false);
        platform::GameNetworkService::resetShared();
        ScriptViewFixture::TearDown();
    }

    static std::string identifier() { return platform::Bundle::main().bundleIdentifier(); }

    void launch()
    {
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        controller_ = std::make_shared<K4AppViewController>();
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        view_ = std::static_pointer_cast<QZJavaScriptView>(controller_->view());
        refresh_ = 0;
    }

    void quit()
    {
        view_.reset();
        if (window_)
            window_->setRootViewController(nullptr);
        controller_.reset();
        window_.reset();
    }

    // One display refresh 1/60 s after the last, with the run loop turned
    // so that loads complete.
    void frame()
    {
        platform::RunLoop::main().runUntil([] { return false; }, 0.002);
        platform::Clock::advance(1.0 / 60);
        ++refresh_;
        tick();
    }

    // Frames until the condition holds: the number of frames, or -1.
    int runUntil(const std::function<bool()>& condition, int limit)
    {
        for (int count = 0; count < limit; ++count) {
            if (condition())
                return count;
            frame();
        }
        return condition() ? limit : -1;
    }

    // A touch down and up at a point, a refresh apart.
    void tap(float x, float y)
    {
        auto touch = std::make_shared<platform::Touch>(x, y, platform::Touch::Phase::Began);
        platform::TouchEvent event;
        event.allTouches = {touch};
        view_->touchesBegan({touch}, event);
        frame();
        touch->moveTo(x, y, platform::Touch::Phase::Ended);
        view_->touchesEnded({touch}, event);
        frame();
    }

    std::string scenePath() { return eval("K4.SceneManager.sharedInstance ? K4.SceneManager().scenePath : ''"); }

    bool sceneReady(const std::string& path)
    {
        return scenePath() == path && evalBool("K4.SceneManager().runningScene.loaded");
    }

    // The centre of a layout element of the running scene, in points.
    std::array<float, 2> elementCentre(const std::string& name)
    {
        const std::string bounds = "K4.SceneManager().runningScene.layout.elements['" + name + "'].element.getBounds()";
        return {static_cast<float>(evalNumber("(" + bounds + ".x + " + bounds + ".width / 2) / devicePixelRatio")),
                static_cast<float>(evalNumber("(" + bounds + ".y + " + bounds + ".height / 2) / devicePixelRatio"))};
    }

    Pixel pixel(int x, int y) { return capturedPixel(platform::GLLayer::lastCapturedFrame(), x, y); }

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<K4AppViewController> controller_;
    int refresh_ = 0;
};

TEST_F(GameEndToEndTest, ABotPlaysFromTheLogoToGameOverAndTheBestScoreStays)
{
    launch();
    ASSERT_TRUE(view_);

    // The maker's logo on white.
    ASSERT_GE(runUntil([&] { return scenePath() == "/LogoAnimation"; }, 300), 0) << logText();
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_GT(platform::GLLayer::lastCapturedFrame().width, 0);
    for (auto [x, y] : {std::pair{2, 2}, {637, 2}, {2, 1133}, {637, 1133}})
        EXPECT_EQ(pixel(x, y), (Pixel{255, 255, 255, 255})) << x << "," << y;

    // Intro, then the menu.
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    const std::string log = logText();
    EXPECT_LT(log.find("Scene path: /LogoAnimation"), log.find("Scene path: /IntroAnimation"));
    EXPECT_LT(log.find("Scene path: /IntroAnimation"), log.find("Scene path: /MainMenu"));
    EXPECT_EQ(eval("K4.SceneManager().runningScene.layout.elements.BestScoreLabel.element.text"), "000");

    // Play, then the first tap starts the climb.
    for (int i = 0; i < 10; ++i)
        frame();
    const auto play = elementCentre("PlayButton");
    tap(play[0], play[1]);
    ASSERT_GE(runUntil([&] { return sceneReady("/Game"); }, 600), 0)
        << play[0] << "," << play[1] << " " << eval("K4.SceneManager().inputManager.handlers.length") << " "
        << eval("window.innerWidth + 'x' + window.innerHeight + ' ' + devicePixelRatio") << logText();
    ASSERT_GE(runUntil([&] { return evalBool("K4.SceneManager().runningScene.m_counterLabel.textRect.width > 0"); },
                       600), 0);
    tap(160, 300);
    EXPECT_FALSE(evalBool("K4.SceneManager().runningScene.m_leftLadders[0].endless"));

    // Jumps whenever the window is open (and the ghost of the tutorial has
    // landed); the counter follows.
    const std::string game = "K4.SceneManager().runningScene";
    const std::string canJump = game + ".m_playerCanTriggerJump && !" + game + ".m_playerShouldJump && (!" + game +
                                ".m_tutorialInProgress || " + game + ".m_ghostState === 4)";
    const int frames = runUntil([&] {
        if (evalBool(canJump))
            tap(160, 300);
        return evalNumber(game + ".m_successfulJumps") >= kJumps;
    }, 60 * 120);
    ASSERT_GE(frames, 0) << "jumps made: " << eval(game + ".m_successfulJumps") << "\n" << logText();
    EXPECT_EQ(eval(game + ".m_counterLabel.text"), std::to_string(kJumps));

    // No more taps: caught, and game over a bounded time later.
    ASSERT_GE(runUntil([&] { return evalNumber(game + ".m_playerState") == 5; }, 600), 0);
    const int caughtFrames = runUntil([&] { return scenePath() == "/GameOver"; }, 600);
    EXPECT_GT(caughtFrames, 0);
    EXPECT_LE(caughtFrames, kGameOverFrames);
    ASSERT_GE(runUntil([&] { return sceneReady("/GameOver"); }, 600), 0) << logText();
    for (int i = 0; i < 30; ++i)
        frame();
    const std::string scene = "K4.SceneManager().runningScene.layout.elements";
    EXPECT_EQ(eval(scene + ".ScoreLabel.element.text"), "012");
    EXPECT_EQ(eval(scene + ".BestScoreLabel.element.text"), "012");
    EXPECT_EQ(eval("String(g_tikuHighScore) + ' ' + g_tikuCurrentScore"), "12 12");
    EXPECT_EQ(eval("localStorage.getItem(Tiku.bundleIdentifier + '.highScore')"), "12");
    EXPECT_EQ(eval("localStorage.getItem(Tiku.bundleIdentifier + '.gamesPlayed')"), "1");

    // The game-over screen: its background fills the screen (no white of
    // the logo), the counter's handcuffs are not left over.
    const auto centre = pixel(320, 568);
    EXPECT_NE(centre, (Pixel{255, 255, 255, 255}));
    EXPECT_NE(pixel(20, 300), (Pixel{0, 0, 0, 255}));

    // The game network got the best score and each achievement reached.
    auto& network = platform::GameNetworkService::shared();
    std::vector<std::string> completed;
    network.loadAchievements([&](std::vector<platform::GameNetworkAchievement> achievements, const auto&) {
        for (const auto& achievement : achievements) {
            if (achievement.percentComplete >= 100)
                completed.push_back(achievement.identifier.substr(identifier().size()));
        }
    });
    platform::RunLoop::main().runUntil([&] { return !completed.empty(); }, 2);
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed, (std::vector<std::string>{".jumps_x10", ".jumps_x2", ".jumps_x3", ".jumps_x5"}));
    EXPECT_EQ(loggedCount("K4GameCenterHandler ERROR (reportAchievementWithCompletionHandler)"), 0u) << logText();
    int64_t best = -1;
    platform::GameNetworkService::ScoreRequest request;
    request.leaderboardID = identifier() + ".highScores";
    network.loadScores(request, [&](std::vector<platform::GameNetworkScore> scores, const auto&) {
        best = scores.empty() ? 0 : scores.front().value;
    });
    platform::RunLoop::main().runUntil([&] { return best >= 0; }, 2);
    EXPECT_EQ(best, 12);

    // A relaunch shows the stored best score.
    quit();
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(eval("K4.SceneManager().runningScene.layout.elements.BestScoreLabel.element.text"), "012");
}

// The game stops drawing while an interstitial shows (it paused for it): the
// advertisement, and a second later its close button, reach the screen all
// the same. Closing it with its ad action open lets the game run again.
TEST_F(GameEndToEndTest, AnInterstitialShowsOverTheStoppedGameAndClosingItResumesTheGame)
{
    platform::AdNetwork::shared().setAutomatic(true);
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    auto loadedInterstitial = [] {
        for (const auto& ad : platform::AdNetwork::shared().interstitials()) {
            if (ad->isLoaded() && !ad->isPresented())
                return ad;
        }
        return std::shared_ptr<platform::InterstitialAd>();
    };
    ASSERT_GE(runUntil([&] { return loadedInterstitial() != nullptr; }, 600), 0);
    const auto ad = loadedInterstitial();
    eval("var hides = 0; K4.SceneManager().eventCenter.on(K4IADHandler.InterstitialDidHide, function () { hides++; });");
    for (int i = 0; i < 10; ++i)
        frame();

    // Settings shows the interstitial, and the game stops its frame loop.
    const auto settings = elementCentre("SettingsButton");
    tap(settings[0], settings[1]);
    ASSERT_TRUE(ad->isPresented()) << scenePath();
    ASSERT_GE(runUntil([&] { return !evalBool("K4.SceneManager().animating"); }, 60), 0);
    for (int i = 0; i < 120; ++i)
        frame();
    const Pixel orange{242, 140, 26, 255};
    expectPixel(pixel(320, 900), orange, "the advertisement", 2);
    // The close button: white inside, its dark grey ring, the advertisement
    // around it (points times 2).
    expectPixel(pixel(28, 40), {255, 255, 255, 255}, "inside the close button", 2);
    expectPixel(pixel(40, 18), {85, 85, 85, 255}, "the close button's ring", 8);
    expectPixel(pixel(80, 80), orange, "beside the close button", 2);

    // A finger on the advertisement opens its action; one on the close
    // button closes it all.
    auto fingerTap = [&](int64_t finger, float x, float y) {
        platform::TouchTracker::shared().down({7, finger}, x, y);
        frame();
        platform::TouchTracker::shared().up({7, finger}, x, y);
        frame();
    };
    fingerTap(1, 160, 300);
    ASSERT_TRUE(ad->isActionInProgress());
    fingerTap(2, 10, 10);
    ASSERT_GE(runUntil([&] { return evalBool("K4.SceneManager().animating"); }, 60), 0) << logText();
    EXPECT_FALSE(ad->isActionInProgress());
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(evalNumber("hides"), 1);
    EXPECT_NE(pixel(320, 900), orange);
    const std::vector<uint8_t> shown = platform::GLLayer::lastCapturedFrame().pixels;
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_NE(platform::GLLayer::lastCapturedFrame().pixels, shown) << "the game draws again";
    EXPECT_EQ(scenePath(), "/MainMenu/Settings");
}

} // namespace
