#include "support/ScriptViewFixture.h"

#include "canvas/text/QZFontRegistry.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/media/AudioSession.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/Clock.h"
#include "platform/system/Device.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/ui/IdleTimer.h"
#include "platform/net/Reachability.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/system/URLOpener.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::AlertPresenter;
using platform::URLOpener;

class QZBindingQuazelCoreTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        AlertPresenter::shared().clearQueuedAnswers();
        AlertPresenter::shared().clearShownAlerts();
        URLOpener::shared().setRecordOnly(true);
        URLOpener::shared().clearRecordedURLs();
        platform::Reachability::clearOverride();
        makeView();
        eval("var q = new Quazel.QuazelCore(); var calls = [];");
    }

    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        platform::Reachability::clearOverride();
    }

    std::string calls() { return eval("calls.join(',')"); }

    // Lets the run loop deliver what waits (alert answers), a bounded number
    // of times.
    void drainRunLoop()
    {
        for (int i = 0; i < 50 && platform::RunLoop::main().iterate(false); ++i) {
        }
    }

    void answer(int button, std::string text = {})
    {
        AlertPresenter::shared().queueAnswer({button, std::move(text)});
    }

    // The core object's link plus the view's own.
    size_t coreLinks() const { return platform::DisplayRefresh::shared().activeLinkCount() - 1; }
};

// ---- Script surface ------------------------------------------------------------

TEST_F(QZBindingQuazelCoreTest, IsAQuazelClass)
{
    EXPECT_EQ(eval("q instanceof Quazel.QuazelCore"), "true");
    EXPECT_EQ(eval("typeof q.requestAnimationFrame"), "function");
}

struct TooFewCase {
    const char* name;
    const char* call;
};

class CoreTooFewArgumentsTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<TooFewCase> {};

TEST_P(CoreTooFewArgumentsTest, DoesNothingAndYieldsUndefined)
{
    clearLog();
    EXPECT_EQ(eval(std::string("typeof ") + GetParam().call), "undefined");
    drainRunLoop();
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(AlertPresenter::shared().shownAlerts().empty());
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty());
    EXPECT_EQ(coreLinks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Members, CoreTooFewArgumentsTest,
    ::testing::Values(TooFewCase {"Log", "q.log()"}, TooFewCase {"Load", "q.load()"},
                      TooFewCase {"Include", "q.include()"}, TooFewCase {"LoadFont", "q.loadFont()"},
                      TooFewCase {"RequireModule", "q.requireModule('m', {})"}, TooFewCase {"OpenURL", "q.openURL()"},
                      TooFewCase {"GetText", "q.getText('t', 'm')"},
                      TooFewCase {"RequestAnimationFrame", "q.requestAnimationFrame()"},
                      TooFewCase {"CancelAnimationFrame", "q.cancelAnimationFrame()"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingQuazelCoreTest, LogWritesTheFirstArgument)
{
    eval("q.log('hello', 'ignored'); q.log(12.5); q.log({ toString: function () { return 'object'; } });");
    EXPECT_TRUE(logged("JS hello"));
    EXPECT_TRUE(logged("JS 12.5"));
    EXPECT_TRUE(logged("JS object"));
}

// A script's lines print as written, but for the user information of the
// addresses in them.
TEST_F(QZBindingQuazelCoreTest, LogChangesOnlyTheUserInformationOfAddresses)
{
    struct Case {
        const char* logged;
        const char* shown;
    };
    const Case cases[] = {
        {"docs at https://example.com, questions to dev@example.com", nullptr},
        {"{\"url\":\"http://api.example.com\",\"owner\":\"ops@example.com\"}", nullptr},
        {"x = 1; // TODO ask bob@example.com", nullptr},
        {"http://example.com is down, ping admin@example.com", nullptr},
        {"score saved: //player @alice 42", nullptr},
        {"see <http://example.com> or <mailto:me@example.com>", nullptr},
        {"'http://example.com' 'a@b'", nullptr},
        {"fetching http://carol:hunter2@example.com/a, then http://example.com/b",
         "fetching http://***@example.com/a, then http://example.com/b"},
        {"\"//bob:p%40ss@host/x\"", "\"//***@host/x\""},
    };
    for (const Case& c : cases) {
        std::string literal;
        for (char ch : std::string(c.logged)) {
            if (ch == '\\' || ch == '\'')
                literal += '\\';
            literal += ch;
        }
        eval("q.log('" + literal + "');");
        const std::string shown = c.shown ? c.shown : c.logged;
        EXPECT_TRUE(logged("JS " + shown)) << c.logged << "\n" << logText();
    }
}

TEST_F(QZBindingQuazelCoreTest, LoadIsNotSupportedByTheApplication)
{
    eval("q.load('other.js');");
    EXPECT_TRUE(logged("Error: Current UIApplicationDelegate does not support loadViewControllerWithScriptAtPath."));
}

TEST_F(QZBindingQuazelCoreTest, IncludeEvaluatesAFileOfTheApplicationFolder)
{
    writeResource("App/lib/extra.js", "var included = 40 + 2;");
    eval("q.include('lib/extra.js');");
    EXPECT_EQ(eval("included"), "42");
    eval("q.include('missing.js');");
    EXPECT_TRUE(logged("Error: The script missing.js does not exist or appears to be empty."));
}

TEST_F(QZBindingQuazelCoreTest, RequireModulePassesModuleAndExports)
{
    writeResource("App/math.js", "exports.answer = 42; module.loaded = true; 'result';");
    EXPECT_EQ(eval("var m = { exports: {} }; q.requireModule('math', m, m.exports)"), "undefined");
    EXPECT_EQ(eval("m.exports.answer + ',' + m.loaded"), "42,true");
    EXPECT_TRUE(logged("Loading Module: math"));
}

TEST_F(QZBindingQuazelCoreTest, LoadFontRegistersTheFileByItsPostScriptName)
{
    const std::string font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "no test font";
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    std::filesystem::copy_file(font, resourceDir_ + "/App/fonts/sans.ttf");
    writeResource("App/fonts/broken.ttf", "not a font");

    eval("q.loadFont('fonts/sans.ttf'); q.loadFont('fonts/missing.ttf'); q.loadFont('fonts/broken.ttf');");
    EXPECT_TRUE(logged("Loaded Font: LiberationSans"));
    EXPECT_TRUE(logged("Failed to load font. Data at path is null"));
    EXPECT_NE(logText().find("Failed to load font: "), std::string::npos);
    EXPECT_EQ(QZFontRegistry::shared().pathForName("LiberationSans"), resourceDir_ + "/App/fonts/sans.ttf");
}

// ---- Device and screen facts ----------------------------------------------------

struct AgentCase {
    const char* name;
    const char* machine;
    platform::Device::Idiom idiom;
    const char* version;
    const char* userAgent;
};

class CoreUserAgentTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<AgentCase> {};

TEST_P(CoreUserAgentTest, NamesTheDeviceAndTheSystemVersion)
{
    const AgentCase& c = GetParam();
    platform::Device::current().setMachine(c.machine);
    platform::Device::current().setUserInterfaceIdiom(c.idiom);
    platform::Device::current().setSystemVersion(c.version);
    EXPECT_EQ(eval("q.userAgent"), c.userAgent);
    // The platform is the raw machine name.
    EXPECT_EQ(eval("q.platform"), c.machine);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CoreUserAgentTest,
    ::testing::Values(
        AgentCase {"DesktopPhone", "x86_64", platform::Device::Idiom::Phone, "6.1.0",
                   "Quazel/1.5 (iPhone Simulator; OS 6.1.0)"},
        AgentCase {"DesktopPad", "x86_64", platform::Device::Idiom::Pad, "6.1.0", "Quazel/1.5 (iPad Simulator; OS 6.1.0)"},
        AgentCase {"OldDesktopPad", "i386", platform::Device::Idiom::Pad, "5.0", "Quazel/1.5 (iPad Simulator; OS 5.0)"},
        AgentCase {"Handset", "iPhone5,2", platform::Device::Idiom::Phone, "7.1", "Quazel/1.5 (iPhone5,2; OS 7.1)"},
        AgentCase {"ArmBoard", "aarch64", platform::Device::Idiom::Pad, "6.1", "Quazel/1.5 (aarch64; OS 6.1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingQuazelCoreTest, PlatformIsCutToTheMachineNameBuffer)
{
    platform::Device::current().setMachine(std::string(40, 'm'));
    EXPECT_EQ(eval("q.platform"), std::string(31, 'm'));
}

TEST_F(QZBindingQuazelCoreTest, ScreenFacts)
{
    destroyView();
    makeView(400, 300);
    platform::Screen::main().configure(400, 300, 3);
    eval("var q = new Quazel.QuazelCore();");
    EXPECT_EQ(eval("q.screenWidth + 'x' + q.screenHeight + '@' + q.devicePixelRatio"), "400x300@3");
    EXPECT_EQ(eval("q.appVersion"), "1.5");
}

TEST_F(QZBindingQuazelCoreTest, PerformanceNowCountsMillisecondsSinceTheObjectWasMade)
{
    platform::Clock::advance(0.25);
    EXPECT_NEAR(evalNumber("q.performanceNow()"), 250, 1e-6);
}

struct OrientationCase {
    const char* name;
    int orientation;
    int degrees;
};

class CoreOrientationTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(CoreOrientationTest, ReadsDegrees)
{
    platform::StatusBar::shared().setOrientation(GetParam().orientation);
    EXPECT_EQ(evalNumber("q.orientation"), GetParam().degrees);
}

INSTANTIATE_TEST_SUITE_P(Orientations, CoreOrientationTest,
                         ::testing::Values(OrientationCase {"Portrait", 1, 0}, OrientationCase {"UpsideDown", 2, 180},
                                           OrientationCase {"LandscapeRight", 3, 90},
                                           OrientationCase {"LandscapeLeft", 4, -90},
                                           OrientationCase {"Unknown", 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingQuazelCoreTest, OrientationStartsAsTheBundleSays)
{
    platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeLeft");
    EXPECT_EQ(evalNumber("q.orientation"), -90);
    platform::Bundle::main().setInfoValue("UIInterfaceOrientation", "");
    EXPECT_EQ(evalNumber("q.orientation"), 0);
}

TEST_F(QZBindingQuazelCoreTest, LanguageIsTheFirstPreferredLanguage)
{
    setenv("LANGUAGE", "fr_CA:en", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(eval("q.language"), "fr-CA");
    unsetenv("LANGUAGE");
    EXPECT_EQ(eval("q.language"), "de-DE");
}

// ---- Network ---------------------------------------------------------------------

struct OnLineCase {
    const char* name;
    std::optional<uint32_t> flags;
    bool onLine;
};

class CoreOnLineTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<OnLineCase> {};

TEST_P(CoreOnLineTest, FollowsTheReachabilityFlags)
{
    platform::Reachability::overrideFlags(GetParam().flags);
    EXPECT_EQ(evalBool("q.onLine"), GetParam().onLine);
}

INSTANTIATE_TEST_SUITE_P(Flags, CoreOnLineTest,
                         ::testing::Values(OnLineCase {"Unreadable", std::nullopt, false},
                                           OnLineCase {"None", 0u, false}, OnLineCase {"Reachable", 0x2u, true},
                                           OnLineCase {"ReachableDirect", 0x20002u, true},
                                           OnLineCase {"ConnectionRequired", 0x6u, false},
                                           OnLineCase {"RequiredOnly", 0x4u, false},
                                           OnLineCase {"OnTrafficOnDemand", 0x28u, true},
                                           OnLineCase {"OnDemandNeedsConnection", 0x2Cu, true},
                                           OnLineCase {"OnDemandNeedsTheUser", 0x38u, false},
                                           OnLineCase {"OnTrafficOnly", 0x8u, false},
                                           OnLineCase {"OnDemandOnly", 0x20u, false},
                                           OnLineCase {"LocalAddressOnly", 0x10000u, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Idle timer and audio session ------------------------------------------------------

TEST_F(QZBindingQuazelCoreTest, AllowSleepModeSwitchesTheIdleTimer)
{
    platform::IdleTimer::shared().setDisabled(false);
    EXPECT_EQ(eval("q.allowSleepMode"), "true");
    eval("q.allowSleepMode = 0;");
    EXPECT_TRUE(platform::IdleTimer::shared().isDisabled());
    EXPECT_EQ(eval("q.allowSleepMode"), "false");
    eval("q.allowSleepMode = 'yes';");
    EXPECT_FALSE(platform::IdleTimer::shared().isDisabled());
}

TEST_F(QZBindingQuazelCoreTest, AudioSessionTakesOnlyItsExactNames)
{
    EXPECT_EQ(eval("q.audioSession"), "ambient");
    EXPECT_EQ(eval("q.otherAudioPlaying"), "false");
    struct Write {
        const char* value;
        const char* reads;
    };
    const Write writes[] = {
        {"'Playback'", "ambient"},      {"'playback'", "playback"},   {"'playback '", "playback"},
        {"2", "playback"},              {"'solo-ambient'", "solo-ambient"}, {"null", "solo-ambient"},
        {"'ambient'", "ambient"},
    };
    for (const Write& write : writes) {
        eval(std::string("q.audioSession = ") + write.value + ";");
        EXPECT_EQ(eval("q.audioSession"), write.reads) << write.value;
    }
    eval("q.audioSession = 'playback';");
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::Category::Playback);
}

// ---- openURL -----------------------------------------------------------------------

TEST_F(QZBindingQuazelCoreTest, OpenURLWithoutMessageOpensAtOnce)
{
    eval("q.openURL('http://example.com/a'); q.openURL('mailto:a@example.com', 'ask', 'no');");
    EXPECT_EQ(URLOpener::shared().recordedURLs(),
              (std::vector<std::string> {"http://example.com/a", "mailto:a@example.com"}));
    EXPECT_TRUE(AlertPresenter::shared().shownAlerts().empty());
}

TEST_F(QZBindingQuazelCoreTest, OpenURLWithMessageAsksFirst)
{
    answer(0);
    answer(1);
    eval("q.openURL('https://example.com/no', 'Leave the game?');");
    ASSERT_EQ(AlertPresenter::shared().shownAlerts().size(), 1u);
    const AlertPresenter::Alert& alert = AlertPresenter::shared().shownAlerts()[0];
    EXPECT_EQ(alert.title, "Open Browser?");
    EXPECT_EQ(alert.message, "Leave the game?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string> {"Cancel", "Ok"}));
    EXPECT_FALSE(alert.textInput);
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty()); // nothing before the answer
    drainRunLoop();
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty()); // "Cancel"

    eval("q.openURL('https://example.com/yes', 'Leave the game?');");
    drainRunLoop();
    EXPECT_EQ(URLOpener::shared().recordedURLs(), (std::vector<std::string> {"https://example.com/yes"}));
}

TEST_F(QZBindingQuazelCoreTest, SecondOpenURLReplacesTheWaitingOne)
{
    answer(1);
    answer(1);
    eval("q.openURL('http://first.example', 'a'); q.openURL('http://second.example', 'b');");
    drainRunLoop();
    // The first alert answers with what waits then; the second finds nothing.
    EXPECT_EQ(URLOpener::shared().recordedURLs(), (std::vector<std::string> {"http://second.example"}));
}

constexpr const char* kNotOpened = "Error: Not opening the URL";

struct SchemeCase {
    const char* name;
    const char* url;
    // How the line that says why it is not opened begins; null: opened.
    const char* refusal;
};

class CoreOpenURLSchemeTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(CoreOpenURLSchemeTest, HandsOnlyWebAndMailURLsToThePlatform)
{
    eval(std::string("q.openURL(") + GetParam().url + ");");
    EXPECT_EQ(URLOpener::shared().recordedURLs().size(), GetParam().refusal ? 0u : 1u);
    if (GetParam().refusal) {
        EXPECT_NE(logText().find(GetParam().refusal), std::string::npos) << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, CoreOpenURLSchemeTest,
    ::testing::Values(SchemeCase {"Http", "'http://example.com'", nullptr},
                      SchemeCase {"HttpsUpperCase", "'HTTPS://EXAMPLE.COM'", nullptr},
                      SchemeCase {"Mailto", "'mailto:someone@example.com'", nullptr},
                      SchemeCase {"File", "'file:///etc/passwd'", kNotOpened},
                      SchemeCase {"Script", "'javascript:alert(1)'", kNotOpened},
                      SchemeCase {"Option", "'--help'", kNotOpened}, SchemeCase {"Program", "'/bin/sh'", kNotOpened},
                      SchemeCase {"Space", "'http://example.com/a b'",
                                  "Error: Refused the address http://example.com/a b: it holds a space"},
                      SchemeCase {"NewLine", "'http://example.com/\\n--x'",
                                  "Error: Refused the address http://example.com/?--x: it holds a control character"},
                      SchemeCase {"NextLine", "'http://example.com/\\u0085--x'",
                                  "Error: Refused the address http://example.com/?--x: it holds a control character"},
                      SchemeCase {"LineSeparator", "'http://example.com/\\u2028--x'",
                                  "Error: Refused the address http://example.com/?--x: it holds a line separator"},
                      SchemeCase {"Empty", "''", kNotOpened}, SchemeCase {"SchemeOnly", "'http:'", kNotOpened},
                      SchemeCase {"Undefined", "undefined", kNotOpened}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- getText ---------------------------------------------------------------------

TEST_F(QZBindingQuazelCoreTest, GetTextCallsBackWithTheAnswer)
{
    answer(1, "Ada");
    answer(0, "typed, then cancelled");
    eval("q.getText('Name', 'Your name?', function (text) { calls.push('[' + text + ']'); });");
    ASSERT_EQ(AlertPresenter::shared().shownAlerts().size(), 1u);
    const AlertPresenter::Alert& alert = AlertPresenter::shared().shownAlerts()[0];
    EXPECT_EQ(alert.title, "Name");
    EXPECT_EQ(alert.message, "Your name?");
    EXPECT_TRUE(alert.textInput);
    EXPECT_EQ(calls(), ""); // answers come later, never inside the call
    drainRunLoop();
    EXPECT_EQ(calls(), "[Ada]");

    eval("q.getText('Name', 'Your name?', function (text) { calls.push('[' + text + ']'); });");
    drainRunLoop();
    EXPECT_EQ(calls(), "[Ada],[]");
}

// The callback asks again: the new callback must survive the answer that
// is running, protected, and get the next answer.
TEST_F(QZBindingQuazelCoreTest, GetTextFromItsOwnCallbackKeepsTheNewCallback)
{
    answer(1, "first");
    answer(1, "second");
    eval("q.getText('t', 'm', function (a) {"
         "  calls.push('1:' + a);"
         "  q.getText('t', 'm', function (b) { calls.push('2:' + b); });"
         "});");
    drainRunLoop();
    collectGarbage();
    collectGarbage();
    drainRunLoop();
    collectGarbage();
    EXPECT_EQ(calls(), "1:first,2:second");
}

TEST_F(QZBindingQuazelCoreTest, GetTextWithoutACallableCallback)
{
    answer(1, "x");
    answer(1, "y");
    eval("q.getText('t', 'm', null); q.getText('t', 'm', 42);");
    drainRunLoop();
    EXPECT_EQ(AlertPresenter::shared().shownAlerts().size(), 2u);
    EXPECT_EQ(AlertPresenter::shared().queuedAnswerCount(), 0u);
}

TEST_F(QZBindingQuazelCoreTest, GetTextCallbackThatThrowsIsDroppedAnyway)
{
    answer(1, "x");
    eval("q.getText('t', 'm', function () { calls.push('c'); throw new Error('text failed'); });");
    drainRunLoop();
    EXPECT_TRUE(logged("Error: text failed at line 1 in test.js"));
    EXPECT_EQ(calls(), "c");
}

TEST_F(QZBindingQuazelCoreTest, AnswerAfterTheViewWentCallsNothing)
{
    answer(1, "late");
    answer(1);
    eval("q.getText('t', 'm', function () { calls.push('late'); }); q.openURL('http://late.example', 'm');");
    destroyView();
    drainRunLoop();
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty());
}

// ---- Animation frames -----------------------------------------------------------------

TEST_F(QZBindingQuazelCoreTest, AnimationFrameIdsStartAtOneInEveryFrame)
{
    EXPECT_EQ(eval("q.requestAnimationFrame(function () { calls.push('a'); })"), "1");
    EXPECT_EQ(eval("q.requestAnimationFrame(function () { calls.push('b'); })"), "2");
    tick();
    EXPECT_EQ(calls(), "a,b");
    EXPECT_EQ(eval("q.requestAnimationFrame(function () { calls.push('c'); })"), "1");
    tick();
    EXPECT_EQ(calls(), "a,b,c");
}

TEST_F(QZBindingQuazelCoreTest, RequestDuringAnUpdateRunsAtTheNextOne)
{
    eval("var frames = 0; function loop(t) { calls.push(++frames); if (frames < 3) q.requestAnimationFrame(loop); }"
         "q.requestAnimationFrame(loop);");
    EXPECT_EQ(coreLinks(), 1u);
    tick();
    EXPECT_EQ(calls(), "1");
    EXPECT_EQ(coreLinks(), 1u);
    tick();
    EXPECT_EQ(calls(), "1,2");
    tick();
    EXPECT_EQ(calls(), "1,2,3");
    EXPECT_EQ(coreLinks(), 0u); // no request left: the link is dropped
    tick();
    EXPECT_EQ(calls(), "1,2,3");
    eval("q.requestAnimationFrame(function () { calls.push('again'); });");
    EXPECT_EQ(coreLinks(), 1u); // and made again at the next request
    tick();
    EXPECT_EQ(calls(), "1,2,3,again");
}

TEST_F(QZBindingQuazelCoreTest, AllCallbacksOfOneUpdateGetTheSameTime)
{
    platform::Clock::advance(0.5);
    eval("q.requestAnimationFrame(function (t) { calls.push(t); });"
         "q.requestAnimationFrame(function (t) { calls.push(t); });");
    tick();
    EXPECT_EQ(eval("calls.length"), "2");
    EXPECT_EQ(eval("calls[0] === calls[1]"), "true");
    EXPECT_NEAR(evalNumber("calls[0]"), 500, 1e-6);
}

TEST_F(QZBindingQuazelCoreTest, AnimationFramesRunWhileTheViewIsPaused)
{
    view_->pause();
    eval("q.setTimeout(function () { calls.push('timer'); }, 0);"
         "q.requestAnimationFrame(function () { calls.push('frame'); });");
    tick();
    EXPECT_EQ(calls(), "frame");
    view_->resume();
    tick();
    EXPECT_EQ(calls(), "frame,timer");
}

struct CancelCase {
    const char* name;
    const char* id;
    const char* ran;
};

class CoreCancelAnimationFrameTest : public QZBindingQuazelCoreTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CoreCancelAnimationFrameTest, CancelsOnlyAPendingRequest)
{
    eval("q.requestAnimationFrame(function () { calls.push('a'); });"
         "q.requestAnimationFrame(function () { calls.push('b'); });");
    eval(std::string("q.cancelAnimationFrame(") + GetParam().id + ");");
    tick();
    EXPECT_EQ(calls(), GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(Ids, CoreCancelAnimationFrameTest,
                         ::testing::Values(CancelCase {"First", "1", "b"}, CancelCase {"Second", "2", "a"},
                                           CancelCase {"Fraction", "2.7", "a"}, CancelCase {"BelowOne", "0.5", "a,b"},
                                           CancelCase {"Zero", "0", "a,b"}, CancelCase {"Negative", "-1", "a,b"},
                                           CancelCase {"PastTheEnd", "3", "a,b"}, CancelCase {"NaN", "NaN", "a,b"},
                                           CancelCase {"Infinity", "Infinity", "a,b"},
                                           CancelCase {"NegativeInfinity", "-Infinity", "a,b"},
                                           CancelCase {"Huge", "1e300", "a,b"}, CancelCase {"NumericString", "'2'", "a"},
                                           CancelCase {"Undefined", "undefined", "a,b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingQuazelCoreTest, CancelDuringAnUpdateNamesTheCallbacksOfThatUpdate)
{
    eval("q.requestAnimationFrame(function () {"
         "  calls.push('a');"
         "  q.cancelAnimationFrame(2);"           // b, not yet run: cancelled
         "  q.cancelAnimationFrame(1);"           // a itself, already running: nothing
         "  var id = q.requestAnimationFrame(function () { calls.push('next'); });"
         "  q.cancelAnimationFrame(id);"          // id 1 names a in this update, not the new request
         "});"
         "q.requestAnimationFrame(function () { calls.push('b'); });"
         "q.requestAnimationFrame(function () { calls.push('c'); q.cancelAnimationFrame(1); });");
    tick();
    EXPECT_EQ(calls(), "a,c");
    tick();
    EXPECT_EQ(calls(), "a,c,next");
}

TEST_F(QZBindingQuazelCoreTest, RequestsThatCannotBeCalledAreSkipped)
{
    EXPECT_EQ(eval("q.requestAnimationFrame(null)"), "1");
    EXPECT_EQ(eval("q.requestAnimationFrame(undefined)"), "2");
    EXPECT_EQ(eval("q.requestAnimationFrame({})"), "3");
    EXPECT_EQ(eval("q.requestAnimationFrame(function () { calls.push('f'); })"), "4");
    eval("q.cancelAnimationFrame(1);");
    clearLog();
    tick();
    EXPECT_EQ(calls(), "f");
    EXPECT_EQ(logText(), "");
}

TEST_F(QZBindingQuazelCoreTest, CallbackThatThrowsDoesNotStopTheUpdate)
{
    eval("q.requestAnimationFrame(function () { throw new Error('frame failed'); });"
         "q.requestAnimationFrame(function () { calls.push('after'); });");
    tick();
    EXPECT_EQ(calls(), "after");
    EXPECT_TRUE(logged("Error: frame failed at line 1 in test.js"));
}

TEST_F(QZBindingQuazelCoreTest, TeardownWithAPendingAnimationFrame)
{
    eval("q.requestAnimationFrame(function () { calls.push('never'); });");
    EXPECT_EQ(coreLinks(), 1u);
    destroyView();
    EXPECT_EQ(platform::DisplayRefresh::shared().activeLinkCount(), 0u);
    tick(2);
    SUCCEED();
}

TEST_F(QZBindingQuazelCoreTest, CollectedCoreObjectStopsItsDisplayLink)
{
    eval("(function () { var core = new Quazel.QuazelCore();"
         "  core.requestAnimationFrame(function () { calls.push('orphan'); }); })();");
    EXPECT_EQ(coreLinks(), 1u);
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(coreLinks(), 0u);
    tick(2); // drains the unprotects queued while collecting
    collectGarbage();
    EXPECT_EQ(calls(), "");
}

TEST_F(QZBindingQuazelCoreTest, CoreObjectLetGoByItsOwnCallback)
{
    eval("var other = new Quazel.QuazelCore();"
         "other.requestAnimationFrame(function () { other = null; calls.push('first'); });"
         "other.requestAnimationFrame(function () { calls.push('second'); });");
    tick();
    collectGarbage();
    collectGarbage();
    tick(2);
    EXPECT_EQ(calls(), "first,second");
}

} // namespace
