#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A view that records the touches it is given: a line a call, its phase and
// how many touches changed ("began 1", "cancelled 2").
class GameView : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet& touches, const TouchEvent&) override
    {
        began += touches.size();
        record("began", touches);
    }
    void touchesMoved(const TouchSet& touches, const TouchEvent&) override { record("moved", touches); }
    void touchesEnded(const TouchSet& touches, const TouchEvent&) override { record("ended", touches); }
    void touchesCancelled(const TouchSet& touches, const TouchEvent&) override { record("cancelled", touches); }
    size_t began = 0;
    std::vector<std::string> calls;

private:
    void record(const char* phase, const TouchSet& touches)
    {
        calls.push_back(std::string(phase) + " " + std::to_string(touches.size()));
    }
};

// The virtual clock, and only the refreshes the test makes, for as long as
// it lives: nothing a step shows depends on the real clock.
class TestRefreshes {
public:
    TestRefreshes() : wasVirtual_(Clock::isVirtual()), mode_(DisplayRefresh::shared().mode())
    {
        Clock::useVirtualTime(true);
        DisplayRefresh::shared().setMode(DisplayRefresh::Mode::Manual);
    }
    ~TestRefreshes()
    {
        DisplayRefresh::shared().setMode(mode_);
        Clock::useVirtualTime(wasVirtual_);
    }
    TestRefreshes(const TestRefreshes&) = delete;
    TestRefreshes& operator=(const TestRefreshes&) = delete;

    // The work due now (a transition's finish), as the run loop would run it.
    static void runDueWork()
    {
        for (int i = 0; i < 100 && RunLoop::main().iterate(false); ++i) {
        }
    }

    // A refresh at that time on the virtual clock, after the work due by
    // then. The clock is moved to the time itself, not by a step added to
    // where it was, so that a refresh at a transition's end falls exactly
    // on its finish, whatever real time the virtual clock started from.
    static void refreshAt(double time)
    {
        Clock::advance(time - Clock::now());
        runDueWork();
        DisplayRefresh::shared().tick();
    }

private:
    bool wasVirtual_;
    DisplayRefresh::Mode mode_;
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
// move. The refresh at the transition's whole time comes after its finish,
// due at that time too, as the run loop runs the work due before a refresh:
// the presented view is in place then, the dismissed one out of the window.
TEST_F(OverlayTest, AnimatedTransitionsMoveThePresentedViewAtEachRefresh)
{
    TestRefreshes refreshes;
    const size_t links = DisplayRefresh::shared().activeLinkCount();
    auto modal = std::make_shared<ViewController>();
    auto place = [&] { return modal->view()->frame().y; };
    const int refreshesPerTransition = static_cast<int>(std::lround(ViewController::kTransitionSeconds * 60));
    // Where the view is at each refresh while it is in the window, from the
    // transition's start until it has finished.
    auto steps = [&] {
        std::vector<float> seen{place()};
        const double start = Clock::now();
        for (int n = 1; (modal->isBeingPresented() || modal->isBeingDismissed()) && n <= 2 * refreshesPerTransition;
             ++n) {
            TestRefreshes::refreshAt(start + n / 60.0);
            if (modal->view()->superview())
                seen.push_back(place());
        }
        return seen;
    };
    enum class Ends { InPlace, OutOfTheWindow };
    struct Transition {
        const char* what;
        std::function<bool()> start;
        float from;
        float to;
        Ends ends;
    };
    const Transition transitions[] = {
        {"presented", [&] { return root_->presentViewController(modal, true); }, 200, 0, Ends::InPlace},
        {"dismissed", [&] { return root_->dismissViewController(true); }, 0, 200, Ends::OutOfTheWindow},
    };
    for (const Transition& transition : transitions) {
        SCOPED_TRACE(transition.what);
        ASSERT_TRUE(transition.start());
        EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links + 1);
        const std::vector<float> seen = steps();
        EXPECT_FALSE(modal->isBeingPresented() || modal->isBeingDismissed());
        EXPECT_EQ(seen.front(), transition.from);
        // A step at each refresh inside the transition, each nearer the end.
        const size_t inside = static_cast<size_t>(refreshesPerTransition - 1);
        if (transition.ends == Ends::InPlace) {
            ASSERT_EQ(seen.size(), inside + 2);
            EXPECT_EQ(seen.back(), transition.to);
            EXPECT_EQ(modal->view()->superview(), window_.get());
        } else {
            ASSERT_EQ(seen.size(), inside + 1);
            EXPECT_EQ(modal->view()->superview(), nullptr);
        }
        for (size_t i = 1; i <= inside; ++i) {
            EXPECT_GT(seen[i], std::min(transition.from, transition.to)) << "step " << i;
            EXPECT_LT(seen[i], std::max(transition.from, transition.to)) << "step " << i;
            EXPECT_LT(std::abs(seen[i] - transition.to), std::abs(seen[i - 1] - transition.to)) << "step " << i;
        }
        // The last step inside has all but arrived.
        EXPECT_LT(std::abs(seen[inside] - transition.to), 0.01f * std::abs(transition.from - transition.to));
        EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links) << "no refresh is kept going";
    }

    // A view taken out of the window on its way in leaves nothing to move.
    ASSERT_TRUE(root_->presentViewController(modal, true));
    modal->view()->removeFromSuperview();
    DisplayRefresh::shared().tick();
    EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), links);
    TestRefreshes::refreshAt(Clock::now() + ViewController::kTransitionSeconds);
    EXPECT_FALSE(modal->isBeingPresented());
}

// While a presented screen slides in or out, the window takes no touches,
// on any road: the fingers down when the slide begins are cancelled, and
// their moves and lifting reach nothing after; a finger put down during the
// slide reaches nothing, not even once the slide is over. Then touches pass
// again, to what is on top.
TEST_F(OverlayTest, NoTouchReachesAnyViewWhileAPresentedScreenSlides)
{
    TestRefreshes refreshes;
    TouchTracker& fingers = TouchTracker::shared();
    // Every finger the tracker is given reaches the game's view.
    game_->setMultipleTouchEnabled(true);
    auto modal = std::make_shared<ViewController>();
    auto screen = std::make_shared<GameView>(Rect{0, 0, 100, 200});
    modal->setView(screen);
    struct Slide {
        const char* what;
        std::function<bool()> start;
        GameView* under;  // what takes the touches before the slide
        GameView* on;     // and after it
    };
    const Slide slides[] = {
        {"in", [&] { return root_->presentViewController(modal, true); }, game_.get(), screen.get()},
        {"out", [&] { return root_->dismissViewController(true); }, screen.get(), game_.get()},
    };
    int64_t finger = 0;
    for (const Slide& slide : slides) {
        SCOPED_TRACE(slide.what);
        game_->calls.clear();
        screen->calls.clear();
        const TouchTracker::Key liftedDuring{9, ++finger};
        const TouchTracker::Key liftedAfter{9, ++finger};
        const TouchTracker::Key downDuring{9, ++finger};
        fingers.down(liftedDuring, 50, 50);
        fingers.down(liftedAfter, 60, 60);
        ASSERT_EQ(slide.under->calls, (std::vector<std::string>{"began 1", "began 1"}));

        ASSERT_TRUE(slide.start());
        EXPECT_EQ(slide.under->calls, (std::vector<std::string>{"began 1", "began 1", "cancelled 2"}))
            << "the fingers in flight are cancelled";
        const double start = Clock::now();
        TestRefreshes::refreshAt(start + 5 / 60.0);
        // The sliding screen covers the lower half of the window now, the
        // game's view the upper.
        fingers.move(liftedDuring, 50, 70);
        fingers.down(downDuring, 50, 190);
        touch(50, 190);
        touch(50, 20);
        fingers.up(liftedDuring, 50, 70);
        for (int n = 6; modal->isBeingPresented() || modal->isBeingDismissed(); ++n) {
            ASSERT_LE(n, 60);
            TestRefreshes::refreshAt(start + n / 60.0);
        }
        fingers.move(downDuring, 50, 100);
        fingers.up(downDuring, 50, 100);
        fingers.up(liftedAfter, 60, 60);
        EXPECT_EQ(slide.under->calls, (std::vector<std::string>{"began 1", "began 1", "cancelled 2"}));
        EXPECT_EQ(slide.on->calls, std::vector<std::string>{});
        EXPECT_EQ(fingers.count(), 0u) << "no finger is left down";

        slide.on->calls.clear();
        const TouchTracker::Key tap{9, ++finger};
        fingers.down(tap, 50, 50);
        fingers.up(tap, 50, 50);
        touch(50, 20);
        EXPECT_EQ(slide.on->calls, (std::vector<std::string>{"began 1", "ended 1", "began 1", "ended 1"}));
    }
}

} // namespace
