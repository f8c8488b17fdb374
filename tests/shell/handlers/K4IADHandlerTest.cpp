#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "shell/handlers/K4IADHandler.h"
#include "shell/handlers/K4NotificationForwarder.h"
#include "support/Pixel.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using platform::AdNetwork;

class K4IADHandlerTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        AdNetwork::shared().setAutomatic(false);
        makeView();
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        root_ = std::make_shared<platform::ViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        BXJavaScriptBridge::addConstructorsInContext(
            context(), {&K4IADHandler::classRecord(), &K4NotificationForwarder::classRecord()});
        eval("var heard = []; var forwarder = new K4NotificationForwarder({ emit(name) { heard.push(name); } });"
             "['BannerWillExpand', 'BannerDidHide', 'InterstitialWillAppear', 'InterstitialDidHide']"
             "  .forEach(function (n) { forwarder.registerEvent(K4IADHandler[n]); });"
             "var ads = new K4IADHandler();");
        settle();
    }
    void TearDown() override
    {
        eval("ads = null; forwarder = null;");
        platform::Application::shared().setKeyWindow(nullptr);
        // The window may hold the script view: it goes before the view's
        // resources do.
        window_.reset();
        root_.reset();
        platform::GLLayer::setCaptureEnabled(false);
        ScriptViewFixture::TearDown();
        BXReleaseQueue::drain();
    }

    static void settle()
    {
        for (int i = 0; i < 100 && platform::RunLoop::main().iterate(false); ++i) {
        }
    }
    static void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        settle();
    }
    std::string heard() { return eval("heard.join('|')"); }
    void loadAll()
    {
        AdNetwork::shared().loadBanners();
        AdNetwork::shared().loadInterstitials();
        settle();
    }
    void showInterstitial()
    {
        eval("ads.displayInterstitial()");
        advance(platform::ViewController::kTransitionSeconds);
    }
    // A finger down and up at a point of the window.
    void tap(float x, float y)
    {
        auto touch = std::make_shared<platform::Touch>(x, y, platform::Touch::Phase::Began);
        platform::TouchEvent event{{touch}};
        window_->sendTouches(platform::Touch::Phase::Began, {touch}, event);
        touch->moveTo(x, y, platform::Touch::Phase::Ended);
        window_->sendTouches(platform::Touch::Phase::Ended, {touch}, event);
    }

    void showGame() { showGreenGame(*window_, root_); }
    // Refreshes at 60 a second of the platform clock.
    void play(double seconds)
    {
        for (long i = 0; i < std::lround(seconds * 60); ++i) {
            platform::Clock::advance(1.0 / 60);
            platform::OperationQueue::main().waitUntilAllOperationsAreFinished();
            settle();
            tick();
        }
    }

    // How much of the screen's height the advertisement covers: its rows in
    // a column right of everything drawn on it, of the last captured frame.
    static int adRowsOnScreen()
    {
        const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
        return capturedRowsNear(frame, frame.width * 310 / 320, kAdOrange, 2);
    }
    // The advertisement's rows at each of that many refreshes.
    std::vector<int> adRowsAtEachRefresh(int refreshes)
    {
        std::vector<int> rows;
        for (int i = 0; i < refreshes; ++i) {
            play(1.0 / 60);
            rows.push_back(adRowsOnScreen());
        }
        return rows;
    }

    static constexpr Pixel kAdOrange{242, 140, 26, 255};

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
};

TEST_F(K4IADHandlerTest, BannerShowsOnceAndComesBackAfterHiding)
{
    EXPECT_FALSE(evalBool("ads.hasBannerAvailable"));
    loadAll();
    EXPECT_TRUE(evalBool("ads.hasBannerAvailable"));
    eval("ads.displayBannerAD(); ads.displayBannerAD();");
    EXPECT_TRUE(evalBool("ads.isDisplayingBanner && !ads.hasBannerAvailable"));
    ASSERT_EQ(root_->view()->subviews().size(), 1u);
    auto banner = root_->view()->subviews()[0];
    eval("ads.hideBannerAD(); ads.hideBannerAD();");
    EXPECT_TRUE(evalBool("!ads.isDisplayingBanner && ads.hasBannerAvailable"));
    EXPECT_TRUE(root_->view()->subviews().empty());
    eval("ads.displayBannerAD()");
    EXPECT_EQ(root_->view()->subviews().at(0), banner);
    EXPECT_EQ(AdNetwork::shared().banners().size(), 1u);
}

TEST_F(K4IADHandlerTest, BannerActionIsAnnouncedBeforeAndAfter)
{
    loadAll();
    eval("ads.displayBannerAD()");
    AdNetwork::shared().tapBanners();
    settle();
    EXPECT_EQ(heard(), "K4IADHandler_bannerWillExpand");
    AdNetwork::shared().finishBannerActions();
    settle();
    EXPECT_EQ(heard(), "K4IADHandler_bannerWillExpand|K4IADHandler_bannerDidHide");
}

TEST_F(K4IADHandlerTest, NoInterstitialLoadedDoesNothing)
{
    eval("ads.displayInterstitial()");
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(AdNetwork::shared().interstitials().size(), 1u);
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(K4IADHandlerTest, CloseButtonComesAfterASecondAndCloses)
{
    loadAll();
    showInterstitial();
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear");
    auto view = root_->presentedViewController()->view();
    const size_t before = view->subviews().size();
    advance(0.9);
    EXPECT_EQ(view->subviews().size(), before);
    advance(0.1);
    ASSERT_EQ(view->subviews().size(), before + 2);
    // A replacement loads as soon as one is taken for showing.
    EXPECT_EQ(AdNetwork::shared().interstitials().size(), 2u);

    auto touch = std::make_shared<platform::Touch>(10, 10, platform::Touch::Phase::Began);
    platform::TouchEvent event{{touch}};
    window_->sendTouches(platform::Touch::Phase::Began, {touch}, event);
    touch->moveTo(10, 10, platform::Touch::Phase::Ended);
    window_->sendTouches(platform::Touch::Phase::Ended, {touch}, event);
    EXPECT_TRUE(evalBool("ads.isDisplayingInterstitial"));
    advance(platform::ViewController::kTransitionSeconds);
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
    EXPECT_FALSE(root_->presentedViewController());
}

// The close button lies over the advertisement, so it can be tapped while
// the advertisement's action is open: the game hears the close once (it
// paused for the advertisement), and the action ends with the advertisement.
TEST_F(K4IADHandlerTest, ClosingWithTheAdActionOpenEndsTheActionAndAnnouncesTheClose)
{
    loadAll();
    showInterstitial();
    advance(1.0);
    ASSERT_EQ(AdNetwork::shared().interstitials().size(), 2u);
    const auto ad = AdNetwork::shared().interstitials().front();
    ASSERT_TRUE(ad->isPresented());
    tap(160, 300);
    ASSERT_TRUE(ad->isActionInProgress());
    tap(10, 10);
    advance(platform::ViewController::kTransitionSeconds);
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
    EXPECT_FALSE(ad->isActionInProgress());
    // The network's own end of the action, later, changes nothing.
    AdNetwork::shared().finishInterstitialActions();
    settle();
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
    // The next one shows and closes as usual.
    AdNetwork::shared().loadInterstitials();
    settle();
    showInterstitial();
    advance(1.0);
    tap(10, 10);
    advance(platform::ViewController::kTransitionSeconds);
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide|"
                       "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
}

TEST_F(K4IADHandlerTest, DismissalWhilePresentingIsRetried)
{
    loadAll();
    clearLog();
    eval("ads.displayInterstitial(); ads.hideIntersitial();");
    advance(0.5);
    EXPECT_EQ(loggedCount("AD can't be dismissed, retrying in 0.5 seconds."), 1u);
    advance(platform::ViewController::kTransitionSeconds);
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
}

TEST_F(K4IADHandlerTest, FailuresReloadFiveSecondsLater)
{
    loadAll();
    clearLog();
    AdNetwork::shared().failBanners({3, "no inventory"});
    settle();
    EXPECT_TRUE(logged("K4IADHandler Banner ERROR: AdError 3: no inventory"));
    EXPECT_FALSE(evalBool("ads.hasBannerAvailable"));
    advance(4.9);
    AdNetwork::shared().loadBanners();
    settle();
    EXPECT_FALSE(evalBool("ads.hasBannerAvailable"));
    advance(0.1);
    AdNetwork::shared().loadBanners();
    settle();
    EXPECT_TRUE(evalBool("ads.hasBannerAvailable"));
}

TEST_F(K4IADHandlerTest, UnloadDuringTheAdActionClosesAndAnnouncesIt)
{
    loadAll();
    showInterstitial();
    AdNetwork::shared().tapInterstitials();
    settle();
    AdNetwork::shared().unloadInterstitials();
    settle();
    advance(platform::ViewController::kTransitionSeconds);
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
}

TEST_F(K4IADHandlerTest, APresentationThatNeverHappensShowsNothing)
{
    loadAll();
    root_->presentViewController(std::make_shared<platform::ViewController>(), false);
    eval("ads.displayInterstitial()");
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "");
}

// An achievement completed while an interstitial is up, or one whose banner
// is on show when an interstitial comes up: the banner is never drawn over
// the interstitial, so its close button shows and takes the tap, and the
// banner is seen in full once the interstitial has gone.
TEST_F(K4IADHandlerTest, AnAchievementBannerNeverCoversTheCloseButton)
{
    showGame();
    const Pixel green{0, 255, 0, 255};
    auto isDark = [](const Pixel& p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
    auto isAdOrange = [](const Pixel& p) { return p[0] > 200 && p[1] > 100 && p[1] < 180 && p[2] < 60; };
    for (bool bannerFirst : {false, true}) {
        SCOPED_TRACE(bannerFirst ? "the banner first" : "the interstitial first");
        platform::GameNetworkService network("");
        network.defineAchievement(platform::GameNetworkAchievementDescription{"jump", "Jumped"});
        auto gc = std::make_shared<K4GameCenterHandler>();
        gc->init();
        gc->setService(&network);
        gc->checkGameCenterStatus();
        play(0.1);
        ASSERT_TRUE(gc->isLoggedIn());
        loadAll();
        if (bannerFirst) {
            gc->reportAchievementIdentifier("jump", 100);
            play(1);
            ASSERT_TRUE(isDark(capturedScreenPixel(292, 56))) << "the banner on show: " << describe(capturedScreenPixel(292, 56));
            eval("ads.displayInterstitial()");
        } else {
            eval("ads.displayInterstitial()");
            play(0.5);
            gc->reportAchievementIdentifier("jump", 100);
        }
        // Longer than a banner lasts: one whose time ran on beneath would be
        // over before the interstitial goes.
        play(3.5);
        ASSERT_TRUE(evalBool("ads.isDisplayingInterstitial"));
        EXPECT_TRUE(isAdOrange(capturedScreenPixel(292, 56)))
            << "the interstitial, not the banner: " << describe(capturedScreenPixel(292, 56));
        // The close button's white face.
        expectPixel(capturedScreenPixel(13, 20), {255, 255, 255, 255}, "the close button");

        tap(17, 17);
        play(platform::ViewController::kTransitionSeconds + 0.1);
        EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
        EXPECT_FALSE(root_->presentedViewController());
        play(0.5);
        EXPECT_TRUE(isDark(capturedScreenPixel(292, 56)))
            << "the banner after the interstitial: " << describe(capturedScreenPixel(292, 56));
        play(3);
        expectPixel(capturedScreenPixel(292, 56), green, "the banner gone");
        gc->setService(nullptr);
    }
}

// The interstitial slides over the game as it is presented and off it as it
// is dismissed, and the screen shows every step, though the game, paused
// for the advertisement, draws nothing: the screen answers within a refresh
// or two, the frames between are neither the first nor the last picture,
// and the last shows the advertisement whole, or the game again.
TEST_F(K4IADHandlerTest, ThePresentationAndTheDismissalReachTheScreenFrameByFrame)
{
    showGame();
    loadAll();
    const int whole = static_cast<int>(platform::GLLayer::lastCapturedFrame().height);
    ASSERT_EQ(adRowsOnScreen(), 0);
    const int transition = static_cast<int>(std::lround(platform::ViewController::kTransitionSeconds * 60));
    struct Step {
        const char* name;
        std::function<void()> start;
        int from;
        int to;
    };
    const Step steps[] = {
        {"the presentation", [&] { eval("ads.displayInterstitial()"); }, 0, whole},
        // The close button comes a second after the presentation; the tap
        // on it ends between two refreshes.
        {"the dismissal", [&] { play(1.0); tap(17, 17); }, whole, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.start();
        expectSlide(adRowsAtEachRefresh(transition + 3), step.from, step.to, transition);
    }
    EXPECT_FALSE(evalBool("ads.isDisplayingInterstitial"));
    EXPECT_EQ(heard(), "K4IADHandler_interstitialWillAppear|K4IADHandler_interstitialWillHide");
    expectPixel(capturedScreenPixel(310, 300), {0, 255, 0, 255}, "the game again");
}

} // namespace
