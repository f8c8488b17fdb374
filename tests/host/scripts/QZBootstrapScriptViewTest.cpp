// The bootstrap in the real script view, on the real bindings.
#include "support/ScriptViewFixture.h"

#include "host/scripts/QZBootstrapScript.h"
#include "platform/system/Bundle.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/Touch.h"

#include <memory>
#include <ostream>
#include <string>

namespace {

class QZBootstrapScriptViewTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        platform::KeyboardFocus::shared().setRefusesFocusChanges(false);
        platform::KeyboardFocus::shared().dismiss();
    }

    void bootstrap()
    {
        makeView(320, 568);
        clearLog();
        ASSERT_NE(QZBootstrapScript::evaluate(*view_), nullptr) << logText();
        eval("var log = [];");
    }
};

TEST_F(QZBootstrapScriptViewTest, BuildsTheWorldOnTheRealBindings)
{
    bootstrap();
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(view_->hasScreenCanvas());
    EXPECT_EQ(eval("[quazel instanceof Quazel.QuazelCore, canvas instanceof Quazel.Canvas, canvas.type,"
                   " localStorage instanceof Quazel.LocalStorage, innerWidth, innerHeight, typeof document.createElement,"
                   " typeof performance.now()].join()"),
              "true,true,canvas,true,320,568,function,number");
}

TEST_F(QZBootstrapScriptViewTest, SourceURLNamesTheBundle)
{
    EXPECT_EQ(QZBootstrapScript::sourceURL(), platform::Bundle::main().bundleIdentifier() + "/quazel.js");
}

TEST_F(QZBootstrapScriptViewTest, ConsoleWritesToTheLog)
{
    bootstrap();
    eval("console.log('a', 1, {b: 2});");
    EXPECT_TRUE(logged("JS LOG: a 1 {\"b\":2}")) << logText();
}

TEST_F(QZBootstrapScriptViewTest, ScriptElementRunsItsFileThenLoad)
{
    writeResource("App/lib/extra.js", "log.push('ran'); window.extra = 42;");
    bootstrap();
    eval("var s = document.createElement('script'); s.src = 'lib/extra.js';"
         "s.onload = function (e) { log.push(e.type + ':' + window.extra); };"
         "s.onerror = function () { log.push('error'); };"
         "document.body.appendChild(s);");
    EXPECT_EQ(eval("log.join()"), "");
    tick();
    EXPECT_EQ(eval("log.join()"), "ran,load:42");
    tick();
    EXPECT_EQ(eval("log.join()"), "ran,load:42");
}

struct FailingScriptCase {
    const char* name;
    const char* file;     // written to App/lib/bad.js unless null
    const char* expected; // a line of the log
};

// ctest shows the case by its name.
void PrintTo(const FailingScriptCase& value, std::ostream* out)
{
    *out << value.name;
}

class QZBootstrapFailingScriptTest : public QZBootstrapScriptViewTest,
                                     public ::testing::WithParamInterface<FailingScriptCase> {};

TEST_P(QZBootstrapFailingScriptTest, CallsOnerrorNotOnload)
{
    if (GetParam().file)
        writeResource("App/lib/bad.js", GetParam().file);
    bootstrap();
    eval("var s = document.createElement('script'); s.src = 'lib/bad.js';"
         "s.onload = function () { log.push('load'); };"
         "s.onerror = function (e) { log.push(e.type + ':' + (e.currentTarget === s)); };"
         "document.body.appendChild(s);"
         "var quiet = document.createElement('script'); quiet.src = 'lib/bad.js';"
         "quiet.onload = function () { log.push('quiet load'); };"
         "document.body.appendChild(quiet);");
    tick();
    EXPECT_EQ(eval("log.join()"), "error:true");
    EXPECT_TRUE(logged(GetParam().expected)) << logText();
}

const FailingScriptCase kFailingScripts[] = {
    {"Missing", nullptr, "Error: The script lib/bad.js does not exist or appears to be empty."},
    {"Throws", "throw new Error('broken');", "Error: broken at line 1 in lib/bad.js"},
    {"Empty", "", "Error: The script lib/bad.js does not exist or appears to be empty."},
};
INSTANTIATE_TEST_SUITE_P(Bootstrap, QZBootstrapFailingScriptTest, ::testing::ValuesIn(kFailingScripts),
                         [](const ::testing::TestParamInfo<FailingScriptCase>& info) { return info.param.name; });

TEST_F(QZBootstrapScriptViewTest, IncludeTellsWhetherTheScriptRan)
{
    writeResource("App/ok.js", "var okRan = true;");
    writeResource("App/throws.js", "throw 1;");
    bootstrap();
    EXPECT_EQ(eval("[quazel.include('ok.js'), quazel.include('throws.js'), quazel.include('none.js'), okRan].join()"),
              "true,false,false,true");
}

TEST_F(QZBootstrapScriptViewTest, DOMContentLoadedAndTimersRunAtTheNextFrame)
{
    bootstrap();
    eval("document.addEventListener('DOMContentLoaded', function () { log.push('ready'); });"
         "setTimeout(function () { log.push('timeout'); });");
    EXPECT_EQ(eval("log.join()"), "");
    tick();
    EXPECT_EQ(eval("log.join()"), "ready,timeout");
}

TEST_F(QZBootstrapScriptViewTest, VisibilityAndPageEventsOnPauseAndResume)
{
    bootstrap();
    // Without a listener the document stays visible.
    view_->pause();
    view_->resume();
    EXPECT_EQ(eval("[document.hidden, document.visibilityState].join()"), "false,visible");

    eval("function record(e) { log.push(e.type + ':' + document.visibilityState + ':' + document.hidden); }"
         "document.addEventListener('visibilitychange', record);"
         "window.addEventListener('pagehide', record);"
         "document.addEventListener('pageshow', record);");
    view_->pause();
    EXPECT_EQ(eval("log.join('|')"), "visibilitychange:hidden:true|pagehide:hidden:true");
    view_->resume();
    EXPECT_EQ(eval("log.join('|')"),
              "visibilitychange:hidden:true|pagehide:hidden:true|visibilitychange:visible:false|pageshow:visible:false");
}

TEST_F(QZBootstrapScriptViewTest, InnerSizeFollowsTheViewOnlyWithAResizeListener)
{
    bootstrap();
    view_->setFrame(platform::Rect{0, 0, 568, 320});
    view_->layoutIfNeeded();
    EXPECT_EQ(eval("[innerWidth, innerHeight].join()"), "320,568");
    eval("window.addEventListener('resize', function (e) { log.push(e.type + (e.target === window)); });");
    view_->setFrame(platform::Rect{0, 0, 320, 568});
    view_->layoutIfNeeded();
    EXPECT_EQ(eval("[innerWidth, innerHeight, log.join()].join()"), "320,568,resizetrue");
    view_->setFrame(platform::Rect{0, 0, 568, 320});
    view_->layoutIfNeeded();
    EXPECT_EQ(eval("[innerWidth, innerHeight, screen.availWidth].join()"), "568,320,320");
}

TEST_F(QZBootstrapScriptViewTest, KeyboardFocusTextAndDelete)
{
    bootstrap();
    eval("var input = document.createElement('input');"
         "input.onfocus = function () { log.push('focus'); };"
         "input.addEventListener('keypress', function (e) { log.push('key ' + e.char); });"
         "input.onchange = function () { log.push('change ' + input.value); };"
         "input.ondelete = function () { log.push('delete'); };"
         "input.onblur = function () { log.push('blur'); };"
         "log.push(String(input.focus()));");
    auto& keyboard = platform::KeyboardFocus::shared();
    keyboard.insertText("hi");
    keyboard.deleteBackward();
    eval("var area = document.createElement('textarea'); area.focus();");
    keyboard.insertText("x");
    EXPECT_EQ(eval("log.join('|') + '|' + input.value + '|' + area.value"),
              "focus|true|key hi|change hi|delete|blur|hi|x");
}

TEST_F(QZBootstrapScriptViewTest, TouchesReachDocumentListenersThroughOneEvent)
{
    bootstrap();
    eval("var events = [];"
         "canvas.addEventListener('touchstart', function (e) {"
         "  events.push(e); log.push(e.type + ' ' + e.touches.length + ' ' + e.changedTouches[0].pageX); });"
         "document.addEventListener('touchend', function (e) {"
         "  events.push(e); log.push(e.type + ' ' + e.touches.length + ' ' + e.changedTouches.length); });");
    auto touch = std::make_shared<platform::Touch>(10, 20, platform::Touch::Phase::Began);
    platform::TouchEvent event;
    event.allTouches = {touch};
    view_->touchesBegan({touch}, event);
    view_->touchesEnded({touch}, event);
    EXPECT_EQ(eval("log.join('|') + '|' + (events[0] === events[1]) + '|' + (events[0].target === canvas)"),
              "touchstart 1 10|touchend 0 1|true|true");
}

} // namespace
