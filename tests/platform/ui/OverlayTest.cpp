#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace platform;

// The game's view: records the touches it is given.
class GameView : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet& touches, const TouchEvent&) override { began += touches.size(); }
    size_t began = 0;
};

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AdNetwork::shared().setAutomatic(false);
        window_ = std::make_shared<Window>(Rect{0, 0, 100, 200});
        root_ = std::make_shared<ViewController>();
        game_ = std::make_shared<GameView>(Rect{0, 0, 100, 200});
        root_->setView(game_);
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        banner_ = std::make_shared<AdBannerView>(Rect{0, 150, 100, 50});
        game_->addSubview(banner_);
        banner_->receiveLoad();
    }

    void TearDown() override
    {
        if (!layer_)
            return;
        layer_.reset();
        GLLayer::setCaptureEnabled(false);
        GLContext::setCurrent(nullptr);
    }

    // A layer of the window's size that captures what it shows.
    bool startCapture()
    {
        context_ = GLContext::create();
        if (!context_ || !GLContext::setCurrent(context_))
            return false;
        GLLayer::setCaptureEnabled(true);
        layer_ = std::make_unique<GLLayer>();
        layer_->setBounds(100, 200);
        return makeLayerDrawable(*layer_, renderbuffer, framebuffer);
    }

    void touch(float x, float y)
    {
        auto t = std::make_shared<Touch>(x, y, Touch::Phase::Began);
        window_->sendTouches(Touch::Phase::Began, {t}, TouchEvent{{t}});
        t->moveTo(x, y, Touch::Phase::Ended);
        window_->sendTouches(Touch::Phase::Ended, {t}, TouchEvent{{t}});
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<GameView> game_;
    std::shared_ptr<AdBannerView> banner_;
    std::shared_ptr<GLContext> context_;
    std::unique_ptr<GLLayer> layer_;
    GLuint renderbuffer = 0, framebuffer = 0;
};

TEST_F(OverlayTest, TheCaptureShowsTheBannerOverTheGame)
{
    ASSERT_TRUE(startCapture());
    GLLayer& layer = *layer_;
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer));
    const auto& frame = GLLayer::lastCapturedFrame();
    expectPixel(capturedPixel(frame, 50, 20), {0, 255, 0, 255}, "the game");
    // The banner's blue, and its white border.
    const Pixel inside = capturedPixel(frame, 10, 160);
    EXPECT_LT(inside[1], 120);
    EXPECT_GT(inside[2], 150);
    expectPixel(capturedPixel(frame, 0, 199), {255, 255, 255, 255}, "the border");
    // Hidden, the game's pixels show again.
    banner_->setHidden(true);
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer));
    expectPixel(capturedPixel(frame, 10, 160), {0, 255, 0, 255}, "the game under the hidden banner");
}

// The game stops presenting (it paused for what appeared): the screen still
// shows every view over it at the next refresh, over the last frame the game
// presented, and redraws nothing while nothing changes.
TEST_F(OverlayTest, ViewsReachTheScreenAtTheNextRefreshWithoutAPresent)
{
    ASSERT_TRUE(startCapture());
    GLLayer& layer = *layer_;
    banner_->setHidden(true);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer));
    // What the game draws next is not presented.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto& frame = GLLayer::lastCapturedFrame();
    const uint64_t shows = GLLayer::overlayOnlyShowCount();

    DisplayRefresh::shared().tick();
    EXPECT_EQ(GLLayer::overlayOnlyShowCount(), shows) << "nothing changed";

    struct Step {
        const char* what;
        std::function<void()> change;
        bool bannerShows; // its blue at (10, 160), else the game's green
        Pixel atButton;   // at (50, 50)
    };
    auto button = std::make_shared<Button>(Rect{40, 40, 20, 20});
    const Pixel green{0, 255, 0, 255};
    const Step steps[] = {
        {"the banner shown", [&] { banner_->setHidden(false); }, true, green},
        {"a button added", [&] { button->setBackgroundColor({1, 1, 1, 1}); game_->addSubview(button); }, true,
         {255, 255, 255, 255}},
        {"the button's colour changed", [&] { button->setBackgroundColor({0, 0, 1, 1}); }, true, {0, 0, 255, 255}},
        {"the banner gone", [&] { banner_->removeFromSuperview(); }, false, {0, 0, 255, 255}},
        {"the button gone", [&] { button->removeFromSuperview(); }, false, green},
    };
    uint64_t expectedShows = shows;
    for (const Step& step : steps) {
        step.change();
        DisplayRefresh::shared().tick();
        EXPECT_EQ(GLLayer::overlayOnlyShowCount(), ++expectedShows) << step.what;
        const Pixel banner = capturedPixel(frame, 10, 160);
        if (step.bannerShows)
            EXPECT_TRUE(banner[1] < 120 && banner[2] > 150) << step.what << ": " << describe(banner);
        else
            expectPixel(banner, green, step.what);
        expectPixel(capturedPixel(frame, 50, 50), step.atButton, step.what);
        expectPixel(capturedPixel(frame, 50, 20), green, step.what);
        DisplayRefresh::shared().tick();
        EXPECT_EQ(GLLayer::overlayOnlyShowCount(), expectedShows) << step.what << ", then nothing";
    }
}

TEST_F(OverlayTest, TouchesOnTheBannerDoNotReachTheGame)
{
    touch(50, 175);
    EXPECT_EQ(game_->began, 0u);
    EXPECT_TRUE(banner_->isBannerViewActionInProgress());
    touch(50, 50);
    EXPECT_EQ(game_->began, 1u);
    // A presented controller's view covers everything.
    auto modal = std::make_shared<ViewController>();
    ASSERT_TRUE(root_->presentViewController(modal, false));
    touch(50, 50);
    EXPECT_EQ(game_->began, 1u);
    ASSERT_TRUE(root_->dismissViewController(false));
    touch(50, 50);
    EXPECT_EQ(game_->began, 2u);
}

// An animated presentation brings the view up from below the window and an
// animated dismissal takes it down off it, a step at every refresh; the
// steps keep a refresh going only while there is a view in a window to
// move.
TEST_F(OverlayTest, AnimatedTransitionsMoveThePresentedViewAtEachRefresh)
{
    const bool wasVirtual = Clock::isVirtual();
    Clock::useVirtualTime(true);
    const size_t links = DisplayRefresh::shared().activeLinkCount();
    auto modal = std::make_shared<ViewController>();
    auto place = [&] { return modal->view()->frame().y; };
    auto runDueWork = [] {
        for (int i = 0; i < 100 && RunLoop::main().iterate(false); ++i) {
        }
    };
    // The positions at each refresh until the transition has finished. The
    // steps are counted from its start: the one whose time is the
    // transition's whole time may come before the finish, whose timer the
    // virtual clock's rounding can leave for the next turn, and shows the
    // end.
    auto steps = [&] {
        std::vector<float> seen{place()};
        const double start = Clock::now();
        while ((modal->isBeingPresented() || modal->isBeingDismissed()) &&
               Clock::now() - start < ViewController::kTransitionSeconds - 1e-6) {
            Clock::advance(1.0 / 60);
            runDueWork();
            DisplayRefresh::shared().tick();
            seen.push_back(place());
        }
        return seen;
    };
    struct Transition {
        const char* what;
        std::function<bool()> start;
        float from;
        float to;
    };
    const Transition transitions[] = {
        {"presented", [&] { return root_->presentViewController(modal, true); }, 200, 0},
        {"dismissed", [&] { return root_->dismissViewController(true); }, 0, 200},
    };
    for (const Transition& transition : transitions) {
        SCOPED_TRACE(transition.what);
        ASSERT_TRUE(transition.start());
        EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links + 1);
        const std::vector<float> seen = steps();
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(seen.front(), transition.from);
        EXPECT_EQ(seen.back(), transition.to);
        Clock::advance(1.0 / 60);
        runDueWork();
        DisplayRefresh::shared().tick();
        EXPECT_FALSE(modal->isBeingPresented() || modal->isBeingDismissed());
        for (size_t i = 1; i + 1 < seen.size(); ++i) {
            EXPECT_GT(seen[i], std::min(transition.from, transition.to)) << "step " << i;
            EXPECT_LT(seen[i], std::max(transition.from, transition.to)) << "step " << i;
            EXPECT_LT(std::abs(seen[i] - transition.to), std::abs(seen[i - 1] - transition.to)) << "step " << i;
        }
        EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links) << "no refresh is kept going";
    }
    EXPECT_EQ(modal->view()->superview(), nullptr);

    // A view taken out of the window on its way in leaves nothing to move.
    ASSERT_TRUE(root_->presentViewController(modal, true));
    modal->view()->removeFromSuperview();
    DisplayRefresh::shared().tick();
    EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links);
    Clock::advance(ViewController::kTransitionSeconds);
    runDueWork();
    EXPECT_FALSE(modal->isBeingPresented());
    Clock::useVirtualTime(wasVirtual);
}

} // namespace
