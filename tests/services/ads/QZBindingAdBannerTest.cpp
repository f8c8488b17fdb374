/*
 * Tests the script-facing ad banner binding inside a script view, with the ad network's automatic
 * reports turned off so that each test sends loads and failures by hand through load() and fail().
 * Script values are turned back into the native binding with binding(), and state() sums up the
 * banner view's visibility, vertical position and parent in one string. A table-driven suite runs
 * script steps mixed with network reports and compares the final state, the events the harness
 * heard and isReady. The other tests cover orientation sizing, logging and stacking order, when
 * placement is fixed, what happens once the binding is gone, and the banner drawn over the game in
 * a captured frame.
 */
#include "services/ads/QZBindingAdBanner.h"

#include "host/QZBindingBase.h"
#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdNetwork.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Pixel.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <memory>
#include <string>

namespace {

using platform::AdBannerView;
using platform::AdNetwork;

// Records the banner's events with what the banner reports at each.
const char* kHarness = R"(
var heard = [];
function makeBanner() {
    var b = new Quazel.AdBanner();
    b.onload = function (e) { heard.push('load:' + e.type + ':' + b.isReady); };
    b.addEventListener('error', function (e) { heard.push('error:' + b.isReady); });
    return b;
}
)";

class QZBindingAdBannerTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // Turned off after the base set-up, so that no load or failure reaches a banner until a
        // test calls load() or fail().
        AdNetwork::shared().setAutomatic(false);
    }

    void TearDown() override
    {
        // The base teardown runs first, then the process-wide settings that some tests change are
        // put back, so that one test's orientation, screen size or capture flag cannot leak into
        // the next.
        ScriptViewFixture::TearDown();
        AdNetwork::shared().setAutomatic(true);
        platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "");
        platform::Screen::main().configure(320, 568, 2);
        platform::GLLayer::setCaptureEnabled(false);
    }

    static void settle()
    {
        // Stops after 100 passes or as soon as iterate returns false, so that work that keeps
        // rescheduling itself cannot hang a test.
        for (int i = 0; i < 100 && platform::RunLoop::main().iterate(false); ++i) {
        }
    }

    QZBindingAdBanner* binding(const std::string& expression)
    {
        // The expression is run as test.js in the view's script context; state() treats a null
        // result as a value with no banner.
        return QZBindingBase::fromValueAs<QZBindingAdBanner>(context(), view_->evaluateScript(expression, std::string("test.js")));
    }

    // The banner of a script banner, "shown" when visible in the script view.
    std::string state(const std::string& expression)
    {
        QZBindingAdBanner* b = binding(expression);
        if (!b || !b->bannerView())
            return "<no banner>";
        const AdBannerView& banner = *b->bannerView();
        // The y is cut to an int, so a result reads like "shown y=270" or "hidden y=0 (not in the
        // view)".
        std::string text = banner.isHidden() ? "hidden" : "shown";
        text += " y=" + std::to_string(static_cast<int>(banner.frame().y));
        if (banner.superview() != view_.get())
            text += " (not in the view)";
        return text;
    }

    void load()
    {
        // Both helpers drain the run loop after the report, so that the script's listeners have
        // run before the test makes its checks.
        AdNetwork::shared().loadBanners();
        settle();
    }

    void fail()
    {
        // Code 3 and its message come back in the logged text "Error: 3 - No ad inventory".
        AdNetwork::shared().failBanners({3, "No ad inventory"});
        settle();
    }
};

TEST_F(QZBindingAdBannerTest, CreationHidesThePortraitBannerInTheScriptView)
{
    makeView(320, 480);
    eval(kHarness);
    eval("var b = makeBanner();");
    EXPECT_EQ(state("b"), "hidden y=0");
    EXPECT_TRUE(logged("AdBanner: init at y 0.000000"));
    const AdBannerView& banner = *binding("b")->bannerView();
    EXPECT_EQ(banner.frame().width, 320);
    EXPECT_EQ(banner.frame().height, AdBannerView::kHeight);
    EXPECT_EQ(banner.requiredContentSizes(), std::vector{AdBannerView::ContentSize::Portrait});
    // onerror stays empty because the harness listens for errors with addEventListener, and join
    // writes a null or undefined field as an empty string.
    EXPECT_EQ(eval("[b.isReady, b.isAtBottom, typeof b.show, typeof b.hide, b.onerror].join()"),
              "false,false,function,function,");
}

TEST_F(QZBindingAdBannerTest, ALandscapeApplicationGetsTheLandscapeSizeOnly)
{
    // Set before makeView, so the banner is created for a landscape application; its width follows
    // the 568-point view.
    platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeLeft");
    makeView(568, 320);
    eval(kHarness);
    eval("var b = makeBanner();");
    const AdBannerView& banner = *binding("b")->bannerView();
    EXPECT_EQ(banner.requiredContentSizes(), std::vector{AdBannerView::ContentSize::Landscape});
    EXPECT_EQ(banner.currentContentSize(), AdBannerView::ContentSize::Landscape);
    EXPECT_EQ(banner.frame().width, 568);
    EXPECT_EQ(banner.frame().height, AdBannerView::kLandscapeHeight);
}

// Each row: script steps with ad network reports between them, then the
// banner's state, the events heard and isReady.
struct BannerStateCase {
    const char* name;
    std::vector<std::string> steps; // "load", "fail" or a script
    const char* state;
    const char* heard;
    bool ready;
};

// Prints only the row's name, so failure output names the case and does not dump its fields.
void PrintTo(const BannerStateCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingAdBannerStateTest : public QZBindingAdBannerTest,
                                   public ::testing::WithParamInterface<BannerStateCase> {};

TEST_P(QZBindingAdBannerStateTest, StepsLeaveTheBannerAsExpected)
{
    const BannerStateCase& c = GetParam();
    makeView(320, 320);
    eval(kHarness);
    eval("var b = makeBanner();");
    // "load" and "fail" are network reports; any other string is run as script.
    for (const std::string& step : c.steps) {
        if (step == "load")
            load();
        else if (step == "fail")
            fail();
        else
            eval(step);
    }
    EXPECT_EQ(state("b"), c.state);
    EXPECT_EQ(eval("heard.join('|')"), c.heard);
    EXPECT_EQ(evalBool("b.isReady"), c.ready);
}

// All rows use a 320-point-tall view, so y=270 is the bottom placement: 320 − 270 leaves 50 points
// for the banner. show() before any load only marks the banner as wanted, and the first load then
// shows it. An error hides a banner that is showing, but isReady stays true once a load has come.
// In BackToTop, the written values 1 and '' act as true and false.
const BannerStateCase kBannerStates[] = {
    {"LoadAlone", {"load"}, "hidden y=0", "load:load:true", true},
    {"ShowAfterLoad", {"load", "b.show()"}, "shown y=0", "load:load:true", true},
    {"ShowBeforeLoadWaitsForIt", {"b.show()"}, "hidden y=0", "", false},
    {"TheFirstLoadShowsAWantedBanner", {"b.show()", "load"}, "shown y=0", "load:load:true", true},
    {"HideThenLoadStaysHidden", {"b.show()", "b.hide()", "load"}, "hidden y=0", "load:load:true", true},
    {"ShowAtBottom", {"b.isAtBottom = true", "load", "b.show()"}, "shown y=270", "load:load:true", true},
    {"BackToTop", {"b.isAtBottom = 1", "b.isAtBottom = ''", "load", "b.show()"}, "shown y=0", "load:load:true", true},
    {"HideAfterShow", {"load", "b.show()", "b.hide()"}, "hidden y=0", "load:load:true", true},
    {"ErrorBeforeLoad", {"b.show()", "fail"}, "hidden y=0", "error:false", false},
    {"ErrorHidesAShownBanner", {"load", "b.show()", "fail"}, "hidden y=0", "load:load:true|error:true", true},
    {"ShowAfterErrorUnhidesAReadyBanner", {"load", "fail", "b.show()"}, "shown y=0", "load:load:true|error:true", true},
    {"TheNextLoadAfterAnErrorShowsAgain", {"b.show()", "load", "fail", "load"}, "shown y=0",
     "load:load:true|error:true|load:load:true", true},
};

// The test names come from the rows' names, which are all different and made only of letters.
INSTANTIATE_TEST_SUITE_P(Table, QZBindingAdBannerStateTest, ::testing::ValuesIn(kBannerStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingAdBannerTest, LoadAndErrorAreLoggedAndABannerShownComesToTheFront)
{
    makeView(320, 320);
    eval(kHarness);
    eval("var first = makeBanner(); var second = makeBanner(); first.show();");
    load();
    // Both banners log their own load, which gives two lines even though only one was shown.
    EXPECT_EQ(loggedCount("AdBanner: Ad loaded"), 2u);
    // A shown banner is the last subview of the script view, which puts it in front of the rest.
    EXPECT_EQ(view_->subviews().back(), binding("first")->bannerView());
    eval("second.show();");
    EXPECT_EQ(view_->subviews().back(), binding("second")->bannerView());
    fail();
    EXPECT_TRUE(logged("AdBanner: Failed to receive Ad. Error: 3 - No ad inventory"));
}

TEST_F(QZBindingAdBannerTest, ThePlacementIsMadeAtTheWriteOnly)
{
    makeView(320, 320);
    eval(kHarness);
    eval("var b = makeBanner(); b.isAtBottom = true;");
    EXPECT_EQ(state("b"), "hidden y=270");
    // The frame change comes after the write, and the banner stays at 270, so the position is
    // worked out only when isAtBottom is written.
    view_->setFrame({0, 0, 320, 480});
    EXPECT_EQ(state("b"), "hidden y=270");
    EXPECT_TRUE(evalBool("b.isAtBottom === true"));
}

TEST_F(QZBindingAdBannerTest, ALateReportAfterTheBindingWentReachesNothing)
{
    makeView(320, 320);
    eval(kHarness);
    eval("var b = makeBanner();");
    // The native view is kept alive here, so it outlives the script object, the collection and the
    // view.
    std::shared_ptr<AdBannerView> banner = binding("b")->bannerView();
    ASSERT_TRUE(banner);
    eval("b = null;");
    collectGarbage();
    destroyView();
    EXPECT_EQ(banner->delegate(), nullptr);
    EXPECT_EQ(banner->superview(), nullptr);
    // Reports sent straight to the native view after its delegate was cleared must not come back
    // as a logged load.
    banner->receiveLoad();
    banner->receiveFailure({1, "late"});
    settle();
    EXPECT_FALSE(logged("AdBanner: Ad loaded"));
}

TEST_F(QZBindingAdBannerTest, TheCaptureShowsTheBannerOverTheGamesPixels)
{
    // At scale 1 the captured pixels match points one to one, so the frame is 320×480 and the
    // banner covers rows 430 to 479.
    platform::Screen::main().configure(320, 480, 1);
    platform::GLLayer::setCaptureEnabled(true);
    makeView(320, 480);
    auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 480});
    auto root = std::make_shared<platform::ViewController>();
    root->setView(view_);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    eval(kHarness);
    eval("var c = new Quazel.Canvas(); var g = c.getContext('2d');"
         "g.fillStyle = '#00ff00'; g.fillRect(0, 0, 320, 480);"
         "var b = makeBanner(); b.isAtBottom = true; b.show();");
    load();
    tick();
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    // The green fill is sampled well away from the banner to check that the game was captured at
    // all.
    expectPixel(capturedPixel(frame, 160, 100), {0, 255, 0, 255}, "the game");
    // The banner's blue over the bottom 50 points.
    const Pixel inside = capturedPixel(frame, 20, 450);
    // The banner is only checked for little green and strong blue, which allows for its exact
    // colour and any blending.
    EXPECT_LT(inside[1], 120);
    EXPECT_GT(inside[2], 150);
    // Row 420 lies just above the 50-point banner, so it must still be plain game pixels.
    expectPixel(capturedPixel(frame, 20, 420), {0, 255, 0, 255}, "the game above the banner");
    // Hidden, the game's pixels show again.
    eval("b.hide(); g.fillRect(0, 0, 1, 1);");
    tick();
    expectPixel(capturedPixel(frame, 20, 450), {0, 255, 0, 255}, "the game under the hidden banner");
    // Released inside the test, so that the window and its controller are gone before the
    // fixture's teardown runs.
    window.reset();
    root.reset();
}

} // namespace
