/*
 * Checks the proxy that lets native code send messages to a JavaScript object.
 * initWithScriptObject wraps a script object, and methodSignatureForSelector and
 * respondsToSelector decide what the proxy answers. A BXInvocation built from the proxy's
 * signature carries typed arguments in and a converted result out. A selector is answered by a
 * property, a setX: setter, a function, or the object's own methodSignature and method hooks; any
 * other selector raises. Each test gets its own ScriptTestContext, and TearDown drains
 * BXReleaseQueue before that context is destroyed.
 */
#include "shell/bridge/BridgeTestClasses.h"

#include "host/ScriptTestContext.h"
#include "shell/bridge/BXInvocation.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXJavaScriptObject.h"
#include "shell/bridge/BXNumber.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/bridge/BXString.h"

#include <gtest/gtest.h>

// Forces a full collection of the context's heap, so the keep-alive test can check what survives
// on demand.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

class BXJavaScriptObjectTest : public ::testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so deferred releases of bridged
    // objects happen while script is still alive.
    void TearDown() override { BXReleaseQueue::drain(); }

    // A source that evaluates to undefined or null gives a null JSObjectRef, which
    // initWithScriptObject turns into a null proxy.
    std::shared_ptr<BXJavaScriptObject> proxyFor(const char* source)
    {
        JSValueRef value = script.evaluate(source);
        return BXJavaScriptObject::initWithScriptObject(JSValueToObject(script.get(), value, nullptr), script.get());
    }

    // Sends a message as native code would: the proxy's own signature, the
    // arguments given, then the invocation.
    BXInvocation send(BXJavaScriptObject& proxy, const std::string& selector, std::vector<BXTypedValue> arguments = {})
    {
        // The signature comes from the proxy itself, so argument count and type codes follow its
        // rules: the hook, else one object per colon.
        auto signature = proxy.methodSignatureForSelector(selector);
        EXPECT_TRUE(signature) << selector;
        BXInvocation invocation(*signature);
        invocation.setSelector(selector);
        // Argument slots start at 2 because slots 0 and 1 are the receiver and selector, the "@:"
        // that follows the return code in every type string.
        for (size_t i = 0; i < arguments.size(); ++i)
            invocation.setArgument(i + 2, std::move(arguments[i]));
        // invoke throws BXException when the proxy has nothing that answers the selector, so the
        // invocation is never returned in that case.
        invocation.invoke(proxy);
        return invocation;
    }

    ScriptTestContext script;
};

TEST_F(BXJavaScriptObjectTest, MissingObjectOrContextMakesNoProxy)
{
    // Either a null object or a null context yields no proxy rather than a proxy that fails later.
    EXPECT_EQ(BXJavaScriptObject::initWithScriptObject(nullptr, script.get()), nullptr);
    JSObjectRef object = JSObjectMake(script.get(), nullptr, nullptr);
    EXPECT_EQ(BXJavaScriptObject::initWithScriptObject(object, nullptr), nullptr);
}

TEST_F(BXJavaScriptObjectTest, DefaultSignaturesTakeAndGiveObjects)
{
    auto proxy = proxyFor("({})");
    // Without a hook, one "@" follows the fixed "@:" for each colon: two colons give "@@:@@" and
    // none gives "@@:".
    EXPECT_EQ(proxy->methodSignatureForSelector("emit:with:")->types(), "@@:@@");
    EXPECT_EQ(proxy->methodSignatureForSelector("volume")->types(), "@@:");
    // A hook result that is not a string, here 5, is ignored and the default applies, so "other:"
    // still gets "@@:@".
    auto hooked = proxyFor("({ methodSignature(selector) { return selector === 'count:' ? 'v@:i' : 5; } })");
    EXPECT_EQ(hooked->methodSignatureForSelector("count:")->types(), "v@:i");
    EXPECT_EQ(hooked->methodSignatureForSelector("other:")->types(), "@@:@");
}

TEST_F(BXJavaScriptObjectTest, PropertiesAndSettersAnswerMessages)
{
    script.evaluate("var player = { volume: 0.5 };");
    auto proxy = proxyFor("player");
    // A property answers both its getter and its capitalized setter form; the match is
    // case-sensitive, so "setvolume:" and the absent "pitch" do not.
    EXPECT_TRUE(proxy->respondsToSelector("volume"));
    EXPECT_TRUE(proxy->respondsToSelector("setVolume:"));
    EXPECT_FALSE(proxy->respondsToSelector("pitch"));
    EXPECT_FALSE(proxy->respondsToSelector("setvolume:"));

    auto read = send(*proxy, "volume");
    // The default return code is "@", so the number 0.5 comes back boxed as a BXNumber.
    auto number = std::dynamic_pointer_cast<BXNumber>(read.returnValue().objectValue());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->doubleValue(), 0.5);

    send(*proxy, "setVolume:", {BXTypedValue::object(BXNumber::withDouble(0.75))});
    EXPECT_TRUE(script.evaluateBoolean("player.volume === 0.75"));

    // A setVolume function answers instead of the property.
    script.evaluate("player.setVolume = function (v) { this.called = v; };");
    // The property keeps 0.75 while the function receives the string, so a setter function takes
    // precedence over writing the property.
    send(*proxy, "setVolume:", {BXTypedValue::object(BXString::make("loud"))});
    EXPECT_TRUE(script.evaluateBoolean("player.volume === 0.75 && player.called === 'loud'"));
}

TEST_F(BXJavaScriptObjectTest, FunctionsAnswerWithConvertedArgumentsAndResults)
{
    // The hook gives "add:to:" the codes "i@:ii", so its ints cross as numbers; for every other
    // selector it returns null, and "emit:with:" falls back to objects.
    script.evaluate("var bus = { seen: [], emit(name, info) { this.seen.push(name, info); return 'ok'; },"
                    "methodSignature(selector) { return selector === 'add:to:' ? 'i@:ii' : null; },"
                    "add(a, b) { return a + b; } };");
    auto proxy = proxyFor("bus");
    auto score = std::make_shared<TestScore>();
    score->setValue(9);
    // The TestScore arrives in script as a wrapper whose value property reads 9, and the returned
    // "ok" comes back as a BXString.
    auto emitted = send(*proxy, "emit:with:", {BXTypedValue::object(BXString::make("Ping")), BXTypedValue::object(score)});
    EXPECT_TRUE(script.evaluateBoolean("bus.seen[0] === 'Ping' && bus.seen[1].value === 9"));
    auto text = std::dynamic_pointer_cast<BXString>(emitted.returnValue().objectValue());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "ok");

    // Script computes 2 + 40, and the "i" return code turns the result back into the int 42.
    auto sum = send(*proxy, "add:to:", {BXTypedValue('i', int32_t(2)), BXTypedValue('i', int32_t(40))});
    EXPECT_EQ(sum.returnValue().numberAs<int>(), 42);
}

TEST_F(BXJavaScriptObjectTest, TheMethodHookAndThrowingAnswers)
{
    // The method hook hands back a function only for "shout:"; "broken" is an ordinary function
    // that always throws.
    script.evaluate("var dyn = { method(selector) { return selector === 'shout:' ? function (t) { return t + '!'; } : null; },"
                    "broken() { throw new Error('no'); } };");
    auto proxy = proxyFor("dyn");
    // respondsToSelector consults the method hook too: a function answers, null does not.
    EXPECT_TRUE(proxy->respondsToSelector("shout:"));
    EXPECT_FALSE(proxy->respondsToSelector("whisper:again:"));
    auto shouted = send(*proxy, "shout:", {BXTypedValue::object(BXString::make("hey"))});
    // The returned function appends "!" to its converted argument, giving "hey!".
    EXPECT_EQ(std::dynamic_pointer_cast<BXString>(shouted.returnValue().objectValue())->text(), "hey!");
    // A throwing answer leaves the result zero and reports nothing.
    auto broken = send(*proxy, "broken");
    EXPECT_EQ(broken.returnValue().objectValue(), nullptr);
}

TEST_F(BXJavaScriptObjectTest, AnUnansweredSelectorRaisesWithTheSelectorInTheReason)
{
    auto proxy = proxyFor("({})");
    try {
        // A bare object has no property, setter, function or hook for this selector, so invoke
        // raises.
        send(*proxy, "play:again:");
        FAIL() << "no exception";
    } catch (const BXException& exception) {
        EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
        // The reason starts with the selector, whose own trailing colon plus the separator gives
        // the doubled colon, and then the instance address in hex.
        EXPECT_NE(exception.reason().find("play:again:: unrecognized selector sent to instance 0x"), std::string::npos);
    }
}

TEST_F(BXJavaScriptObjectTest, TheProxyKeepsItsObjectAliveWhileItLives)
{
    auto proxy = proxyFor("({ marker: 31 })");
    JSObjectRef object = proxy->object();
    // Only the proxy refers to the literal's object at this point, so it survives the forced
    // collection only if the proxy protects it.
    JSSynchronousGarbageCollectForDebugging(script.get());
    script.setGlobal("kept", object);
    EXPECT_TRUE(script.evaluateBoolean("kept.marker === 31"));
    // Converting the proxy back yields the very JSObjectRef it wraps, not a new script object.
    EXPECT_EQ(BXJavaScriptBridge::scriptValueForObject(proxy, script.get()), object);
}

} // namespace
