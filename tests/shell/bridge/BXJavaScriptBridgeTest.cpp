#include "shell/bridge/BridgeTestClasses.h"

#include "host/QZJSString.h"
#include "host/ScriptTestContext.h"
#include "platform/Log.h"
#include "platform/ui/AlertPresenter.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXMethodCall.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/K4JSTools.h"
#include "support/ScriptViewFixture.h"
#include "support/TestBindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kAmbiguous =
    "threw string:Multiple selectors were found for this function and arguments, making this call ambiguous.";

void registerTestClasses(JSContextRef context)
{
    BXJavaScriptBridge::addConstructorsInContext(context, {
        &TestHandler::classRecord(), &TestHandlerBase::classRecord(), &TestScore::classRecord(),
        &TestOverloads::classRecord(), &TestAmbiguous::classRecord(), &TestNothing::classRecord(),
        &K4JSTools::classRecord(),
    });
}

// "type:text" of what a script gave, or "threw type:text".
std::string runScript(JSContextRef context, const std::string& source)
{
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(context, QZJSString(source), nullptr, nullptr, 1, &exception);
    JSValueRef shown = exception ? exception : result;
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSObjectSetProperty(context, global, QZJSString("__shown"), shown, 0, nullptr);
    JSValueRef text = JSEvaluateScript(
        context, QZJSString("(typeof __shown) + ':' + (__shown instanceof Error ? __shown.constructor.name + ' ' + __shown.message : String(__shown))"),
        nullptr, nullptr, 1, nullptr);
    std::string described = QZJSString::toUTF8(QZJSString::adopt(JSValueToStringCopy(context, text, nullptr)));
    return exception ? "threw " + described : described;
}

class BXJavaScriptBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridgeTestCalls().clear();
        TestHandler::shared().reset();
        TestHandler::verbosity = 0;
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
        registerTestClasses(script.get());
        run("var h = new TestHandler(); var o = new TestOverloads();");
    }
    void TearDown() override
    {
        platform::Log::setSink(nullptr);
        BXReleaseQueue::drain();
    }

    std::string run(const std::string& source) { return runScript(script.get(), source); }

    ScriptTestContext script;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

// Which method a script call reaches, or what it gives.
TEST_F(BXJavaScriptBridgeTest, CallsReachTheMethodTheRulesChoose)
{
    struct Row {
        const char* source;
        const char* result;
        const char* call; // the selector reached, "<none>" for none
    };
    const Row rows[] = {
        // Exact arity first.
        {"h.reportScore(5, 'board')", "undefined:undefined", "reportScore:toLeaderboardID:"},
        {"h.reportScore(5, 'board', 7)", "undefined:undefined", "reportScore:toLeaderboardID:withContext:"},
        {"o.arity()", "undefined:undefined", "arity"},
        {"o.arity(1)", "undefined:undefined", "arity:"},
        {"o.arity(1, 2)", "undefined:undefined", "arity:and:"},
        // No exact arity: the best type score among the others; P = 0 only
        // with exact arity or no arguments.
        {"o.arity(1, 2, 3)", "undefined:undefined", "arity:and:"},
        // Types decide between equal arities; a C++ bool carries "c", which
        // a boolean matches and a number matches too.
        {"o.flag(true)", "undefined:undefined", "flagBool:"},
        {"o.flag(5)", kAmbiguous, "<none>"},
        {"o.text('a')", "undefined:undefined", "textString:"},
        {"o.text(3)", "undefined:undefined", "textNumber:"},
        // null and undefined match only "^v".
        {"o.ptr(null)", "undefined:undefined", "ptrPointer:"},
        {"o.ptr(undefined)", "undefined:undefined", "ptrPointer:"},
        {"o.ptr({})", "undefined:undefined", "ptrObject:"},
        // Two candidates tied ahead of a better one: every pass ends in the tie.
        {"o.tie(1, 'x')", kAmbiguous, "<none>"},
        {"o.both('x')", kAmbiguous, "<none>"},
        // A single candidate is used whatever the arguments.
        {"o.single('a')", "undefined:undefined", "single:with:"},
        {"o.single()", "undefined:undefined", "single:with:"},
        // Class methods and class properties.
        {"TestHandler.noteSomething()", "undefined:undefined", "noteSomething"},
        {"TestHandler.StatusUpdated", "string:TestStatusUpdated", "<none>"},
        {"TestHandler.instance === TestHandler.instance", "boolean:true", "<none>"},
        {"TestHandler.instance === h", "boolean:false", "<none>"},
        {"typeof TestHandler.missing", "string:undefined", "<none>"},
        // Results by their type codes.
        {"h.echoChar(300)", "number:44", "<none>"},
        {"h.echoChar(1)", "boolean:true", "<none>"},
        {"h.echoInt(2147483648)", "number:2147483647", "<none>"},
        {"h.echoInt(-3.9)", "number:-3", "<none>"},
        {"h.echoDouble('2.5')", "number:2.5", "<none>"},
        {"h.makeScore(2**60).value", "number:1152921504606847000", "<none>"},
        {"h.describeObject('s')", "string:BXString", "<none>"},
        {"h.describeObject(1)", "string:BXNumber", "<none>"},
        {"h.describeObject(function () {})", "string:BXJavaScriptObject", "<none>"},
        {"h.describeObject(h)", "string:TestHandler", "<none>"},
        {"h.describeObject()", "string:nil", "<none>"},
        // Object arguments are checked.
        {"h.submitScore(h.makeScore(42)); h.lastScoreSeen", "undefined:undefined", "submitScore:"},
        {"h.submitScore(h)", "threw object:Error submitScore:: argument 1 must be an object of another class", "<none>"},
        {"h.submitScore({})", "threw object:Error submitScore:: argument 1 must be an object of another class", "<none>"},
        {"h.setName(5)", "threw object:Error setName:: argument 1 must be a string", "<none>"},
        // Native exceptions become Errors; other native failures are logged.
        {"h.fail()", "threw object:Error the native call failed", "<none>"},
        {"h.throwPlainly()", "undefined:undefined", "<none>"},
        // A conversion that throws stops the call before the method runs.
        {"h.reportScore({ valueOf() { throw new TypeError('no number'); } }, 'b')", "threw object:TypeError no number", "<none>"},
        // NativeMethod objects are functions without a target of their own.
        {"typeof h.reportScore", "string:function", "<none>"},
        {"h.reportScore === h.reportScore", "boolean:false", "<none>"},
        {"h.reportScore.call({}, 1, 'x')", "undefined:undefined", "<none>"},
        // A class has none of its instances' methods: every pass comes up empty.
        {"h.reportScore.call(TestHandler, 1, 'x')", kAmbiguous, "<none>"},
        {"h.reportScore.apply(h, [1, 'x'])", "undefined:undefined", "reportScore:toLeaderboardID:"},
        {"h.reportScore.bind(h)(1, 'x')", "undefined:undefined", "reportScore:toLeaderboardID:"},
        {"TestHandler.noteSomething.call(h)", "undefined:undefined", "<none>"},
        // method() on instances only.
        {"h.method('release')", "object:null", "<none>"},
        {"h.method('noSuchSelector:')", "object:null", "<none>"},
        {"h.method()", "undefined:undefined", "<none>"},
        {"h.method.call({}, 'fail')", "undefined:undefined", "<none>"},
        {"h.method('reportScore:toLeaderboardID:')(3, 'x')", "undefined:undefined", "<none>"},
        {"h.method('reportScore:toLeaderboardID:').call(h, 3, 'x')", "undefined:undefined", "reportScore:toLeaderboardID:"},
        {"typeof TestHandler.method", "string:undefined", "<none>"},
        {"h.retain", "undefined:undefined", "<none>"},
        {"h.release", "undefined:undefined", "<none>"},
    };
    for (const Row& row : rows) {
        bridgeTestCalls().clear();
        EXPECT_EQ(run(row.source), row.result) << row.source;
        EXPECT_EQ(lastBridgeTestCall(), row.call) << row.source;
    }
}

TEST_F(BXJavaScriptBridgeTest, OneChoicePassFollowsTheTieRule)
{
    auto overloads = std::make_shared<TestOverloads>();
    auto target = BXCallTarget::instance(overloads.get());
    JSValueRef arguments[] = {script.evaluate("1"), script.evaluate("'x'")};
    // Tied ahead of the better candidate: the pass yields nothing.
    EXPECT_FALSE(BXMethodCall::choose({"tieA:", "tieB:", "tieC:and:or:"}, target, script.get(), 2, arguments, false, 2));
    // The better candidate first: lower scores after it are dropped.
    EXPECT_EQ(BXMethodCall::choose({"tieC:and:or:", "tieA:", "tieB:"}, target, script.get(), 2, arguments, false, 2),
              "tieC:and:or:");
    // A higher score after one candidate replaces it.
    EXPECT_EQ(BXMethodCall::choose({"tieA:", "tieC:and:or:"}, target, script.get(), 2, arguments, false, 2),
              "tieC:and:or:");
    // Selectors the class has no method for are passed over.
    EXPECT_EQ(BXMethodCall::choose({"gone:", "tieA:"}, target, script.get(), 1, arguments, true, 2), "tieA:");
    EXPECT_EQ(BXMethodCall::candidates(&TestOverloads::classRecord(), BXMethodCall::Side::Instance, "tie"),
              (std::vector<std::string>{"tieA:", "tieB:", "tieC:and:or:"}));
    // Selectors that name a declared property are not candidates.
    EXPECT_EQ(BXMethodCall::candidates(&TestHandler::classRecord(), BXMethodCall::Side::Instance, "isLogged").size(), 0u);
}

TEST_F(BXJavaScriptBridgeTest, ConstructionChoosesAnInitializer)
{
    EXPECT_EQ(run("new TestHandler() instanceof TestHandler"), "boolean:true");
    bridgeTestCalls().clear();
    EXPECT_EQ(run("var named = new TestHandler('ann'); named.name"), "string:ann");
    EXPECT_EQ(lastBridgeTestCall(), "initWithName:");
    EXPECT_EQ(run("new TestHandler(1)"), "threw object:Error initialiser failed on purpose");
    EXPECT_EQ(run("new TestAmbiguous('x')"), kAmbiguous);
    // An initializer that gives nothing: the engine's own TypeError.
    EXPECT_EQ(run("try { new TestNothing(true); } catch (e) { e instanceof TypeError }"), "boolean:true");
    EXPECT_EQ(lastBridgeTestCall(), "initWithFlag:");
    // A class without instances cannot be constructed, and says so.
    EXPECT_EQ(run("try { new K4JSTools(); 'made' } catch (e) { e instanceof TypeError }"), "boolean:true");
}

TEST_F(BXJavaScriptBridgeTest, ConstructorsAreReadOnlyUndeletableGlobals)
{
    EXPECT_EQ(run("delete TestHandler"), "boolean:false");
    EXPECT_EQ(run("TestHandler = 5; typeof TestHandler"), "string:object");
    EXPECT_EQ(run("(function () { 'use strict'; try { TestHandler = 5; } catch (e) { return e instanceof TypeError; } })()"),
              "boolean:true");
    // Registering again keeps the one constructor.
    run("var first = TestHandler;");
    registerTestClasses(script.get());
    EXPECT_EQ(run("first === TestHandler"), "boolean:true");
    EXPECT_EQ(run("'StatusUpdated' in TestHandler"), "boolean:true");
    EXPECT_EQ(run("'noteSome' in TestHandler"), "boolean:true");
    EXPECT_EQ(run("'bogus' in TestHandler"), "boolean:false");
    EXPECT_EQ(run("'method' in TestHandler"), "boolean:false");
    EXPECT_EQ(run("TestHandler.verbosity = 4; TestHandler.verbosity"), "undefined:undefined");
    EXPECT_EQ(TestHandler::verbosity, 4);
    EXPECT_EQ(run("TestHandler.other = 4; TestHandler.other"), "number:4");
    EXPECT_EQ(run("h instanceof TestHandlerBase && !(new TestHandlerBase() instanceof TestHandler)"), "boolean:true");
    EXPECT_EQ(run("({}) instanceof TestHandler || 5 instanceof TestHandler"), "boolean:false");

    BXJavaScriptBridge::addGlobalConstantInContext(script.get(), "BANNER", std::string("K4IADHandler_banner"));
    BXJavaScriptBridge::addGlobalConstantInContext(script.get(), "LIMIT", 16);
    EXPECT_EQ(run("BANNER + ' ' + LIMIT"), "string:K4IADHandler_banner 16");
    EXPECT_EQ(run("delete LIMIT"), "boolean:false");
}

TEST_F(BXJavaScriptBridgeTest, InstancePropertiesGoThroughTheirAccessors)
{
    auto handler = TestHandler::instance();
    run("var shared = TestHandler.instance;");
    EXPECT_EQ(run("shared.isLoggedIn"), "boolean:false");
    handler->loggedIn = true;
    handler->completed = true;
    EXPECT_EQ(run("shared.isLoggedIn"), "boolean:true");
    // A getter named by the property's G attribute.
    EXPECT_EQ(run("shared.completed"), "boolean:true");
    EXPECT_EQ(run("shared.isCompleted"), "boolean:true");
    // Read-only: the assignment is served and changes nothing, even strictly.
    EXPECT_EQ(run("shared.isLoggedIn = 0; shared.isLoggedIn"), "boolean:true");
    EXPECT_EQ(run("(function () { 'use strict'; shared.completed = false; return shared.completed; })()"),
              "boolean:true");
    EXPECT_EQ(run("shared.name = 'bo'; shared.name"), "string:bo");
    EXPECT_EQ(handler->name(), "bo");
    EXPECT_EQ(run("delete shared.name; shared.name"), "string:");
    EXPECT_EQ(run("delete shared.isLoggedIn"), "boolean:true");
    // Without a setter the assignment lands on the wrapper itself.
    EXPECT_EQ(run("shared.extra = 3; shared.extra"), "number:3");
    // A setter method without a declared property.
    bridgeTestCalls().clear();
    EXPECT_EQ(run("o.level = 9; o.level"), "number:3");
    EXPECT_EQ(lastBridgeTestCall(), "setLevel:");
    EXPECT_EQ(run("'name' in shared && 'report' in shared && !('nope' in shared) && !('retain' in shared)"),
              "boolean:true");
    // Declared properties from the class upwards, without "_" names.
    EXPECT_EQ(run("var names = []; for (var n in shared) names.push(n); names.join()"),
              "string:isLoggedIn,completed,name,baseName,extra");
    EXPECT_EQ(run("shared._secret"), "number:7");
}

// A bridge object as `this` of a binding member and a binding as `this` or
// argument of a bridge method: nothing is cast blindly.
class BXJavaScriptBridgeViewTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        registerTestBindings();
        bridgeTestCalls().clear();
    }
    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        BXReleaseQueue::drain();
    }
};

TEST_F(BXJavaScriptBridgeViewTest, ForeignThisValuesGiveUndefined)
{
    makeView();
    registerTestClasses(context());
    eval("var h = new TestHandler(); var t = new Quazel.TestThing();");
    EXPECT_EQ(runScript(context(), "t.add.call(h, 1, 2)"), "undefined:undefined");
    EXPECT_EQ(runScript(context(), "t.describe.call(TestHandler)"), "undefined:undefined");
    EXPECT_EQ(runScript(context(), "h.reportScore.call(t, 1, 'x')"), "undefined:undefined");
    EXPECT_EQ(runScript(context(), "h.method.call(t, 'fail')"), "undefined:undefined");
    EXPECT_EQ(runScript(context(), "t instanceof TestHandler"), "boolean:false");
    EXPECT_EQ(runScript(context(), "h instanceof Quazel.TestThing"), "boolean:false");
    EXPECT_EQ(runScript(context(), "h.describeObject(t)"), "string:BXJavaScriptObject");
    EXPECT_EQ(runScript(context(), "h.submitScore(t)"),
              "threw object:Error submitScore:: argument 1 must be an object of another class");
    EXPECT_EQ(lastBridgeTestCall(), "<none>");
}

__attribute__((noinline)) void scrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

// Wrappers are dropped and made again thousands of times, with the
// collector judging them dead before their finalizers run: the wrapper map
// must never hand out a dead one, nor lose a newer one to an old finalizer.
TEST_F(BXJavaScriptBridgeViewTest, WrappersSurviveCollectorStress)
{
    makeView();
    registerTestClasses(context());
    int scoresBefore = TestScore::liveCount;
    for (int round = 0; round < 3000; ++round) {
        eval("var x = TestHandler.instance; if (x !== TestHandler.instance || x.isLoggedIn !== false) throw 'bad';"
             "var s = x.makeScore(" + std::to_string(round) + "); if (s.value !== " + std::to_string(round) +
             ") throw 'bad score'; x = null; s = null;");
        if (round % 25 == 0) {
            scrubStack();
            collectGarbage();
        }
        if (round % 100 == 0)
            BXReleaseQueue::drain();
    }
    EXPECT_FALSE(logged("bad"));
    EXPECT_EQ(evalBool("TestHandler.instance.isLoggedIn === false"), true);
    destroyView();
    BXReleaseQueue::drain();
    EXPECT_EQ(TestScore::liveCount, scoresBefore);
}

TEST_F(BXJavaScriptBridgeViewTest, TwoScriptViewsWorkSideBySideAndOneAfterTheOther)
{
    makeView();
    registerTestClasses(context());
    auto second = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
    JSGlobalContextRef other = second->jsGlobalContext();
    registerTestClasses(other);

    eval("var mine = TestHandler.instance;");
    EXPECT_EQ(runScript(other, "var theirs = TestHandler.instance; theirs.isLoggedIn"), "boolean:false");
    // One native object, one wrapper per context group.
    EXPECT_EQ(runScript(other, "theirs === TestHandler.instance"), "boolean:true");
    EXPECT_TRUE(evalBool("mine === TestHandler.instance"));

    destroyView();
    BXReleaseQueue::drain();
    JSSynchronousGarbageCollectForDebugging(other);
    EXPECT_EQ(runScript(other, "theirs.reportScore(1, 'x'); new TestHandler('b').name"), "string:b");
    EXPECT_EQ(lastBridgeTestCall(), "initWithName:");

    makeView();
    registerTestClasses(context());
    EXPECT_TRUE(evalBool("TestHandler.instance.isLoggedIn === false && new TestHandler('c').name === 'c'"));
    second.reset();
    BXReleaseQueue::drain();
    collectGarbage();
    EXPECT_TRUE(evalBool("TestHandler.StatusUpdated === 'TestStatusUpdated'"));
}

TEST_F(BXJavaScriptBridgeTest, TheAlertToolShowsOneButtonAndReturnsAtOnce)
{
    auto& presenter = platform::AlertPresenter::shared();
    presenter.clearShownAlerts();
    EXPECT_EQ(run("K4JSTools.displaySimpleAlert('Title', 'Message', 'OK')"), "undefined:undefined");
    ASSERT_EQ(presenter.shownAlerts().size(), 1u);
    EXPECT_EQ(presenter.shownAlerts()[0].title, "Title");
    EXPECT_EQ(presenter.shownAlerts()[0].message, "Message");
    EXPECT_EQ(presenter.shownAlerts()[0].buttons, std::vector<std::string>{"OK"});
    // Missing arguments are nil: empty texts.
    EXPECT_EQ(run("K4JSTools.displaySimpleAlert('Only')"), "undefined:undefined");
    EXPECT_EQ(presenter.shownAlerts().back().message, "");
    presenter.clearShownAlerts();
}

} // namespace
