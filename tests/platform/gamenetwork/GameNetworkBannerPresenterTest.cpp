// The network's completion banners as the screen shows them: a game view
// drawn green once in a window, and what the screen shows over it captured
// with real GL at every display refresh of the virtual clock.
#include "platform/gamenetwork/GameNetworkBannerPresenter.h"

#include "platform/Log.h"
#include "platform/gamenetwork/GameNetworkBanner.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"
#include "support/TemporaryFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace platform;

constexpr float kWidth = 320;
constexpr float kHeight = 480;
const Pixel kGreen{0, 255, 0, 255};

// The game's view: counts the touches it is given.
class BannerGameView : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet& touches, const TouchEvent&) override { began += touches.size(); }
    size_t began = 0;
};

bool isDark(const Pixel& pixel)
{
    return pixel[0] < 80 && pixel[1] < 80 && pixel[2] < 80;
}

class GameNetworkBannerPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main();
        Log::setSink([](std::string_view) {});
        wasVirtual_ = Clock::isVirtual();
        previousMode_ = DisplayRefresh::shared().mode();
        Clock::useVirtualTime(true);
        DisplayRefresh::shared().setMode(DisplayRefresh::Mode::Manual);

        context_ = GLContext::create();
        ASSERT_TRUE(context_ && GLContext::setCurrent(context_));
        GLLayer::setCaptureEnabled(true);
        ASSERT_NO_FATAL_FAILURE(openScreen(kWidth, kHeight, 1));

        linksBefore_ = DisplayRefresh::shared().activeLinkCount();
        service_ = makeService("");
    }

    // A key window of that many points at that scale with the game's view
    // in it, which has drawn the whole screen green.
    void openScreen(float width, float height, float scale)
    {
        window_ = std::make_shared<Window>(Rect{0, 0, width, height});
        root_ = std::make_shared<ViewController>();
        game_ = std::make_shared<BannerGameView>(Rect{0, 0, width, height});
        root_->setView(game_);
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        // The window that stops being key may take a view that made its own
        // context current down with it.
        ASSERT_TRUE(GLContext::setCurrent(context_));

        if (framebuffer_)
            glDeleteFramebuffers(1, &framebuffer_);
        if (renderbuffer_)
            glDeleteRenderbuffers(1, &renderbuffer_);
        layer_ = std::make_unique<GLLayer>();
        layer_->setBounds(width, height);
        layer_->setContentsScale(scale);
        ASSERT_TRUE(makeLayerDrawable(*layer_, renderbuffer_, framebuffer_));
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(layer_->presentRenderbuffer(renderbuffer_));
    }

    void TearDown() override
    {
        service_.reset();
        Application::shared().setKeyWindow(nullptr);
        window_.reset();
        layer_.reset();
        GLLayer::setCaptureEnabled(false);
        GLContext::setCurrent(nullptr);
        DisplayRefresh::shared().setMode(previousMode_);
        Clock::useVirtualTime(wasVirtual_);
        Log::setSink(nullptr);
    }

    // A signed-in service over the file (in memory when empty) that declares
    // the achievements the tests report.
    static std::unique_ptr<GameNetworkService> makeService(const std::string& path)
    {
        auto service = std::make_unique<GameNetworkService>(path);
        service->defineAchievement(GameNetworkAchievementDescription{"hat", "Hat Trick", 5, false});
        service->defineAchievement(GameNetworkAchievementDescription{"five", "High Five", 10, false});
        service->setAuthenticateHandler(
            [](std::shared_ptr<GameNetworkSignInView>, const GameNetworkService::Error&) {});
        drain();
        return service;
    }

    static void drain() { OperationQueue::main().waitUntilAllOperationsAreFinished(); }

    static void report(GameNetworkService& service, std::vector<GameNetworkAchievement> achievements)
    {
        service.reportAchievements(std::move(achievements), nullptr);
        drain();
        DisplayRefresh::shared().tick();
    }

    // Refreshes at 60 a second of the platform clock.
    static void play(double seconds)
    {
        for (long i = 0; i < std::lround(seconds * 60); ++i) {
            Clock::advance(1.0 / 60);
            DisplayRefresh::shared().tick();
        }
    }

    static Pixel shown(float x, float y)
    {
        return capturedPixel(GLLayer::lastCapturedFrame(), static_cast<int>(x), static_cast<int>(y));
    }

    // How many pixels of the banner's place at rest differ from a banner with
    // that title drawn at rest over the game.
    static int differencesFromBanner(const std::string& title)
    {
        GameNetworkBanner expected(kWidth, title);
        return differencesFromDrawing([&](OverlayCanvas& canvas) { expected.draw(canvas); });
    }

    // The same against a drawing made at the banner's place at rest.
    static int differencesFromDrawing(const std::function<void(OverlayCanvas&)>& draw)
    {
        GameNetworkBanner expected(kWidth, "");
        expected.setShown(1);
        const Rect place = expected.frame();
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i + 1] = 255;
            pixels[i + 3] = 255;
        }
        OverlayCanvas canvas(pixels, static_cast<int>(kWidth), static_cast<int>(kHeight), 1);
        canvas.setOrigin(place.x, place.y);
        draw(canvas);
        int differences = 0;
        for (int y = static_cast<int>(place.y); y < static_cast<int>(place.y + place.height); ++y) {
            for (int x = static_cast<int>(place.x); x < static_cast<int>(place.x + place.width); ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(kWidth) + x) * 4];
                differences += near(shown(x, y), Pixel{p[0], p[1], p[2], p[3]}) ? 0 : 1;
            }
        }
        return differences;
    }

    void expectNoBanner(const std::string& where)
    {
        EXPECT_FALSE(service_->banners().current()) << where;
        EXPECT_EQ(service_->banners().waitingCount(), 0u) << where;
        EXPECT_EQ(window_->subviews().size(), 1u) << where << ": only the game's view";
        for (auto [x, y] : {std::pair{292.0f, 30.0f}, {160, 10}, {20, 56}})
            expectPixel(shown(x, y), kGreen, where);
    }

    bool wasVirtual_ = false;
    DisplayRefresh::Mode previousMode_ = DisplayRefresh::Mode::Manual;
    std::shared_ptr<Window> window_;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<BannerGameView> game_;
    std::shared_ptr<GLContext> context_;
    std::unique_ptr<GLLayer> layer_;
    GLuint renderbuffer_ = 0;
    GLuint framebuffer_ = 0;
    size_t linksBefore_ = 0;
    std::unique_ptr<GameNetworkService> service_;
};

TEST_F(GameNetworkBannerPresenterTest, AFirstCompletionSlidesInWithItsTitleAndIsGoneOnceItSlidesOut)
{
    report(*service_, {{"hat", 100, 0, true}});
    ASSERT_TRUE(service_->banners().current());
    EXPECT_EQ(service_->banners().current()->title(), "Hat Trick");
    expectPixel(shown(292, 30), kGreen, "out of sight above the top edge at first");

    play(0.15);
    EXPECT_TRUE(isDark(shown(292, 30))) << "sliding in: " << describe(shown(292, 30));
    expectPixel(shown(292, 56), kGreen, "sliding in, not yet at rest");

    play(0.35);
    EXPECT_EQ(differencesFromBanner("Hat Trick"), 0) << "at rest with its title";
    // The comparison tells titles apart.
    EXPECT_GT(differencesFromBanner("High Five"), 50);
    expectPixel(shown(160, 70), kGreen, "the game below the banner");

    play(2.4);
    EXPECT_TRUE(isDark(shown(292, 30))) << "sliding out: " << describe(shown(292, 30));
    expectPixel(shown(292, 56), kGreen, "sliding out, above its place at rest");

    play(0.2);
    expectNoBanner("after about three seconds");
    EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), linksBefore_) << "nothing left to move";
}

struct NoBannerCase {
    const char* name;
    double percent;
    bool bannerAskedFor;
    bool completedInAnEarlierRun;
    bool reportFails;
};

// Stable test names and readable failures: the case's name, not its bytes.
void PrintTo(const NoBannerCase& c, std::ostream* out)
{
    *out << c.name;
}

class GameNetworkNoBannerTest : public GameNetworkBannerPresenterTest,
                                public ::testing::WithParamInterface<NoBannerCase> {};

TEST_P(GameNetworkNoBannerTest, ShowsNothing)
{
    const NoBannerCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file("tiku/game.gamenetwork.sqlite");
    if (c.completedInAnEarlierRun) {
        // Completed before, without a banner: the network keeps it on disk.
        auto earlier = makeService(path);
        report(*earlier, {{"hat", 100, 0, false}});
    }
    service_ = makeService(path);
    if (c.reportFails)
        service_->failNextCall(GameNetworkCall::ReportAchievements, {GameNetworkError::Code::Injected, "down"});
    report(*service_, {{"hat", c.percent, 0, c.bannerAskedFor}});
    play(1);
    expectNoBanner(c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, GameNetworkNoBannerTest,
    ::testing::Values(NoBannerCase{"BelowOneHundred", 99.5, true, false, false},
                      NoBannerCase{"BannerNotAskedFor", 100, false, false, false},
                      NoBannerCase{"CompletedInAnEarlierRun", 100, true, true, false},
                      NoBannerCase{"TheReportFails", 100, true, false, true}),
    [](const ::testing::TestParamInfo<NoBannerCase>& info) { return std::string(info.param.name); });

TEST_F(GameNetworkBannerPresenterTest, ATouchOnTheBannerReachesTheGame)
{
    report(*service_, {{"hat", 100, 0, true}});
    play(0.5);
    ASSERT_TRUE(isDark(shown(292, 30)));
    auto touch = std::make_shared<Touch>(292, 30, Touch::Phase::Began);
    window_->sendTouches(Touch::Phase::Began, {touch}, TouchEvent{{touch}});
    touch->moveTo(292, 30, Touch::Phase::Ended);
    window_->sendTouches(Touch::Phase::Ended, {touch}, TouchEvent{{touch}});
    EXPECT_EQ(game_->began, 1u);
}

TEST_F(GameNetworkBannerPresenterTest, TwoCompletedAtOnceShowOneAfterTheOther)
{
    report(*service_, {{"hat", 100, 0, true}, {"five", 100, 0, true}});
    play(0.5);
    EXPECT_EQ(differencesFromBanner("Hat Trick"), 0) << "the first";
    EXPECT_EQ(window_->subviews().size(), 2u) << "one banner at a time";
    play(3);
    EXPECT_EQ(differencesFromBanner("High Five"), 0) << "the second, once the first has gone";
    EXPECT_EQ(window_->subviews().size(), 2u) << "one banner at a time";
    play(3);
    expectNoBanner("after both");
}

// ---- Titles of every length on every screen ---------------------------------

enum class TitleKind { Short, ExactlyFitting, EightyCharacters, OneLongWord, ThousandCharacters };

struct BannerScreen {
    const char* name;
    float width;
    float height;
    float scale;
};

// Room for a line of the banner at rest on a screen that wide: the panel
// less the title's inset on either side.
float lineRoom(float screenWidth)
{
    return screenWidth - 2 * GameNetworkBanner::kMargin - 2 * 16;
}

std::string repeatedTo(const std::string& words, size_t length)
{
    std::string text;
    while (text.size() < length)
        text += words;
    return text.substr(0, length);
}

// The longest title that, in the title's type, still fits the room on that
// screen.
std::string exactlyFittingTitle(const BannerScreen& screen)
{
    std::vector<uint8_t> none;
    OverlayCanvas measure(none, 0, 0, screen.scale);
    const std::string words = "Up the ladder and over the wall ";
    std::string title;
    while (measure.measureText(title + words[title.size() % words.size()], 17) <= lineRoom(screen.width))
        title += words[title.size() % words.size()];
    return title;
}

std::string titleOf(TitleKind kind, const BannerScreen& screen)
{
    switch (kind) {
    case TitleKind::Short:
        return "Hat Trick";
    case TitleKind::ExactlyFitting:
        return exactlyFittingTitle(screen);
    case TitleKind::EightyCharacters:
        return repeatedTo("Climbed the Longest Ladder in the Whole Wide World Without Looking Down Once ", 80);
    case TitleKind::OneLongWord:
        return std::string(60, 'W');
    case TitleKind::ThousandCharacters:
        return repeatedTo("Climb higher ", 1000);
    }
    return {};
}

const char* nameOf(TitleKind kind)
{
    switch (kind) {
    case TitleKind::Short:
        return "Short";
    case TitleKind::ExactlyFitting:
        return "ExactlyFitting";
    case TitleKind::EightyCharacters:
        return "EightyCharacters";
    case TitleKind::OneLongWord:
        return "OneLongWord";
    case TitleKind::ThousandCharacters:
        return "ThousandCharacters";
    }
    return "";
}

bool isLight(const uint8_t* pixel)
{
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
}

class GameNetworkBannerTitleTest
    : public GameNetworkBannerPresenterTest,
      public ::testing::WithParamInterface<std::tuple<TitleKind, BannerScreen>> {};

TEST_P(GameNetworkBannerTitleTest, NothingOfTheBannerLiesOutsideItsPanel)
{
    const auto [kind, screen] = GetParam();
    ASSERT_NO_FATAL_FAILURE(openScreen(screen.width, screen.height, screen.scale));
    const std::string title = titleOf(kind, screen);
    service_->banners().show(title);
    // Only the frame at rest is read: the slide's frames go uncaptured,
    // which on the largest screens is most of the test's time.
    GLLayer::setCaptureEnabled(false);
    play(0.5 - 1.0 / 60);
    GLLayer::setCaptureEnabled(true);
    play(1.0 / 60);
    ASSERT_TRUE(service_->banners().current());

    const CapturedFrame& frame = GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, static_cast<int>(std::lround(screen.width * screen.scale)));
    const Rect panel = service_->banners().current()->frame();
    ASSERT_FLOAT_EQ(panel.y, GameNetworkBanner::kMargin) << "at rest";
    const int left = static_cast<int>(std::floor(panel.x * screen.scale));
    const int right = static_cast<int>(std::ceil((panel.x + panel.width) * screen.scale));
    const int top = static_cast<int>(std::floor(panel.y * screen.scale));
    const int bottom = static_cast<int>(std::ceil((panel.y + panel.height) * screen.scale));
    int outside = 0;
    std::string first;
    // The title's lightest letters on the panel, furthest right.
    int titleReaches = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
            const bool inPanel = x >= left && x < right && y >= top && y < bottom;
            if (!inPanel && !near(Pixel{p[0], p[1], p[2], p[3]}, kGreen, 0)) {
                if (outside++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + describe(Pixel{p[0], p[1], p[2], p[3]});
            }
            if (inPanel && isLight(p))
                titleReaches = std::max(titleReaches, x);
        }
    }
    EXPECT_EQ(outside, 0) << "pixels of the banner outside its panel, the first at " << first;

    const float room = lineRoom(screen.width);
    if (room < 60)
        return; // no room for a title worth reading
    const float titleLeft = panel.x + 16;
    EXPECT_GT(titleReaches, static_cast<int>(titleLeft * screen.scale)) << "the title shows";
    if (kind != TitleKind::Short) {
        EXPECT_GT(titleReaches, static_cast<int>((titleLeft + room - 20) * screen.scale))
            << "a long title takes the room it has";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, GameNetworkBannerTitleTest,
    ::testing::Combine(::testing::Values(TitleKind::Short, TitleKind::ExactlyFitting, TitleKind::EightyCharacters,
                                         TitleKind::OneLongWord, TitleKind::ThousandCharacters),
                       ::testing::Values(BannerScreen{"320x480at1", 320, 480, 1},
                                         BannerScreen{"320x568at2", 320, 568, 2},
                                         BannerScreen{"414x736at3", 414, 736, 3},
                                         BannerScreen{"736x414at3", 736, 414, 3},
                                         BannerScreen{"480x320at2", 480, 320, 2},
                                         BannerScreen{"120x200at1", 120, 200, 1},
                                         BannerScreen{"30x60at2", 30, 60, 2})),
    [](const ::testing::TestParamInfo<std::tuple<TitleKind, BannerScreen>>& info) {
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// A title that fits keeps the look the banner always had: its heading in
// 12-point type at 16 points in and 9 down, its title in 17-point type at
// 16 in and 27 down.
TEST_F(GameNetworkBannerPresenterTest, ATitleThatFitsLooksAsItAlwaysHas)
{
    const BannerScreen screen{"320x480at1", kWidth, kHeight, 1};
    for (const std::string& title : {titleOf(TitleKind::Short, screen), titleOf(TitleKind::ExactlyFitting, screen)}) {
        service_->banners().show(title);
        play(0.5);
        const Rect area{0, 0, kWidth - 2 * GameNetworkBanner::kMargin, GameNetworkBanner::kHeight};
        EXPECT_EQ(differencesFromDrawing([&](OverlayCanvas& canvas) {
                      canvas.fillRoundedRect(area, 10, Color{0.13f, 0.13f, 0.15f, 1});
                      canvas.strokeRoundedRect(area, 10, 1, Color{0.35f, 0.35f, 0.38f, 1});
                      canvas.drawText(16, 9, "Achievement Completed", 12, Color{0.72f, 0.72f, 0.75f, 1});
                      canvas.drawText(16, 27, title, 17, Color{1, 1, 1, 1});
                  }),
                  0)
            << title;
        play(3);
        expectNoBanner(title);
    }
}

// ---- Titles outside ASCII ------------------------------------------------------

struct ScriptTitle {
    const char* name;
    std::string title;
    // What the banner shows, when not the title drawn as it is.
    std::string showsAs;
};

void PrintTo(const ScriptTitle& c, std::ostream* out)
{
    *out << c.name;
}

// What the screen shows on the title's line of a banner at rest on the
// fixture's screen (320 points wide at scale 1).
class GameNetworkBannerTitleLineTest : public GameNetworkBannerPresenterTest {
protected:
    // The banner's title line at rest: from the title's left edge to the
    // panel's right, and as high as a line of 17-point type.
    static constexpr int kLineLeft = static_cast<int>(GameNetworkBanner::kMargin) + 16;
    static constexpr int kLineTop = static_cast<int>(GameNetworkBanner::kMargin) + 27;
    static constexpr int kLineHeight = 22;

    // A '?' on the panel in type of the size, where the banner puts a line
    // of that size, its left edge a fraction of a pixel into the first
    // column: its coverage of the title line's rows, from its first column
    // with ink.
    struct Mark {
        int width = 0;
        std::vector<uint8_t> red; // kLineHeight rows of width
    };
    static Mark questionMark(float size, float fraction)
    {
        const int frameWidth = 40;
        std::vector<uint8_t> pixels(static_cast<size_t>(frameWidth) * kLineTop * 2 * 4, 0);
        OverlayCanvas canvas(pixels, frameWidth, kLineTop * 2, 1);
        canvas.fillRect({0, 0, static_cast<float>(frameWidth), static_cast<float>(kLineTop * 2)}, kPanel);
        canvas.drawText(fraction, kLineTop + (17 - size) * 1.2f / 2, "?", size, Color{1, 1, 1, 1});
        auto red = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * frameWidth + x) * 4]; };
        int first = frameWidth;
        int last = -1;
        for (int x = 0; x < frameWidth; ++x) {
            for (int y = kLineTop; y < kLineTop + kLineHeight; ++y) {
                if (red(x, y) > kPanelRed + 8) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        Mark mark;
        mark.width = last - first + 1;
        for (int y = kLineTop; y < kLineTop + kLineHeight; ++y) {
            for (int x = first; x <= last; ++x)
                mark.red.push_back(red(x, y));
        }
        return mark;
    }

    // How many '?' glyphs of the size the screen shows on the title line,
    // at any fraction of a pixel: places where every pixel of a '?' box is
    // within a few steps of it (one place may match at two fractions, or at
    // two columns side by side).
    static int questionMarksShown(float screenWidth, float size)
    {
        const CapturedFrame& frame = GLLayer::lastCapturedFrame();
        const int right = static_cast<int>(screenWidth - GameNetworkBanner::kMargin);
        std::vector<bool> matched(static_cast<size_t>(right) + 1, false);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const Mark mark = questionMark(size, eighth / 8.0f);
            for (int left = kLineLeft - 2; left + mark.width <= right; ++left) {
                bool same = true;
                for (int y = 0; y < kLineHeight && same; ++y) {
                    for (int x = 0; x < mark.width && same; ++x) {
                        const int shownRed = capturedPixel(frame, left + x, kLineTop + y)[0];
                        same = std::abs(shownRed - mark.red[static_cast<size_t>(y) * mark.width + x]) <= 24;
                    }
                }
                if (same)
                    matched[static_cast<size_t>(left)] = true;
            }
        }
        int found = 0;
        for (size_t x = 0; x < matched.size(); ++x)
            found += matched[x] && (x == 0 || !matched[x - 1]) ? 1 : 0;
        return found;
    }

    // Pixels of the title line more than half lit.
    static int litPixels(float screenWidth)
    {
        const CapturedFrame& frame = GLLayer::lastCapturedFrame();
        int lit = 0;
        for (int y = kLineTop; y < kLineTop + kLineHeight; ++y) {
            for (int x = kLineLeft; x < static_cast<int>(screenWidth - GameNetworkBanner::kMargin); ++x)
                lit += capturedPixel(frame, x, y)[0] > 128 ? 1 : 0;
        }
        return lit;
    }

    static constexpr Color kPanel{0.13f, 0.13f, 0.15f, 1};
    static constexpr int kPanelRed = 33;
};

// The search finds a '?' where one is drawn.
TEST_F(GameNetworkBannerTitleLineTest, AQuestionMarkDrawnIsFound)
{
    service_->banners().show("Why? Why not?");
    play(0.5);
    EXPECT_EQ(questionMarksShown(kWidth, 17), 2);
    service_->banners().show(std::string(60, '?'));
    play(3.5);
    EXPECT_GT(questionMarksShown(kWidth, 12), 10) << "in the smallest type";
}

class GameNetworkBannerScriptTest
    : public GameNetworkBannerTitleLineTest,
      public ::testing::WithParamInterface<ScriptTitle> {};

// The title's own letters at rest: accented Latin (as letters or letters
// and combining marks), a script outside Latin, one from another face; and
// never the '?' that stood for each byte outside ASCII.
TEST_P(GameNetworkBannerScriptTest, TheTitleShowsInItsOwnLetters)
{
    const ScriptTitle& c = GetParam();
    service_->banners().show(c.title);
    play(0.5);
    ASSERT_TRUE(service_->banners().current());
    EXPECT_EQ(differencesFromBanner(c.showsAs.empty() ? c.title : c.showsAs), 0);
    EXPECT_GT(litPixels(kWidth), 40) << "the title shows";
    // In the type the title is drawn in: cut short, the smallest.
    std::vector<uint8_t> none;
    OverlayCanvas measure(none, 0, 0, 1);
    const float size = measure.fitText(c.title, 17, 12, lineRoom(kWidth)).size;
    EXPECT_EQ(questionMarksShown(kWidth, size), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, GameNetworkBannerScriptTest,
    ::testing::Values(
        ScriptTitle{"AccentedLatin", "Caf\xC3\xA9 Am\xC3\xA9li\xC3\xA9 na\xC3\xAFve", ""},
        ScriptTitle{"CombiningMarks", "Cafe\xCC\x81 Ame\xCC\x81lie\xCC\x81 nai\xCC\x88ve",
                    "Caf\xC3\xA9 Am\xC3\xA9li\xC3\xA9 na\xC3\xAFve"},
        ScriptTitle{"CombiningMarksCutShort", repeatedTo("Cafe\xCC\x81 Ame\xCC\x81lie\xCC\x81 ", 300), ""},
        ScriptTitle{"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", ""},
        ScriptTitle{"Arabic",
                    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                    "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
                    ""},
        ScriptTitle{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE9\x81\x94\xE6\x88\x90", ""},
        ScriptTitle{"LineBreak", "Hat\nTrick", "Hat Trick"}),
    [](const ::testing::TestParamInfo<ScriptTitle>& info) { return std::string(info.param.name); });

// ---- The application away ----------------------------------------------------

// How the player takes the application away, and brings it back, as the
// desktop window does: focus lost, or minimised (focus lost first).
enum class Away { FocusLost, Minimised };

void goAway(Away away)
{
    Application& application = Application::shared();
    if (away == Away::Minimised)
        application.enterBackground();
    else
        application.resignActive();
}

void comeBack(Away away)
{
    Application& application = Application::shared();
    if (away == Away::Minimised)
        application.enterForeground();
    application.becomeActive();
}

class GameNetworkBannerAwayTest : public GameNetworkBannerPresenterTest,
                                  public ::testing::WithParamInterface<Away> {
protected:
    void SetUp() override
    {
        GameNetworkBannerPresenterTest::SetUp();
        Application::shared().becomeActive();
    }

    void TearDown() override
    {
        // Back in front whatever the test left, for the tests that follow.
        comeBack(Away::Minimised);
        GameNetworkBannerPresenterTest::TearDown();
    }
};

TEST_P(GameNetworkBannerAwayTest, ABannerOnShowStopsWhileAwayAndFinishesItsTimeOnceBack)
{
    report(*service_, {{"hat", 100, 0, true}});
    play(1);
    ASSERT_EQ(differencesFromBanner("Hat Trick"), 0);

    goAway(GetParam());
    play(2 * GameNetworkBannerPresenter::kSeconds);
    ASSERT_TRUE(service_->banners().current()) << "kept while away";
    EXPECT_EQ(window_->subviews().size(), 2u);
    EXPECT_EQ(differencesFromBanner("Hat Trick"), 0) << "still at rest";

    comeBack(GetParam());
    play(1.5);
    EXPECT_EQ(differencesFromBanner("Hat Trick"), 0) << "at rest for the rest of its time";
    play(0.4);
    EXPECT_TRUE(isDark(shown(292, 30))) << "sliding out: " << describe(shown(292, 30));
    play(0.2);
    expectNoBanner("once its three seconds in sight are over");
    EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), linksBefore_) << "nothing left to move";
}

TEST_P(GameNetworkBannerAwayTest, ABannerDueWhileAwayStartsOnceBack)
{
    goAway(GetParam());
    report(*service_, {{"hat", 100, 0, true}});
    play(2 * GameNetworkBannerPresenter::kSeconds);
    EXPECT_FALSE(service_->banners().current()) << "not started while away";
    EXPECT_EQ(service_->banners().waitingCount(), 1u);
    expectPixel(shown(292, 30), kGreen, "nothing over the game while away");

    comeBack(GetParam());
    play(0.5);
    EXPECT_EQ(differencesFromBanner("Hat Trick"), 0) << "slid in once back";
    play(2.4);
    ASSERT_TRUE(service_->banners().current()) << "its whole time";
    play(0.2);
    expectNoBanner("after its three seconds");
}

TEST_P(GameNetworkBannerAwayTest, TheNextBannerWaitsForTheOneOnShowToFinishOnceBack)
{
    report(*service_, {{"hat", 100, 0, true}, {"five", 100, 0, true}});
    play(2);
    goAway(GetParam());
    play(2 * GameNetworkBannerPresenter::kSeconds);
    ASSERT_TRUE(service_->banners().current());
    EXPECT_EQ(service_->banners().current()->title(), "Hat Trick") << "the first, stopped";
    EXPECT_EQ(service_->banners().waitingCount(), 1u) << "the second, not started";

    comeBack(GetParam());
    play(0.9);
    EXPECT_EQ(service_->banners().current()->title(), "Hat Trick") << "the first's last second";
    play(0.2);
    ASSERT_TRUE(service_->banners().current());
    EXPECT_EQ(service_->banners().current()->title(), "High Five");
    play(0.5);
    EXPECT_EQ(differencesFromBanner("High Five"), 0);
    play(2.2);
    ASSERT_TRUE(service_->banners().current()) << "its whole time";
    play(0.4);
    expectNoBanner("after both");
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, GameNetworkBannerAwayTest, ::testing::Values(Away::FocusLost, Away::Minimised),
                         [](const ::testing::TestParamInfo<Away>& info) {
                             return std::string(info.param == Away::Minimised ? "Minimised" : "FocusLost");
                         });

// The application ending takes the banner on show and those waiting away,
// and nothing of them is left to move or to free later.
TEST_F(GameNetworkBannerPresenterTest, TerminationTakesTheBannersAway)
{
    report(*service_, {{"hat", 100, 0, true}, {"five", 100, 0, true}});
    play(0.5);
    ASSERT_TRUE(service_->banners().current());
    NotificationCenter::defaultCenter().post(kWillTerminateNotification, &Application::shared());
    EXPECT_EQ(DisplayRefresh::shared().activeLinkCount(), linksBefore_) << "nothing left to move";
    play(0.1);
    expectNoBanner("after termination");
    service_.reset();
    EXPECT_EQ(window_->subviews().size(), 1u);
}

} // namespace
