#include "support/ScriptViewFixture.h"
#include "support/TestBindings.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"

#include <cmath>

// What script throws while a native member converts its arguments stops the
// member and reaches the caller.
class QZScriptExceptionTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        registerTestBindings();
        makeView();
        eval("var t = new Quazel.TestThing(), e = new Quazel.TestEmitter(), calls = [];"
             "var x = new Quazel.Canvas().getContext('2d');"
             "var bad = { valueOf: function () { calls.push('bad'); throw new Error('from valueOf'); },"
             "            toString: function () { calls.push('bad'); throw new Error('from toString'); } };"
             "var good = { valueOf: function () { calls.push('good'); return 2; } };"
             "function caught(f) { try { var r = f(); return 'returned ' + r; } catch (e) { return 'threw ' + e.message; } }");
    }
};

TEST_F(QZScriptExceptionTest, AThrowingConversionStopsTheCallAndThrowsInTheCaller)
{
    struct Case {
        const char* script;
        const char* result;
        const char* calls;
    };
    const Case cases[] = {
        {"return t.add(bad, good)", "threw from valueOf", "bad"},
        {"return t.add(good, bad)", "threw from valueOf", "good,bad"},
        {"return t.add(good, good)", "returned 4", "good,good"},
        {"t.value = 5; t.value = bad", "threw from valueOf", "bad"},
        {"t.value = good; t.value = bad", "threw from valueOf", "good,bad"},
        {"e.addEventListener(bad, function () {})", "threw from toString", "bad"},
        {"x.fillRect(good, bad, good, good)", "threw from valueOf", "good,bad"},
        {"x.lineWidth = 3; x.lineWidth = bad", "threw from valueOf", "bad"},
        {"x.fillStyle = '#ff0000'; x.fillStyle = Symbol('s')", "threw", ""},
    };
    for (const Case& c : cases) {
        eval("calls = [];");
        // The symbol's message is the engine's own: only its start is fixed.
        const std::string result = eval(std::string("caught(function () { ") + c.script + "; })");
        EXPECT_EQ(result.substr(0, std::string(c.result).size()), c.result) << c.script;
        EXPECT_EQ(eval("calls.join()"), c.calls) << c.script;
    }
    // The setter stopped before it stored anything.
    EXPECT_EQ(eval("t.value"), "2");
    EXPECT_EQ(eval("x.lineWidth"), "3");
    EXPECT_EQ(eval("x.fillStyle"), "rgba(255,0,0,1.000)");
    EXPECT_FALSE(logged("Error: native exception in a script call")) << logText();
}

// A valueOf that calls the same member again: each level converted every
// argument before (four valueOf calls per level, 4^depth in all); now the
// innermost exception unwinds every level at once.
TEST_F(QZScriptExceptionTest, AReentrantValueOfUnwindsOnceThroughEveryLevel)
{
    const std::string result = eval(
        "var count = 0, depth = 0;"
        "var again = { valueOf: function () {"
        "  ++count;"
        "  if (depth < 6) { ++depth; try { t.add(again, again); } finally { --depth; } }"
        "  throw new RangeError('level ' + depth);"
        "} };"
        "caught(function () { return t.add(again, again); }) + ' after ' + count");
    EXPECT_EQ(result, "threw level 6 after 7");
}

TEST_F(QZScriptExceptionTest, NativeFunctionsMadeFromBlocksHandTheExceptionOverToo)
{
    JSObjectRef sum = view_->createFunctionWithBlock([](JSContextRef ctx, size_t argc, const JSValueRef argv[]) {
        double total = 0;
        for (size_t i = 0; i < argc; ++i)
            total += scriptValueToNumberFast(ctx, argv[i]);
        return JSValueMakeNumber(ctx, total);
    });
    JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("sum"), sum, 0, nullptr);
    EXPECT_EQ(eval("caught(function () { return sum(good, bad, good); }) + ' ' + calls.join()"),
              "threw from valueOf good,bad");
    EXPECT_EQ(eval("caught(function () { return sum(good, good); })"), "returned 4");
}

// Native code that converts outside any call from script (delivering an
// event, say) keeps dropping the exception: there is no caller to throw in.
TEST_F(QZScriptExceptionTest, OutsideACallFromScriptTheExceptionIsDropped)
{
    JSValueRef value = JSObjectGetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("bad"), nullptr);
    EXPECT_FALSE(scriptValueToString(context(), value).has_value());
    EXPECT_TRUE(std::isnan(scriptValueToNumberFast(context(), value)));
    EXPECT_EQ(eval("calls.join()"), "bad,bad");
    EXPECT_EQ(eval("1 + 1"), "2");
}
