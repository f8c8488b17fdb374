#include "platform/ui/SDLWindowHost.h"

#include "platform/ui/Application.h"
#include "platform/gl/GLBackend.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"

#include <SDL.h>

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::GLBackend;
using platform::GLContext;
using platform::GLLayer;
using platform::SDLWindowHost;
using platform::Touch;
using platform::TouchEvent;
using platform::TouchSet;
using platform::View;

// Whatever the video driver (the suite runs with the dummy one), opening
// either gives a window or gives up cleanly, and GL then works either way.
TEST(SDLWindowHostTest, OpensOrFallsBackToHeadless)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto host = SDLWindowHost::open(320, 568, 2);
    if (host) {
        EXPECT_FALSE(GLBackend::isHeadless());
        host->pumpEvents();
    } else {
        EXPECT_TRUE(GLBackend::isHeadless());
    }
    auto context = GLContext::create();
    ASSERT_TRUE(context);
    EXPECT_TRUE(GLContext::setCurrent(context));
    EXPECT_TRUE(GLContext::setCurrent(nullptr));
}

TEST(SDLWindowHostTest, RefusesScreensThatAreNotSizes)
{
    EXPECT_EQ(SDLWindowHost::open(0, 568, 2), nullptr);
    EXPECT_EQ(SDLWindowHost::open(320, -1, 2), nullptr);
    EXPECT_EQ(SDLWindowHost::open(320, 568, 0), nullptr);
    EXPECT_EQ(SDLWindowHost::open(1e30f, 568, 2), nullptr);
}

// SDL's offscreen driver keeps the window in a single-buffered EGL surface,
// so what present blitted can be read back from framebuffer 0 after the swap.
TEST(SDLWindowHostTest, PresentShowsTheFrameUprightInTheWindow)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto host = SDLWindowHost::open(8, 6, 2);
    if (!host)
        GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
    ASSERT_FALSE(GLBackend::isHeadless());
    EXPECT_FLOAT_EQ(host->pointsPerWindowUnitX(), 0.5f);

    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrent(context));
    int windowWidth = 0;
    int windowHeight = 0;
    GLBackend::shared().drawableSize(windowWidth, windowHeight);
    ASSERT_EQ(windowWidth, 16);
    ASSERT_EQ(windowHeight, 12);

    GLLayer layer;
    layer.setBounds(8, 6);
    layer.setContentsScale(2);
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    ASSERT_TRUE(makeLayerDrawable(layer, renderbuffer, framebuffer));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    GLLayer::setCaptureEnabled(true);
    ASSERT_TRUE(layer.presentRenderbuffer(renderbuffer));
    EXPECT_EQ(GLLayer::lastCapturedFrame().width, 16);
    EXPECT_EQ(GLLayer::lastCapturedFrame().height, 12);
    EXPECT_EQ(GLLayer::lastCapturedFrame().pixels[0], 0) << "top-left of the captured frame is blue";
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));

    // Framebuffer 0 is the window; its bottom row is the frame's bottom row.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    expectPixel(readPixel(8, 0), {255, 0, 0, 255}, "bottom row");
    expectPixel(readPixel(8, 11), {0, 0, 255, 255}, "top row");

    GLLayer::setCaptureEnabled(false);
    host->pumpEvents();
    std::weak_ptr<GLContext> watch = context;
    context.reset();
    host.reset();
    // Closing the window releases the current context.
    EXPECT_EQ(GLContext::current(), nullptr);
    EXPECT_TRUE(watch.expired());
}

// A 40x30 layer at scale 2, its frame drawn green, with views over it: a
// blue badge, and a white box while `version` is even.
struct LayerWithViews {
    GLLayer layer;
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    uint64_t version = 1;

    bool make()
    {
        layer.setBounds(40, 30);
        layer.setContentsScale(2);
        if (!makeLayerDrawable(layer, renderbuffer, framebuffer))
            return false;
        glClearColor(0.2f, 0.8f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLLayer::setOverlay({
            [this](std::vector<uint64_t>& out) { out.push_back(version); },
            [this](platform::CapturedFrame& frame) {
                platform::OverlayCanvas canvas(frame.pixels, frame.width, frame.height, 2);
                canvas.fillRoundedRect({5, 5, 20, 10}, 4, platform::Color{0, 0, 1, 0.6f});
                if (version % 2 == 0)
                    canvas.fillRect({25, 18, 10, 8}, platform::Color{1, 1, 1, 0.5f});
            },
        });
        return true;
    }
};

// The window shows what the capture composed in software. Framebuffer 0 is
// the window, bottom row first; the capture is top row first. The layer's
// framebuffer is bound again at the end.
void expectWindowShowsTheCapture(const LayerWithViews& views, const char* what)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto& capture = GLLayer::lastCapturedFrame();
    ASSERT_EQ(capture.width, 80);
    ASSERT_EQ(capture.height, 60);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            Pixel expected = capturedPixel(capture, x, 59 - y);
            expected[3] = 255; // the window has no alpha channel
            expectPixel(readPixel(x, y), expected, what, 2);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, views.framebuffer);
}

// Views over the layer in a real window: GL blends them over the frame,
// giving the picture the capture composes in software; a change reaches the
// window at the next refresh over the frame last presented; nothing is
// uploaded or shown again while nothing changes.
TEST(SDLWindowHostTest, ViewsOverTheLayerReachTheWindowThroughGL)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto host = SDLWindowHost::open(40, 30, 2);
    if (!host)
        GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
    auto context = GLContext::create();
    ASSERT_TRUE(context && GLContext::setCurrent(context));
    int windowWidth = 0;
    int windowHeight = 0;
    GLBackend::shared().drawableSize(windowWidth, windowHeight);
    ASSERT_EQ(windowWidth, 80);
    ASSERT_EQ(windowHeight, 60);

    LayerWithViews views;
    ASSERT_TRUE(views.make());
    GLLayer::setCaptureEnabled(true);

    const uint64_t uploads = GLLayer::windowOverlayUploadCount();
    ASSERT_TRUE(views.layer.presentRenderbuffer(views.renderbuffer));
    EXPECT_EQ(GLLayer::windowOverlayUploadCount(), uploads + 1);
    expectWindowShowsTheCapture(views, "presented");

    // The game draws on without presenting.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint64_t shows = GLLayer::overlayOnlyShowCount();
    platform::DisplayRefresh::shared().tick();
    EXPECT_EQ(GLLayer::overlayOnlyShowCount(), shows) << "nothing changed";
    EXPECT_EQ(GLLayer::windowOverlayUploadCount(), uploads + 1) << "nothing changed";

    views.version = 2;
    platform::DisplayRefresh::shared().tick();
    EXPECT_EQ(GLLayer::overlayOnlyShowCount(), shows + 1);
    EXPECT_EQ(GLLayer::windowOverlayUploadCount(), uploads + 2);
    expectWindowShowsTheCapture(views, "changed without a present");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const Pixel underTheNewView = readPixel(60, 20);
    EXPECT_LT(underTheNewView[0], 200) << "the last presented frame, not the undrawn red: " << describe(underTheNewView);
    glBindFramebuffer(GL_FRAMEBUFFER, views.framebuffer);

    GLLayer::setOverlay({});
    GLLayer::setCaptureEnabled(false);
    context.reset();
    host.reset();
}

void pushWindowEventOfAnyWindow(Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

// Pumps until the window was drawn again (a redraw waits up to a refresh
// after the one before); false if it never is.
bool pumpUntilRedrawn(SDLWindowHost& host, uint64_t redrawsBefore)
{
    for (int turn = 0; turn < 5000 && GLLayer::windowRedrawCount() == redrawsBefore; ++turn) {
        host.pumpEvents();
        if (GLLayer::windowRedrawCount() == redrawsBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return GLLayer::windowRedrawCount() != redrawsBefore;
}

// The window loses its picture between refreshes (the game paused, drawing
// into its renderbuffer without presenting, or not at all): each way the
// window system says so gives it the last presented frame back, under the
// views over the layer as they are now, with no present and no refresh,
// whichever context is current, and that context stays current.
TEST(SDLWindowHostTest, ExposesShowTheLastFrameAgainWithoutAPresent)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto host = SDLWindowHost::open(40, 30, 2);
    if (!host)
        GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
    // Before the first present there is nothing to show again.
    pushWindowEventOfAnyWindow(SDL_WINDOWEVENT_EXPOSED);
    host->pumpEvents();
    EXPECT_EQ(GLLayer::windowRedrawCount(), 0u);

    auto context = GLContext::create();
    ASSERT_TRUE(context && GLContext::setCurrent(context));
    LayerWithViews views;
    ASSERT_TRUE(views.make());
    GLLayer::setCaptureEnabled(true);
    ASSERT_TRUE(views.layer.presentRenderbuffer(views.renderbuffer));
    const uint64_t presents = GLLayer::presentCount();
    const uint64_t refreshes = platform::DisplayRefresh::shared().refreshCount();
    // The game draws on without presenting.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    auto ownGroup = GLContext::create();
    ASSERT_TRUE(ownGroup);
    struct Case {
        const char* what;
        Uint8 event;
        std::shared_ptr<GLContext> current;
    };
    const Case cases[] = {
        {"exposed, the presenting context current", SDL_WINDOWEVENT_EXPOSED, context},
        {"exposed, no context current", SDL_WINDOWEVENT_EXPOSED, nullptr},
        {"exposed, a context of another share group current", SDL_WINDOWEVENT_EXPOSED, ownGroup},
        {"shown", SDL_WINDOWEVENT_SHOWN, nullptr},
        {"resized", SDL_WINDOWEVENT_SIZE_CHANGED, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The window's picture is lost, and a view over the layer changed
        // meanwhile.
        ASSERT_TRUE(GLContext::setCurrent(context));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, views.framebuffer);
        ++views.version;
        ASSERT_TRUE(GLContext::setCurrent(test.current));

        const uint64_t redraws = GLLayer::windowRedrawCount();
        // However many come at once, one redraw answers them.
        pushWindowEventOfAnyWindow(test.event);
        pushWindowEventOfAnyWindow(test.event);
        ASSERT_TRUE(pumpUntilRedrawn(*host, redraws));
        host->pumpEvents();
        EXPECT_EQ(GLLayer::windowRedrawCount(), redraws + 1);
        EXPECT_EQ(GLContext::current(), test.current.get()) << "what was current is current again";

        ASSERT_TRUE(GLContext::setCurrent(context));
        expectWindowShowsTheCapture(views, "the window shows the capture");
        // The last presented frame, not what the game drew since, with the
        // changed view over it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        expectPixel(readPixel(5, 55), {51, 204, 77, 255}, "the frame", 1);
        const Pixel view = readPixel(60, 20);
        const bool viewShows = views.version % 2 == 0;
        EXPECT_EQ(view[0] > 100, viewShows) << describe(view);
        glBindFramebuffer(GL_FRAMEBUFFER, views.framebuffer);
    }
    EXPECT_EQ(GLLayer::presentCount(), presents);
    EXPECT_EQ(platform::DisplayRefresh::shared().refreshCount(), refreshes);

    GLLayer::setOverlay({});
    GLLayer::setCaptureEnabled(false);
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    ownGroup.reset();
    context.reset();
    host.reset();
}

// What a view saw of one touch call.
struct TouchCall {
    std::string kind;
    TouchSet changed;
    TouchSet all;
    std::vector<Touch::Phase> allPhases;
    // Where the first changed touch was at the call (touch objects move on).
    float x = 0;
    float y = 0;
};

class RecordingView : public View {
public:
    RecordingView() : View({0, 0, 8, 6}) {}
    void touchesBegan(const TouchSet& t, const TouchEvent& e) override { record("began", t, e); }
    void touchesMoved(const TouchSet& t, const TouchEvent& e) override { record("moved", t, e); }
    void touchesEnded(const TouchSet& t, const TouchEvent& e) override { record("ended", t, e); }
    void touchesCancelled(const TouchSet& t, const TouchEvent& e) override { record("cancelled", t, e); }

    std::vector<TouchCall> calls;

private:
    void record(const char* kind, const TouchSet& changed, const TouchEvent& event)
    {
        TouchCall call{kind, changed, event.allTouches, {}, changed.at(0)->x(), changed.at(0)->y()};
        for (const auto& touch : event.allTouches)
            call.allPhases.push_back(touch->phase());
        calls.push_back(std::move(call));
    }
};

class RecordingController : public platform::ViewController {
public:
    void loadView() override { setView(std::make_shared<RecordingView>()); }
    void didReceiveMemoryWarning() override { ++memoryWarnings; }
    int memoryWarnings = 0;
};

// An 8 x 6 point window at scale 2 (16 x 12 pixels) on SDL's offscreen
// driver, with a key window whose touch target records what it gets.
class SDLWindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        host_ = SDLWindowHost::open(8, 6, 2);
        if (!host_)
            GTEST_SKIP() << "no offscreen window here (or GL already chose headless in this process)";
        controller_ = std::make_shared<RecordingController>();
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 8, 6});
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        view_ = static_cast<RecordingView*>(controller_->view().get());
        view_->setMultipleTouchEnabled(true);
    }

    void TearDown() override
    {
        platform::Application::shared().setKeyWindow(nullptr);
        host_.reset();
    }

    static void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    }

    static void pushMouseButton(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    static void pushMouseMotion(int x, int y, Uint32 buttons)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.state = buttons;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    static void pushWindowEvent(Uint8 what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<SDLWindowHost> host_;
    std::shared_ptr<RecordingController> controller_;
    std::shared_ptr<platform::Window> window_;
    RecordingView* view_ = nullptr;
};

TEST_F(SDLWindowEventsTest, FingersBecomeStableTouchesInPoints)
{
    pushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    pushFinger(SDL_FINGERDOWN, 9, 0.25f, 0.5f);
    pushFinger(SDL_FINGERMOTION, 7, 0.75f, 0.5f);
    pushFinger(SDL_FINGERUP, 7, 0.75f, 0.5f);
    pushFinger(SDL_FINGERUP, 9, 0.25f, 0.5f);
    host_->pumpEvents();

    auto& calls = view_->calls;
    ASSERT_EQ(calls.size(), 5u);
    const auto first = calls[0].changed.at(0);
    const auto second = calls[1].changed.at(0);
    EXPECT_EQ(calls[0].kind, "began");
    EXPECT_FLOAT_EQ(calls[0].x, 4);
    EXPECT_FLOAT_EQ(calls[0].y, 1.5f);
    EXPECT_EQ(calls[0].all, (TouchSet{first}));

    EXPECT_EQ(calls[1].kind, "began");
    EXPECT_NE(second, first);
    EXPECT_EQ(calls[1].all, (TouchSet{first, second}));
    EXPECT_EQ(calls[1].allPhases, (std::vector{Touch::Phase::Stationary, Touch::Phase::Began}));

    EXPECT_EQ(calls[2].kind, "moved");
    EXPECT_EQ(calls[2].changed, (TouchSet{first}));
    EXPECT_EQ(calls[2].allPhases, (std::vector{Touch::Phase::Moved, Touch::Phase::Stationary}));
    EXPECT_FLOAT_EQ(calls[2].x, 6);
    EXPECT_FLOAT_EQ(calls[2].y, 3);

    // An ended touch is in its own call's allTouches and in no later one.
    EXPECT_EQ(calls[3].kind, "ended");
    EXPECT_EQ(calls[3].changed, (TouchSet{first}));
    EXPECT_EQ(calls[3].all, (TouchSet{first, second}));
    EXPECT_EQ(calls[3].allPhases, (std::vector{Touch::Phase::Ended, Touch::Phase::Stationary}));
    EXPECT_EQ(calls[4].kind, "ended");
    EXPECT_EQ(calls[4].all, (TouchSet{second}));
}

TEST_F(SDLWindowEventsTest, ViewWithoutMultipleTouchFollowsTheFirstFinger)
{
    view_->setMultipleTouchEnabled(false);
    pushFinger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
    pushFinger(SDL_FINGERDOWN, 2, 0.9f, 0.9f);
    pushFinger(SDL_FINGERMOTION, 2, 0.8f, 0.8f);
    pushFinger(SDL_FINGERUP, 2, 0.8f, 0.8f);
    pushFinger(SDL_FINGERUP, 1, 0.1f, 0.1f);
    host_->pumpEvents();
    ASSERT_EQ(view_->calls.size(), 2u);
    EXPECT_EQ(view_->calls[0].kind, "began");
    EXPECT_EQ(view_->calls[1].kind, "ended");
    EXPECT_EQ(view_->calls[1].changed, view_->calls[0].changed);
}

TEST_F(SDLWindowEventsTest, LeftMouseButtonIsOneTouchWithoutATouchDevice)
{
    if (SDL_GetNumTouchDevices() > 0)
        GTEST_SKIP() << "this machine has a touch device";
    pushMouseMotion(2, 2, 0); // no button: nothing
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 4, 6);
    pushMouseMotion(10, 8, SDL_BUTTON_LMASK);
    pushMouseButton(SDL_MOUSEBUTTONUP, 12, 10);
    host_->pumpEvents();

    auto& calls = view_->calls;
    ASSERT_EQ(calls.size(), 3u);
    const auto touch = calls[0].changed.at(0);
    EXPECT_EQ(calls[0].kind, "began");
    EXPECT_EQ(calls[1].kind, "moved");
    EXPECT_EQ(calls[2].kind, "ended");
    EXPECT_EQ(calls[2].changed, (TouchSet{touch}));
    // Window pixels at scale 2 are half points.
    EXPECT_FLOAT_EQ(calls[0].x, 2);
    EXPECT_FLOAT_EQ(calls[0].y, 3);
    EXPECT_FLOAT_EQ(calls[1].x, 5);
    EXPECT_FLOAT_EQ(calls[1].y, 4);
    EXPECT_FLOAT_EQ(calls[2].x, 6);
    EXPECT_FLOAT_EQ(calls[2].y, 5);
}

TEST_F(SDLWindowEventsTest, FocusAndKeysDriveTheApplication)
{
    auto& application = platform::Application::shared();
    application.becomeActive();
    pushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    host_->pumpEvents();
    EXPECT_FALSE(application.isActive());
    // Focus lost cancels the touch that was down.
    ASSERT_EQ(view_->calls.size(), 2u);
    EXPECT_EQ(view_->calls[1].kind, "cancelled");
    EXPECT_EQ(view_->calls[1].changed, view_->calls[0].changed);

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    host_->pumpEvents();
    EXPECT_TRUE(application.isActive());

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F5;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_m;
    key.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&key);
    key.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&key); // plain "m": nothing
    host_->pumpEvents();
    EXPECT_EQ(controller_->memoryWarnings, 2);
}

} // namespace
