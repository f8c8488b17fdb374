// The whole game played headless: the root view controller in a key window
// on the fixed-step clock, Math.random seeded from Quazel.js, and a bot whose
// fingers go through the touch tracker (the road of the window's fingers and
// of --input). It taps whenever a jump is possible, then lets the police
// catch the hero. The touches it made are played again from a file through
// the executable's --input.
#include "game/K4AppViewController.h"

#include "host/QZJavaScriptView.h"
#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkViewController.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "support/Pixel.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 27;
constexpr int kJumps = 12;
// The world's time scale falls below 0.1 about 0.86 s after the catch.
constexpr int kGameOverFrames = 70;

// mulberry32, as the game runs use.
std::string seededRandom(uint32_t seed)
{
    return "(function (global) { var state = " + std::to_string(seed) + " >>> 0;"
           "global.Math.random = function () { state = (state + 0x6D2B79F5) >>> 0; var t = state;"
           "t = Math.imul(t ^ (t >>> 15), t | 1); t ^= t + Math.imul(t ^ (t >>> 7), t | 61);"
           "return ((t ^ (t >>> 14)) >>> 0) / 4294967296; }; }(this));";
}

bool overlaps(const platform::Rect& a, const platform::Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string describeRect(const platform::Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
    return out.str();
}

// True when every sampled pixel is black: what a scene still loading shows.
bool isBlank(const platform::CapturedFrame& frame)
{
    for (int y = frame.height / 16; y < frame.height; y += frame.height / 8) {
        for (int x = frame.width / 16; x < frame.width; x += frame.width / 8) {
            const Pixel p = capturedPixel(frame, x, y);
            if (p[0] || p[1] || p[2])
                return false;
        }
    }
    return true;
}

// The pixels of two frames of one size that differ by more than a
// rounding step in any channel.
int differingPixels(const platform::CapturedFrame& a, const platform::CapturedFrame& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Pixel p = capturedPixel(a, x, y);
            const Pixel q = capturedPixel(b, x, y);
            count += !near(p, q, 8);
        }
    }
    return count;
}

// Watches what the renderer draws: `window.lastDrawn` names the scene of
// its last draw, with " loading" while that scene was still loading.
constexpr const char* kWatchDraws =
    "(function () {"
    "  var renderer = K4.SceneManager.sharedInstance && K4.SceneManager().renderer;"
    "  if (!renderer || renderer.drawsNamed) return;"
    "  var render = renderer.render;"
    "  renderer.render = function (scene) {"
    "    window.lastDrawn = scene.name + (scene.loaded ? '' : ' loading');"
    "    return render.apply(this, arguments);"
    "  };"
    "  renderer.drawsNamed = true;"
    "})()";

class GameEndToEndTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        fs::copy(fs::path(TIKU_BINARY_DIR) / "App/resources", fs::path(resourceDir_) / "App/resources",
                 fs::copy_options::recursive);
        writeResource("Quazel.js", seededRandom(kSeed));
        // The game's achievements and leaderboard, as they ship with it.
        fs::copy_file(fs::path(TIKU_BINARY_DIR) / "GameNetwork.json", fs::path(resourceDir_) / "GameNetwork.json");
        platform::GameNetworkService::resetShared();
        auto& network = platform::GameNetworkService::shared();
        network.setSignInMode(platform::GameNetworkService::SignInMode::Automatic);
        platform::GLLayer::setCaptureEnabled(true);
    }

    void TearDown() override
    {
        quit();
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
        // The next test's settings start from its own folder.
        platform::UserDefaults::resetStandard();
        platform::AdNetwork::shared().setAutomatic(true);
        platform::GLLayer::setCaptureEnabled(false);
        platform::GameNetworkService::resetShared();
        ScriptViewFixture::TearDown();
    }

    static std::string identifier() { return platform::Bundle::main().bundleIdentifier(); }

    // The game on a main screen of that many points at that scale.
    void launch(float width = 320, float height = 568, float scale = 2)
    {
        platform::Screen::main().configure(width, height, scale);
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, width, height});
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

    // From now on each frame() is a refresh of the fixed-step clock, as
    // `--fixed-step` runs the game: the run loop refreshes once it has run
    // what was ready, and the refresh advances the clock 1/60 s.
    void playOnTheFixedStepClock()
    {
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::FixedStep);
        fixedStep_ = true;
    }

    // One display refresh 1/60 s after the last, with the run loop turned
    // so that loads complete.
    void frame()
    {
        if (fixedStep_) {
            auto& refresh = platform::DisplayRefresh::shared();
            const uint64_t next = refresh.refreshCount() + 1;
            platform::RunLoop::main().runUntil([&] { return refresh.refreshCount() >= next; }, 10);
        } else {
            platform::RunLoop::main().runUntil([] { return false; }, 0.002);
            platform::Clock::advance(1.0 / 60);
            tick();
        }
        ++refresh_;
        if (afterFrame_)
            afterFrame_();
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

    // A finger down and up at a point, a refresh apart, through the touch
    // tracker: the road of the window's fingers and of --input.
    void fingerTap(float x, float y)
    {
        const platform::TouchTracker::Key finger{7, ++fingers_};
        platform::TouchTracker::shared().down(finger, x, y);
        frame();
        platform::TouchTracker::shared().up(finger, x, y);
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

    // A finger down and up at a point, a refresh apart, through the window:
    // what lies over the game (the banner) takes the touches on it.
    void tapThroughWindow(float x, float y)
    {
        auto touch = std::make_shared<platform::Touch>(x, y, platform::Touch::Phase::Began);
        window_->sendTouches(platform::Touch::Phase::Began, {touch}, platform::TouchEvent{{touch}});
        frame();
        touch->moveTo(x, y, platform::Touch::Phase::Ended);
        window_->sendTouches(platform::Touch::Phase::Ended, {touch}, platform::TouchEvent{{touch}});
        frame();
    }

    // The element's rectangle on screen, in points.
    platform::Rect elementRect(const std::string& name)
    {
        const std::string bounds =
            "K4.SceneManager().runningScene.layout.elements['" + name + "'].element.getBounds()";
        auto number = [&](const std::string& field) {
            return static_cast<float>(evalNumber(bounds + "." + field + " / devicePixelRatio"));
        };
        return {number("x"), number("y"), number("width"), number("height")};
    }

    // The banner the game shows, or null when none is on screen.
    std::shared_ptr<platform::AdBannerView> bannerOnScreen()
    {
        for (const auto& banner : platform::AdNetwork::shared().banners()) {
            if (banner->superview() && !banner->isHidden() && banner->isBannerLoaded())
                return banner;
        }
        return nullptr;
    }

    // From the start to the menu with a banner loaded in time to be shown
    // there and no interstitial (one would cover the settings scene).
    void launchToTheMenuWithTheBanner(float width, float height, float scale)
    {
        platform::AdNetwork::shared().setAutomatic(false);
        launch(width, height, scale);
        ASSERT_GE(runUntil([&] { return scenePath() == "/LogoAnimation"; }, 300), 0) << logText();
        platform::AdNetwork::shared().loadBanners();
        ASSERT_GE(runUntil([&] { return scenePath() == "/IntroAnimation"; }, 600), 0) << logText();
        tap(width / 2, height / 2);
        ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 600), 0) << logText();
        frame();
        ASSERT_TRUE(bannerOnScreen());
    }

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<K4AppViewController> controller_;
    int refresh_ = 0;
    int64_t fingers_ = 0;
    bool fixedStep_ = false;
    std::function<void()> afterFrame_;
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
    EXPECT_EQ(logText().find("K4GameCenterHandler ERROR (reportAchievementWithCompletionHandler)"), std::string::npos)
        << logText();
    int64_t best = -1;
    platform::GameNetworkService::ScoreRequest request;
    request.leaderboardID = identifier() + ".highScores";
    network.loadScores(request, [&](std::vector<platform::GameNetworkScore> scores, const auto&) {
        best = scores.empty() ? 0 : scores.front().value;
    });
    platform::RunLoop::main().runUntil([&] { return best >= 0; }, 2);
    EXPECT_EQ(best, 12);

    // The network's own screens show them by their titles.
    K4GameCenterHandler::instance()->showAchievementsView();
    for (int i = 0; i < 30; ++i)
        frame();
    const auto achievementsScreen = K4GameCenterHandler::achievementViewController();
    ASSERT_EQ(controller_->presentedViewController(), achievementsScreen);
    const std::vector<std::string>& shown = achievementsScreen->lines();
    for (const char* line : {"Off the Ground  100%", "Hat Trick  100%", "High Five  100%", "Ten Up  100%",
                             "Twenty Rungs Ahead  0%"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Untouchable  0%"), shown.end());
    EXPECT_TRUE(achievementsScreen->press("Done"));
    for (int i = 0; i < 30; ++i)
        frame();
    K4GameCenterHandler::instance()->showLeaderboardsView();
    for (int i = 0; i < 30; ++i)
        frame();
    const auto leaderboardScreen = K4GameCenterHandler::leaderboardViewController();
    ASSERT_EQ(controller_->presentedViewController(), leaderboardScreen);
    EXPECT_EQ(leaderboardScreen->selectedHeading(), "Leaderboards");
    EXPECT_EQ(leaderboardScreen->lines().at(0), "Highest Climbs");
    EXPECT_TRUE(leaderboardScreen->press("Done"));
    for (int i = 0; i < 30; ++i)
        frame();

    // A relaunch shows the stored best score.
    quit();
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(eval("K4.SceneManager().runningScene.layout.elements.BestScoreLabel.element.text"), "012");
}

// Every scene change of a seeded game played on the fixed-step clock, with
// the screen of each refresh captured: from the maker's logo through the
// intro, the menu and its settings, two games and their game overs, back to
// the menu. No refresh shows a blank screen: while the next scene loads the
// screen keeps the last frame drawn. And the next scene is on the screen by
// the second refresh after the one that changed the scene: its loads (a
// layout, its atlas and image, a skeleton, its atlas and image, each asked
// for by the one before) are done between two refreshes, as at the real
// clock.
TEST_F(GameEndToEndTest, EverySceneChangeShowsTheNextSceneWithoutABlankRefresh)
{
    struct Change {
        std::string path;
        int refresh;
        // The first refresh that showed the new scene drawn, or -1.
        int shown = -1;
        int blank = 0;
    };
    std::vector<Change> changes;
    std::vector<std::string> blank;
    int captured = 0;
    // A refresh shows what the animation frame of the refresh before drew
    // (or an earlier one, when that one drew nothing).
    std::string drawnBefore;
    afterFrame_ = [&] {
        eval(kWatchDraws);
        const std::string path = scenePath();
        if (!path.empty() && (changes.empty() || changes.back().path != path))
            changes.push_back({path, refresh_});
        const auto& screen = platform::GLLayer::lastCapturedFrame();
        captured += screen.width > 0;
        if (screen.width > 0 && isBlank(screen)) {
            blank.push_back(std::to_string(refresh_) + " " + path);
            if (!changes.empty())
                ++changes.back().blank;
        }
        if (!changes.empty() && changes.back().shown < 0 &&
            drawnBefore == path.substr(path.rfind('/') + 1))
            changes.back().shown = refresh_;
        drawnBefore = eval("window.lastDrawn || ''");
    };
    auto settleIn = [&](const std::string& path, int limit) {
        const int frames = runUntil([&] { return sceneReady(path); }, limit);
        for (int i = 0; i < 3; ++i)
            frame();
        return frames;
    };
    auto tapElement = [&](const std::string& name) {
        const auto centre = elementCentre(name);
        fingerTap(centre[0], centre[1]);
    };
    // No interstitial: it would stop the frame loop over the settings.
    platform::AdNetwork::shared().setAutomatic(false);
    playOnTheFixedStepClock();
    launch();
    ASSERT_GE(settleIn("/MainMenu", 2400), 0) << logText();
    tapElement("SettingsButton");
    ASSERT_GE(settleIn("/MainMenu/Settings", 600), 0) << logText();
    tapElement("BackButton");
    ASSERT_GE(settleIn("/MainMenu", 600), 0) << logText();
    // A player past the tutorial: the first tap caps the ladder, and
    // without more the police catch the hero.
    eval("localStorage.setItem(Tiku.bundleIdentifier + '.gamesPlayed', '10'); g_tikuHighScore = 10;");
    tapElement("PlayButton");
    ASSERT_GE(settleIn("/Game", 600), 0) << logText();
    fingerTap(160, 300);
    ASSERT_GE(settleIn("/GameOver", 1200), 0) << logText();
    tapElement("RetryButton");
    ASSERT_GE(settleIn("/Game", 600), 0) << logText();
    fingerTap(160, 300);
    ASSERT_GE(settleIn("/GameOver", 1200), 0) << logText();
    tapElement("HomeButton");
    ASSERT_GE(settleIn("/MainMenu", 600), 0) << logText();
    afterFrame_ = nullptr;

    std::string table;
    std::vector<std::string> paths;
    for (const Change& change : changes) {
        paths.push_back(change.path);
        table += change.path + ": changed at refresh " + std::to_string(change.refresh) + ", shown at " +
                 std::to_string(change.shown) + ", " + std::to_string(change.blank) + " blank\n";
    }
    ASSERT_EQ(paths, (std::vector<std::string>{"/LogoAnimation", "/IntroAnimation", "/MainMenu", "/MainMenu/Settings",
                                               "/MainMenu", "/Game", "/GameOver", "/Game", "/GameOver", "/MainMenu"}))
        << table;
    EXPECT_GT(captured, 0);
    std::string blankList;
    for (const auto& entry : blank)
        blankList += entry + "\n";
    EXPECT_TRUE(blank.empty()) << blank.size() << " blank refreshes:\n" << blankList << table;
    // The start has no scene before it to change from.
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i].shown, 0) << changes[i].path << " never shown\n" << table;
        EXPECT_LE(changes[i].shown - changes[i].refresh, 2) << changes[i].path << " shown late\n" << table;
    }
}

// The maker's logo and the title intro each start on the first pose of
// their animation: the first frame drawn of each scene is close to the one
// after it (the animation has moved on by one refresh), where it used to
// show a pose of its own (the logo's set-up pose, the intro's safe frame)
// that the next frame replaced at once.
TEST_F(GameEndToEndTest, TheLogoAndTheIntroStartOnTheirFirstPose)
{
    // What each refresh presented, with the scene drawn at the refresh
    // before (a refresh presents the previous refresh's drawing).
    struct Shown {
        std::string scene;
        platform::CapturedFrame frame;
    };
    std::vector<Shown> shown;
    std::string drawnBefore;
    afterFrame_ = [&] {
        eval(kWatchDraws);
        const auto& frame = platform::GLLayer::lastCapturedFrame();
        if (frame.width > 0 && !drawnBefore.empty())
            shown.push_back({drawnBefore, frame});
        drawnBefore = eval("window.lastDrawn || ''");
    };
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/IntroAnimation"); }, 2400), 0) << logText();
    for (int i = 0; i < 10; ++i)
        frame();
    afterFrame_ = nullptr;

    for (const std::string scene : {"LogoAnimation", "IntroAnimation"}) {
        const auto first = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.scene == scene; });
        ASSERT_NE(first, shown.end()) << scene << " never drawn loaded";
        ASSERT_NE(first + 1, shown.end());
        ASSERT_EQ(first[1].scene, scene);
        const platform::CapturedFrame& a = first[0].frame;
        const platform::CapturedFrame& b = first[1].frame;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        // One refresh of either animation moves a few edges; a pose of its
        // own moves most of what the scene shows.
        EXPECT_LT(differingPixels(a, b), a.width * a.height / 200)
            << scene << ": its first frame is not the animation's first pose";
    }
}

struct ScreenCase {
    float width;
    float height;
    float scale;
};

// The rectangles, in points, of the running scene's skeleton element named
// by the argument in every pose it may show: each skin it may take, in each
// animation it may play, at 61 even steps from the start of the animation to
// its end (every key of the game's animations falls on one). One line a pose:
// "<skin> <animation> <time> <x> <y> <width> <height>". The poses are set by
// hand with the library's own animating switched off, since that follows the
// wall clock; the element is left showing what it showed before.
constexpr const char* kSkeletonPoses =
    "(function (name) {"
    "  var node = K4.SceneManager().runningScene.layout.elements[name].element;"
    "  var spine = node.spine;"
    "  var current = spine.state.getCurrent(0);"
    "  var before = { skin: spine.skeleton.skin.name, animation: current.animation.name, time: current.time,"
    "                 autoUpdate: spine.autoUpdate };"
    "  var skins = node.m_availableSkins && node.m_availableSkins.length ? node.m_availableSkins : [before.skin];"
    "  var animations = node.m_availableAnimations || [before.animation];"
    "  function show(skin, animation, time) {"
    "    spine.skeleton.setSkin(null);"
    "    spine.skeleton.setSkinByName(skin);"
    "    spine.skeleton.setToSetupPose();"
    "    var entry = spine.state.setAnimationByName(0, animation, true);"
    "    entry.time = entry.lastTime = time;"
    "    spine.update(0);"
    "    node.updateTransform();"
    "  }"
    "  var lines = [];"
    "  spine.autoUpdate = false;"
    "  skins.forEach(function (skin) {"
    "    animations.forEach(function (animation) {"
    "      var duration = spine.spineData.findAnimation(animation).duration;"
    "      for (var step = 0; step <= 60; ++step) {"
    "        var time = duration * step / 60;"
    "        show(skin, animation, time);"
    "        var b = node.getBounds();"
    "        lines.push([skin, animation, time, b.x / devicePixelRatio, b.y / devicePixelRatio,"
    "                    b.width / devicePixelRatio, b.height / devicePixelRatio].join(' '));"
    "      }"
    "    });"
    "  });"
    "  show(before.skin, before.animation, before.time);"
    "  spine.autoUpdate = before.autoUpdate;"
    "  return lines.join('\\n');"
    "})";

class GameScreenTest : public GameEndToEndTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    struct Pose {
        std::string skin;
        std::string animation;
        double time = 0;
        platform::Rect rect;
    };

    // The poses that kSkeletonPoses lists for the element.
    std::vector<Pose> posesOf(const std::string& element)
    {
        std::istringstream lines(eval(std::string("(") + kSkeletonPoses + ")('" + element + "')"));
        std::vector<Pose> poses;
        Pose pose;
        while (lines >> pose.skin >> pose.animation >> pose.time >> pose.rect.x >> pose.rect.y >> pose.rect.width >>
               pose.rect.height)
            poses.push_back(pose);
        return poses;
    }

    // No two of the parts overlap.
    void expectApart(const std::vector<std::string>& parts)
    {
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(overlaps(elementRect(parts[i]), elementRect(parts[j])))
                    << scenePath() << " " << parts[i] << " " << describeRect(elementRect(parts[i])) << " and "
                    << parts[j] << " " << describeRect(elementRect(parts[j]));
            }
        }
    }

    // The skeleton element overlaps none of the parts in any pose it may
    // show, and its poses do move it (or the check would see one pose).
    void expectApartInEveryPose(const std::string& skeleton, const std::vector<std::string>& parts)
    {
        const std::vector<Pose> poses = posesOf(skeleton);
        ASSERT_GE(poses.size(), 61u) << skeleton;
        const auto [lowest, highest] = std::minmax_element(
            poses.begin(), poses.end(), [](const Pose& a, const Pose& b) { return a.rect.y < b.rect.y; });
        EXPECT_LT(lowest->rect.y, highest->rect.y) << skeleton << " shows one pose only";
        for (const auto& part : parts) {
            const platform::Rect rect = elementRect(part);
            std::vector<const Pose*> overlapping;
            for (const auto& pose : poses) {
                if (overlaps(pose.rect, rect))
                    overlapping.push_back(&pose);
            }
            if (overlapping.empty())
                continue;
            const Pose& first = *overlapping.front();
            ADD_FAILURE() << scenePath() << " " << skeleton << " overlaps " << part << " " << describeRect(rect)
                          << " in " << overlapping.size() << " of " << poses.size() << " poses, first in "
                          << first.animation << " at " << std::setprecision(3) << first.time << " s as "
                          << first.skin << ": " << describeRect(first.rect);
        }
    }

    // No control lies under the banner (or out of the screen); a tap at its
    // centre, through the window, does what the control does and starts no
    // banner action.
    void expectControlsClear(const std::vector<std::string>& controls)
    {
        const auto banner = bannerOnScreen();
        ASSERT_TRUE(banner) << scenePath();
        const platform::Rect band = banner->frame();
        for (const auto& name : controls) {
            const platform::Rect control = elementRect(name);
            EXPECT_FALSE(overlaps(control, band)) << scenePath() << " " << name << " " << describeRect(control)
                                                  << " under the banner " << describeRect(band);
            EXPECT_TRUE(control.x >= 0 && control.y >= 0 && control.x + control.width <= GetParam().width &&
                        control.y + control.height <= GetParam().height)
                << scenePath() << " " << name << " " << describeRect(control);
        }
    }

    void tapControl(const std::string& name)
    {
        const platform::Rect control = elementRect(name);
        tapThroughWindow(control.x + control.width / 2, control.y + control.height / 2);
        for (const auto& banner : platform::AdNetwork::shared().banners())
            EXPECT_FALSE(banner->isBannerViewActionInProgress()) << name;
    }

    // The leaderboards come over the game; closed again once they are up
    // (an animated presentation takes a moment).
    void expectLeaderboardsShown(const std::string& from)
    {
        EXPECT_TRUE(controller_->presentedViewController()) << from;
        EXPECT_GE(runUntil([&] {
            return !controller_->presentedViewController() || controller_->dismissViewController(false);
        }, 120), 0) << from;
        EXPECT_GE(runUntil([&] { return !controller_->presentedViewController(); }, 120), 0) << from;
    }

    // The words of the tap hint's bubble, as drawn: the columns of its
    // near-white pixels on the bubble's middle rows keep clear of the
    // bubble's coloured border, inside its dark inside, by a margin that
    // scales with the hint.
    void expectHintWordsInsideTheirBubble()
    {
        const std::string rect = eval(
            "(function () { var spine = K4.SceneManager().runningScene.m_tapSpine;"
            "  var order = spine.skeleton.drawOrder;"
            "  for (var i = 0; i < order.length; ++i) {"
            "    if (order[i].data.name !== 'bubble') continue;"
            "    var r = spine.slotContainers[i].getBounds();"
            "    return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)].join(' ');"
            "  } })()");
        std::istringstream numbers(rect);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(numbers >> x >> y >> w >> h) << rect;
        const auto& frame = platform::GLLayer::lastCapturedFrame();
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= frame.width && y + h <= frame.height && w > 0)
            << "the hint's bubble " << rect << " is not on the screen";
        // The art's bubble is 420 wide, its words on rows 27 to 70 of 120,
        // its dark inside below them.
        const double unit = w / 420.0;
        const Pixel dark = capturedPixel(frame, x + w / 2, y + h * 3 / 4);
        int wordsLeft = w, wordsRight = -1, insideLeft = w, insideRight = -1;
        for (int row = y + h * 25 / 120; row < y + h * 70 / 120; ++row) {
            for (int column = 0; column < w; ++column) {
                const Pixel p = capturedPixel(frame, x + column, row);
                if (std::min({p[0], p[1], p[2]}) >= 160) {
                    wordsLeft = std::min(wordsLeft, column);
                    wordsRight = std::max(wordsRight, column);
                }
                if (near(p, dark, 12)) {
                    insideLeft = std::min(insideLeft, column);
                    insideRight = std::max(insideRight, column);
                }
            }
        }
        ASSERT_GE(wordsRight, 0) << "no words in the hint's bubble";
        ASSERT_GE(insideRight, 0) << "no dark inside in the hint's bubble";
        const double margin = 12 * unit - 1;
        EXPECT_GE(wordsLeft - insideLeft, margin)
            << "words from column " << wordsLeft << ", inside from " << insideLeft << " of " << rect;
        EXPECT_GE(insideRight - wordsRight, margin)
            << "words to column " << wordsRight << ", inside to " << insideRight << " of " << rect;
    }

    void openGameOver()
    {
        eval("K4.SceneManager().replaceRunningScene(new K4.GUIScene('resources/gui/Tiku_gameOver.json', 'GameOver',"
             "  { fonts: 'resources/fonts', atlases: 'resources/graphics/atlases' }))");
        ASSERT_GE(runUntil([&] { return sceneReady("/GameOver"); }, 600), 0) << logText();
        frame();
    }
};

TEST_P(GameScreenTest, TheBannerCoversNoControlAndEachControlAnswersItsTap)
{
    launchToTheMenuWithTheBanner(GetParam().width, GetParam().height, GetParam().scale);

    // The menu's parts do not overlap one another, the hero in none of the
    // poses its animations and skins take it through.
    const std::vector<std::string> parts = {"Menu_title", "Menu_score", "PlayButton", "LeaderboardButton",
                                            "SettingsButton"};
    expectApart(parts);
    expectApartInEveryPose("Menu_character", parts);
    EXPECT_FALSE(overlaps(elementRect("BEST"), elementRect("BestScoreLabel")))
        << describeRect(elementRect("BEST")) << " " << describeRect(elementRect("BestScoreLabel"));

    expectControlsClear({"PlayButton", "LeaderboardButton", "SettingsButton"});
    tapControl("LeaderboardButton");
    expectLeaderboardsShown("the menu");
    tapControl("SettingsButton");
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu/Settings"); }, 600), 0) << logText();
    frame();

    expectControlsClear({"MusicSwitch", "SFXSwitch", "RemoveAdsButton", "BackButton"});
    tapControl("MusicSwitch");
    tapControl("SFXSwitch");
    EXPECT_EQ(eval("g_muteMusic + ' ' + g_muteSFX"), "true true");
    tapControl("MusicSwitch");
    tapControl("SFXSwitch");
    EXPECT_EQ(eval("g_muteMusic + ' ' + g_muteSFX"), "false false");
    tapControl("RemoveAdsButton");
    EXPECT_FALSE(bannerOnScreen()) << "ads switched off";
    tapControl("RemoveAdsButton");
    EXPECT_TRUE(bannerOnScreen()) << "ads switched on";
    tapControl("BackButton");
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 600), 0) << logText();

    tapControl("PlayButton");
    EXPECT_EQ(scenePath(), "/Game");
    frame();
    EXPECT_FALSE(bannerOnScreen()) << "no banner in the game";
    ASSERT_GE(runUntil([&] { return sceneReady("/Game"); }, 600), 0) << logText();
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(eval("K4.SceneManager().runningScene.m_tapSpine.skeleton.skin.name.split('_')[1]"), "tapToStart");
    expectHintWordsInsideTheirBubble();

    openGameOver();
    const std::vector<std::string> gameOverParts = {"GameOver_title", "GameOver_score", "GameOver_buttons"};
    expectApart(gameOverParts);
    expectApartInEveryPose("GameOver_character", gameOverParts);
    expectControlsClear({"HomeButton", "RetryButton", "LeaderboardButton"});
    tapControl("LeaderboardButton");
    expectLeaderboardsShown("game over");
    tapControl("HomeButton");
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 600), 0) << logText();
    openGameOver();
    tapControl("RetryButton");
    EXPECT_EQ(scenePath(), "/Game");
    for (int i = 0; i < 3; ++i)
        frame();
    // No script threw on the way: every tap above that changed the scene
    // did so while its touch was being handed out ("<error> at line <n>").
    EXPECT_EQ(logText().find(" at line "), std::string::npos) << logText();
}

INSTANTIATE_TEST_SUITE_P(Screens, GameScreenTest,
                         ::testing::Values(ScreenCase{320, 568, 2}, ScreenCase{320, 480, 2}, ScreenCase{768, 1024, 1}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             const auto& screen = info.param;
                             return std::to_string(static_cast<int>(screen.width)) + "x" +
                                    std::to_string(static_cast<int>(screen.height)) + "at" +
                                    std::to_string(static_cast<int>(screen.scale));
                         });

// An interstitial the ad network has loaded and not shown yet, if any.
std::shared_ptr<platform::InterstitialAd> loadedInterstitial()
{
    for (const auto& ad : platform::AdNetwork::shared().interstitials()) {
        if (ad->isLoaded() && !ad->isPresented())
            return ad;
    }
    return nullptr;
}

// The game stops drawing while an interstitial shows (it paused for it): the
// advertisement, and a second later its close button, reach the screen all
// the same. Closing it with its ad action open lets the game run again.
TEST_F(GameEndToEndTest, AnInterstitialShowsOverTheStoppedGameAndClosingItResumesTheGame)
{
    platform::AdNetwork::shared().setAutomatic(true);
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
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

// Taps while the interstitial that Settings brings slides in, and while it
// slides out after its close button, reach neither the advertisement nor
// the game beneath it; nor does the first tap once it has gone, which comes
// before the game, paused since before the settings scene could draw, has
// drawn that scene: no control answers where the screen does not show it.
// No setting changes, and the settings stay on screen.
TEST_F(GameEndToEndTest, TapsAroundTheSettingsInterstitialsSlidesChangeNoSetting)
{
    // No banner: one would come back at the top of the screen over the
    // settings scene's corner as the interstitial goes.
    platform::AdNetwork::shared().setAutomatic(false);
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    platform::AdNetwork::shared().loadInterstitials();
    ASSERT_GE(runUntil([&] { return loadedInterstitial() != nullptr; }, 600), 0);
    const auto ad = loadedInterstitial();
    for (int i = 0; i < 10; ++i)
        frame();
    eval(kWatchDraws);
    const std::string settings = "[g_showAds, g_muteSFX, g_muteMusic].join()";
    const std::string stored = "['.showAds', '.muteSFX', '.muteMusic'].map(function (key) {"
                               "  return localStorage.getItem(Tiku.bundleIdentifier + key); }).join()";
    ASSERT_EQ(eval(settings), "true,false,false");
    ASSERT_EQ(eval(stored), "true,false,false");
    auto presented = [&] { return controller_->presentedViewController(); };
    // The corner, where the settings scene's controls lie before it is
    // drawn, and the middle of the screen, where the sliding advertisement
    // passes.
    const std::array<std::array<float, 2>, 2> spots{{{20, 20}, {160, 400}}};

    eval("var touchesBegun = 0; document.addEventListener('touchstart', function () { touchesBegun++; });");

    const auto gear = elementCentre("SettingsButton");
    fingerTap(gear[0], gear[1]);
    ASSERT_TRUE(presented() && presented()->isBeingPresented()) << scenePath();
    int taps = 0;
    for (; presented()->isBeingPresented(); ++taps) {
        ASSERT_LT(taps, 30);
        const auto& spot = spots[taps % spots.size()];
        fingerTap(spot[0], spot[1]);
    }
    EXPECT_GE(taps, 3);
    EXPECT_EQ(evalNumber("touchesBegun"), 1) << "the game had only the gear's";
    EXPECT_FALSE(ad->isActionInProgress());
    EXPECT_EQ(eval(settings), "true,false,false") << "slid in";
    EXPECT_EQ(scenePath(), "/MainMenu/Settings");

    // The close button comes a second after the presentation.
    for (int i = 0; i < 70; ++i)
        frame();
    fingerTap(10, 10);
    ASSERT_TRUE(presented() && presented()->isBeingDismissed());
    // Refreshes until the turn that takes the interstitial away: the test
    // goes on before the refresh after it, where the game would draw again.
    auto refreshWhileShown = [&] {
        platform::RunLoop::main().runUntil([&] { return !presented(); }, 0.002);
        if (!presented())
            return;
        platform::Clock::advance(1.0 / 60);
        tick();
    };
    // Each finger down for a refresh; the last one may lift once the slide
    // is over.
    for (taps = 0; presented(); ++taps) {
        ASSERT_LT(taps, 30);
        const platform::TouchTracker::Key finger{7, ++fingers_};
        const auto& spot = spots[taps % spots.size()];
        platform::TouchTracker::shared().down(finger, spot[0], spot[1]);
        refreshWhileShown();
        platform::TouchTracker::shared().up(finger, spot[0], spot[1]);
        refreshWhileShown();
    }
    EXPECT_GE(taps, 3);
    EXPECT_EQ(evalNumber("touchesBegun"), 1) << "slid out";
    EXPECT_EQ(eval(settings), "true,false,false") << "slid out";
    ASSERT_NE(eval("window.lastDrawn || ''"), "Settings") << "the settings scene is still to be drawn";
    ASSERT_FALSE(bannerOnScreen());
    fingerTap(20, 20);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(evalNumber("touchesBegun"), 2) << "the game has touches again";
    EXPECT_EQ(eval("window.lastDrawn || ''"), "Settings");
    EXPECT_EQ(eval(settings), "true,false,false") << "tapped before the settings were drawn";
    EXPECT_EQ(eval(stored), "true,false,false");
    EXPECT_EQ(scenePath(), "/MainMenu/Settings");
}

// The rows of a column right of everything the advertisement draws that
// show its orange, in the last captured frame.
int interstitialRows()
{
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    return capturedRowsNear(frame, frame.width * 310 / 320, {242, 140, 26, 255}, 2);
}

// The game stops drawing for the interstitial, and the interstitial slides
// over it and, after a finger on its close button, off it again: every step
// reaches the screen, the first within a refresh or two of the presentation
// or of the finger's lifting, and the last leaves the game in sight.
TEST_F(GameEndToEndTest, TheInterstitialSlidesInAndOutFrameByFrameOverTheStoppedGame)
{
    platform::AdNetwork::shared().setAutomatic(true);
    launch();
    ASSERT_GE(runUntil([&] { return sceneReady("/MainMenu"); }, 2400), 0) << logText();
    ASSERT_GE(runUntil([&] { return loadedInterstitial() != nullptr; }, 600), 0);
    const auto ad = loadedInterstitial();
    for (int i = 0; i < 10; ++i)
        frame();
    const int whole = platform::GLLayer::lastCapturedFrame().height;
    ASSERT_EQ(interstitialRows(), 0);
    const int transition = static_cast<int>(std::lround(platform::ViewController::kTransitionSeconds * 60));
    auto rowsAtEachRefresh = [&] {
        std::vector<int> rows;
        for (int i = 0; i < transition + 3; ++i) {
            frame();
            rows.push_back(interstitialRows());
        }
        return rows;
    };
    // Settings shows the interstitial in the refresh that changes the scene.
    const auto settings = elementCentre("SettingsButton");
    tap(settings[0], settings[1]);
    ASSERT_GE(runUntil([&] { return ad->isPresented(); }, 60), 0) << scenePath();
    {
        SCOPED_TRACE("the presentation");
        expectSlide(rowsAtEachRefresh(), 0, whole, transition);
    }
    ASSERT_FALSE(evalBool("K4.SceneManager().animating")) << "the game stopped for it";

    // The close button comes a second after the presentation.
    for (int i = 0; i < 60; ++i)
        frame();
    platform::TouchTracker::shared().down({7, 1}, 10, 10);
    frame();
    platform::TouchTracker::shared().up({7, 1}, 10, 10);
    {
        SCOPED_TRACE("the dismissal");
        expectSlide(rowsAtEachRefresh(), whole, 0, transition);
    }
    EXPECT_GE(runUntil([&] { return evalBool("K4.SceneManager().animating"); }, 10), 0) << "the game goes on";
    EXPECT_EQ(scenePath(), "/MainMenu/Settings");
}

} // namespace
