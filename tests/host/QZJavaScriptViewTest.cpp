#include "support/ScriptViewFixture.h"

#include "canvas/QZCanvasContext.h"
#include "canvas/QZPresentable.h"
#include "host/QZDeviceMotionDelegate.h"
#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "host/QZTouchDelegate.h"
#include "host/QZWindowEventsDelegate.h"
#include "platform/ui/Application.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/gl/GLContext.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Counters {
    int flush = 0;
    int prepare = 0;
    int present = 0;
    int finish = 0;
};

class FakeContext : public QZCanvasContext, public QZPresentable {
public:
    FakeContext(std::shared_ptr<platform::GLContext> gl, Counters& counters) : gl_(std::move(gl)), counters_(counters) {}
    void flushBuffers() override { ++counters_.flush; }
    void prepare() override { ++counters_.prepare; }
    std::shared_ptr<platform::GLContext> glContext() const override { return gl_; }
    void present() override { ++counters_.present; }
    void finish() override { ++counters_.finish; }

private:
    std::shared_ptr<platform::GLContext> gl_;
    Counters& counters_;
};

struct RecordingDelegate : QZWindowEventsDelegate, QZDeviceMotionDelegate, QZTouchDelegate {
    std::vector<std::string> events;
    void resume() override { events.push_back("resume"); }
    void pause() override { events.push_back("pause"); }
    void resize() override { events.push_back("resize"); }
    void triggerDeviceMotionEvents() override { events.push_back("motion"); }
    void triggerEvent(const std::string& type, const platform::TouchSet& all, const platform::TouchSet& changed,
                      const platform::TouchSet& remaining) override
    {
        events.push_back(type + " " + std::to_string(all.size()) + "/" + std::to_string(changed.size()) + "/" +
                         std::to_string(remaining.size()));
        lastRemaining = remaining;
    }
    platform::TouchSet lastRemaining;
};

} // namespace

class QZJavaScriptViewTest : public ScriptViewFixture {};

TEST_F(QZJavaScriptViewTest, ExceptionsAreLoggedWithLineAndSource)
{
    makeView();
    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {
        {"throw new Error('boom')", "Error: boom at line 1 in test.js"},
        {"\n\nnull.x", "TypeError: null is not an object (evaluating 'null.x') at line 3 in test.js"},
        {"throw 'plain'", "plain at line undefined in undefined"},
        {"throw null", "null at line undefined in undefined"},
        {"throw undefined", "undefined at line undefined in undefined"},
        {"throw { toString: function () { throw 1; } }", "(null) at line undefined in undefined"},
        {"throw { line: 12, sourceURL: 'x.js', toString: function () { return 'custom'; } }", "custom at line 12 in x.js"},
    };
    for (const Case& c : cases) {
        clearLog();
        EXPECT_EQ(eval(c.script), "<none>");
        EXPECT_TRUE(logged(c.line)) << c.script << "\n" << logText();
    }
}

TEST_F(QZJavaScriptViewTest, MissingAndEmptyScriptsAreLoggedAndNotEvaluated)
{
    makeView();
    EXPECT_TRUE(logged("Error: The script ../Quazel.js does not exist or appears to be empty."));
    writeResource("App/empty.js", "");
    writeResource("App/latin1.js", "var x = '\xe9';");
    const char* cases[] = {"missing.js", "empty.js", "latin1.js"};
    for (const char* path : cases) {
        clearLog();
        view_->loadScriptAtPath(path);
        EXPECT_TRUE(logged(std::string("Error: The script ") + path + " does not exist or appears to be empty."))
            << logText();
    }
    clearLog();
    EXPECT_EQ(view_->evaluateScript(std::nullopt), nullptr);
    EXPECT_TRUE(logged("Error: The script [Anonymous] does not exist or appears to be empty."));
}

TEST_F(QZJavaScriptViewTest, QuazelJsNextToTheAppFolderRunsAtStartUp)
{
    writeResource("Quazel.js", "var startedUp = 'yes';");
    writeResource("App/main.js", "var mainRan = startedUp + '!';");
    makeView();
    view_->loadScriptAtPath("main.js");
    EXPECT_EQ(eval("mainRan"), "yes!");
    EXPECT_EQ(view_->pathForResource("../a/b.js"), resourceDir_ + "/App/../a/b.js");
}

TEST_F(QZJavaScriptViewTest, AnEmptySourceUrlEvaluatesWithoutOne)
{
    makeView();
    view_->evaluateScript(std::string("throw new Error('x')"), std::string(""));
    EXPECT_TRUE(logged("Error: x at line 1 in undefined")) << logText();
}

TEST_F(QZJavaScriptViewTest, ModulesLoadIntoTheGivenObjects)
{
    writeResource("App/lib/math.js", "exports.twice = function (x) { return 2 * x; }; module.loaded = true;");
    writeResource("App/early.js", "module.value = 1;\nreturn 42;\nmodule.value = 2;");
    writeResource("App/broken.js", "this is not javascript");
    makeView();
    JSContextRef ctx = context();
    struct Case {
        const char* id;
        const char* check;
        const char* expected;
        const char* logLine;
    };
    const Case cases[] = {
        {"lib/math", "exports.twice(4) + ' ' + module.loaded", "8 true", "Loading Module: lib/math"},
        {"early", "result + ' ' + module.value", "42 1", "Loading Module: early"},
        {"missing", "Object.keys(module).length + ' ' + Object.keys(exports).length", "1 0",
         "Error: Can't Find Module missing"},
        {"broken", "Object.keys(module).length", "1", "Loading Module: broken"},
    };
    for (const Case& c : cases) {
        clearLog();
        eval("var module = { exports: {} }; var exports = module.exports; var result;");
        JSObjectRef global = JSContextGetGlobalObject(ctx);
        auto module = JSValueToObject(ctx, JSObjectGetProperty(ctx, global, QZJSString("module"), nullptr), nullptr);
        auto exports = JSValueToObject(ctx, JSObjectGetProperty(ctx, global, QZJSString("exports"), nullptr), nullptr);
        JSValueRef result = view_->loadModuleWithId(c.id, module, exports);
        if (result)
            JSObjectSetProperty(ctx, global, QZJSString("result"), result, 0, nullptr);
        EXPECT_EQ(eval(c.check), c.expected) << c.id;
        EXPECT_TRUE(logged(c.logLine)) << c.id << "\n" << logText();
    }
}

TEST_F(QZJavaScriptViewTest, InvokeCallbackLogsAndGoesOn)
{
    makeView();
    eval("var calls = 0; function bad() { calls++; throw new Error('cb'); }");
    JSObjectRef global = JSContextGetGlobalObject(context());
    auto bad = JSValueToObject(context(), JSObjectGetProperty(context(), global, QZJSString("bad"), nullptr), nullptr);
    EXPECT_EQ(view_->invokeCallback(bad, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(view_->invokeCallback(bad, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(eval("calls"), "2");
    EXPECT_EQ(loggedCount("Error: cb at line 1 in test.js"), 2u) << logText();
}

TEST_F(QZJavaScriptViewTest, JsValueForPathWalksFromTheGlobalObject)
{
    makeView();
    eval("var a = { b: { c: 'deep' }, n: 5 };");
    EXPECT_EQ(scriptValueToString(context(), view_->jsValueForPath("a.b.c")).value_or("?"), "deep");
    EXPECT_EQ(view_->jsValueForPath("a.x.c"), nullptr);
    EXPECT_EQ(view_->jsValueForPath("a.n.toFixed.length") != nullptr, true);
}

TEST_F(QZJavaScriptViewTest, BlockFunctionsCallTheirBlock)
{
    makeView();
    int calls = 0;
    JSObjectRef function = view_->createFunctionWithBlock([&calls](JSContextRef ctx, size_t argc, const JSValueRef[]) {
        ++calls;
        return argc ? JSValueMakeNumber(ctx, double(argc)) : nullptr;
    });
    JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("native"), function, 0, nullptr);
    EXPECT_EQ(eval("native(1, 2, 3)"), "3");
    EXPECT_EQ(eval("typeof native()"), "undefined");
    EXPECT_EQ(calls, 2);
}

TEST_F(QZJavaScriptViewTest, SwitchingRenderingContextsFlushesPreparesAndSwitchesGlOnlyWhenItDiffers)
{
    makeView();
    Counters a, b, w;
    auto gl2d = view_->glCurrentContext()->shared_from_this();
    auto glWebGL = platform::GLContext::create(gl2d->shareGroup());
    ASSERT_TRUE(glWebGL);
    auto first = std::make_shared<FakeContext>(gl2d, a);
    auto second = std::make_shared<FakeContext>(gl2d, b);
    auto webgl = std::make_shared<FakeContext>(glWebGL, w);

    view_->setCurrentRenderingContext(first);
    EXPECT_EQ(a.prepare, 1);
    view_->setCurrentRenderingContext(first);
    EXPECT_EQ(a.prepare, 1);
    EXPECT_EQ(a.flush, 0);

    view_->setCurrentRenderingContext(second);
    EXPECT_EQ(a.flush, 1);
    EXPECT_EQ(b.prepare, 1);
    EXPECT_EQ(platform::GLContext::current(), gl2d.get());

    view_->setCurrentRenderingContext(webgl);
    EXPECT_EQ(b.flush, 1);
    EXPECT_EQ(w.prepare, 1);
    EXPECT_EQ(platform::GLContext::current(), glWebGL.get());
    EXPECT_EQ(view_->glCurrentContext(), glWebGL.get());

    view_->setCurrentRenderingContext(nullptr);
    EXPECT_EQ(w.flush, 1);
    EXPECT_EQ(view_->currentRenderingContext(), nullptr);

    // The view holds the GL context it made current last: dropping every
    // other reference must not free it.
    std::weak_ptr<platform::GLContext> weak = glWebGL;
    webgl.reset();
    glWebGL.reset();
    platform::GLContext::setCurrent(nullptr);
    EXPECT_FALSE(weak.expired());
    view_->pause();
    view_->resume();
    EXPECT_EQ(platform::GLContext::current(), weak.lock().get());
    destroyView(); // before the counters go
}

TEST_F(QZJavaScriptViewTest, FramesRunMotionTimersAndPresentUnlessPaused)
{
    makeView();
    Counters screen;
    auto context = std::make_shared<FakeContext>(view_->glCurrentContext()->shared_from_this(), screen);
    auto delegate = std::make_shared<RecordingDelegate>();
    view_->setScreenRenderingContext(context);
    view_->setDeviceMotionDelegate(delegate);
    view_->setWindowEventsDelegate(delegate);

    tick(2);
    EXPECT_EQ(screen.present, 2);
    EXPECT_EQ(view_->currentRenderingContext(), context);

    view_->pause();
    view_->pause();
    EXPECT_TRUE(view_->isPaused());
    EXPECT_EQ(screen.finish, 1);
    tick(3);
    view_->run();
    EXPECT_EQ(screen.present, 2);

    view_->resume();
    view_->resume();
    tick(1);
    EXPECT_EQ(screen.present, 3);
    std::vector<std::string> expected = {"motion", "motion", "pause", "resume", "motion"};
    EXPECT_EQ(delegate->events, expected);
    destroyView(); // before the counters go
    EXPECT_EQ(screen.finish, 2);
}

TEST_F(QZJavaScriptViewTest, ApplicationNotificationsPauseAndResumeTheView)
{
    makeView();
    auto delegate = std::make_shared<RecordingDelegate>();
    view_->setWindowEventsDelegate(delegate);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::kWillResignActiveNotification);
    center.post(platform::kDidEnterBackgroundNotification);
    EXPECT_TRUE(view_->isPaused());
    center.post(platform::kWillEnterForegroundNotification);
    center.post(platform::kDidBecomeActiveNotification);
    EXPECT_FALSE(view_->isPaused());
    std::vector<std::string> expected = {"pause", "resume"};
    EXPECT_EQ(delegate->events, expected);

    view_->setPauseOnEnterBackground(false);
    center.post(platform::kWillResignActiveNotification);
    EXPECT_FALSE(view_->isPaused());
}

TEST_F(QZJavaScriptViewTest, TouchesReachTheDelegateWithTheirSets)
{
    makeView();
    auto delegate = std::make_shared<RecordingDelegate>();
    view_->setTouchDelegate(delegate);
    auto one = std::make_shared<platform::Touch>(10, 10, platform::Touch::Phase::Began);
    auto two = std::make_shared<platform::Touch>(20, 20, platform::Touch::Phase::Began);
    platform::TouchEvent event{{one, two}};
    view_->touchesBegan({one, two}, event);
    view_->touchesMoved({two}, event);
    view_->touchesCancelled({one}, event);
    ASSERT_EQ(delegate->lastRemaining.size(), 1u);
    EXPECT_EQ(delegate->lastRemaining[0], two);
    view_->touchesEnded({one, two}, event);
    std::vector<std::string> expected = {"touchstart 2/2/2", "touchmove 2/1/2", "touchend 2/1/1", "touchend 2/2/0"};
    EXPECT_EQ(delegate->events, expected);
}

TEST_F(QZJavaScriptViewTest, LayoutSendsResizeOnlyWhenTheSizeChanges)
{
    makeView(320, 568);
    auto delegate = std::make_shared<RecordingDelegate>();
    view_->setWindowEventsDelegate(delegate);
    view_->layoutIfNeeded();
    view_->setFrame({0, 0, 320, 568});
    view_->layoutIfNeeded();
    EXPECT_TRUE(delegate->events.empty());
    view_->setFrame({0, 0, 568, 320});
    view_->layoutIfNeeded();
    view_->setFrame({0, 0, 568, 320});
    view_->layoutIfNeeded();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"resize"});
}

TEST_F(QZJavaScriptViewTest, TeardownWaitsForTheQueueAndStopsWorkLeftForTheView)
{
    makeView();
    std::atomic<bool> backgroundDone{false};
    view_->backgroundQueue()->addOperation([&backgroundDone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backgroundDone = true;
    });
    bool mainRan = false;
    view_->addMainQueueOperation(platform::Operation::create([&mainRan] { mainRan = true; }));
    int linkCalls = 0;
    auto link = view_->makeDisplayLink([&linkCalls] { ++linkCalls; });
    link->addToRunLoop();
    tick(1);
    EXPECT_EQ(linkCalls, 1);

    destroyView();
    EXPECT_TRUE(backgroundDone);
    platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(mainRan);
    tick(2);
    EXPECT_EQ(linkCalls, 1);
    EXPECT_FALSE(link->isValid());
}
