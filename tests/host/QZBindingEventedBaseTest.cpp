#include "support/ScriptViewFixture.h"
#include "support/TestBindings.h"

#include "host/QZFinalizerScope.h"
#include "host/QZJSString.h"

class QZBindingEventedBaseTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        registerTestBindings();
        makeView();
        // gc() forces a full collection from inside a listener.
        JSObjectRef gc = view_->createFunctionWithBlock([](JSContextRef ctx, size_t, const JSValueRef[]) {
            JSSynchronousGarbageCollectForDebugging(ctx);
            return nullptr;
        });
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("gc"), gc, 0, nullptr);
        eval("var e = new Quazel.TestEmitter(); var log = [];");
    }
};

TEST_F(QZBindingEventedBaseTest, DuplicatesAreKeptAndRemovedOneAtATime)
{
    eval("function f() { log.push('f'); }"
         "e.addEventListener('load', f); e.addEventListener('load', f); e.removeEventListener('load', f);"
         "e.fire('load'); e.fire('load');");
    EXPECT_EQ(eval("log.join()"), "f,f");
    eval("e.removeEventListener('load', f); log = []; e.fire('load');");
    EXPECT_EQ(eval("log.length"), "0");
}

TEST_F(QZBindingEventedBaseTest, ChangesDuringADispatchTakeEffectAtTheNextOne)
{
    eval("function late() { log.push('late'); }"
         "function self() { log.push('self'); e.removeEventListener('load', self); e.addEventListener('load', late); }"
         "e.addEventListener('load', self);"
         "e.fire('load'); log.push('|'); e.fire('load');");
    EXPECT_EQ(eval("log.join()"), "self,|,late");
}

TEST_F(QZBindingEventedBaseTest, ARemovedListenerStaysValidUntilTheDispatchEndsEvenAfterACollection)
{
    eval("(function () {"
         "  var second = function () { log.push('second'); };"
         "  e.addEventListener('load', function () {"
         "    log.push('first'); e.removeEventListener('load', second); second = null; gc(); gc();"
         "  });"
         "  e.addEventListener('load', second);"
         "})();"
         "e.fire('load'); e.fire('load');");
    EXPECT_EQ(eval("log.join()"), "first,second,first");
}

TEST_F(QZBindingEventedBaseTest, ListenersRunBeforeTheOnCallbackWithTheBindingAsThisAndTarget)
{
    eval("e.onload = function (ev) { log.push('on:' + (this === e) + (ev.target === e) + (ev.currentTarget === e) + ev.type); };"
         "e.addEventListener('load', function (ev) { log.push('listener:' + (this === e) + (ev.target === e)); });"
         "e.fire('load');");
    EXPECT_EQ(eval("log.join()"), "listener:truetrue,on:truetruetrueload");
}

TEST_F(QZBindingEventedBaseTest, TheOnCallbackCalledIsTheOneSetWhenListenersFinish)
{
    eval("e.onload = function () { log.push('old'); };"
         "e.addEventListener('load', function () { e.onload = function () { log.push('new'); }; });"
         "e.fire('load');");
    EXPECT_EQ(eval("log.join()"), "new");
}

TEST_F(QZBindingEventedBaseTest, AssigningANonFunctionClearsTheCallback)
{
    const char* values[] = {"5", "null", "undefined", "({})", "'text'"};
    for (const char* value : values) {
        eval("e.onload = function () {};");
        EXPECT_EQ(eval("typeof e.onload"), "function");
        eval(std::string("e.onload = ") + value + ";");
        EXPECT_EQ(eval("typeof e.onload"), "undefined") << value;
    }
}

TEST_F(QZBindingEventedBaseTest, ExtraPropertiesAreReadOnlyAndSharedByOneEventObject)
{
    eval("e.addEventListener('load', function (ev) { ev.detail = 1; ev.added = 'mine'; log.push(ev.detail + ev.label); });"
         "e.addEventListener('load', function (ev) { log.push(ev.added); });"
         "e.fireWith('load');");
    EXPECT_EQ(eval("log.join()"), "42x,mine");
}

TEST_F(QZBindingEventedBaseTest, PlainArgumentDispatchAndThrowingListeners)
{
    eval("e.addEventListener('data', function (a, b) { throw new Error('bad listener'); });"
         "e.addEventListener('data', function (a, b) { log.push(a + b); });"
         "e.fireArgs('data', 2, 3);");
    EXPECT_EQ(eval("log.join()"), "5");
    EXPECT_TRUE(logged("Error: bad listener at line 1 in test.js")) << logText();
}

TEST_F(QZBindingEventedBaseTest, OddListenersAndTooFewArguments)
{
    eval("e.addEventListener('load'); e.addEventListener('load', null); e.addEventListener('load', undefined);"
         "e.addEventListener('load', 5); e.addEventListener('load', {});"
         "e.removeEventListener('load', 5); e.removeEventListener('nothing', function () {});"
         "e.addEventListener('load', function () { log.push('ok'); });"
         "e.fire('load'); e.fire('unheard');");
    EXPECT_EQ(eval("log.join()"), "ok");
}

TEST_F(QZBindingEventedBaseTest, EventsMadeByScriptsHaveNoTypeOrTarget)
{
    EXPECT_EQ(eval("var ev = new Quazel.Event(); typeof ev.type + ' ' + typeof ev.target"), "undefined undefined");
    EXPECT_EQ(eval("ev.preventDefault(); ev.stopPropagation(); ev.type = 'x'; typeof ev.type"), "undefined");
}

TEST_F(QZBindingEventedBaseTest, AnEventedBindingShowsTheBaseMembersAsItsOwn)
{
    EXPECT_EQ(eval("e.hasOwnProperty('addEventListener') && e.hasOwnProperty('removeEventListener')"), "true");
}

TEST_F(QZBindingEventedBaseTest, ListenersOfACollectedBindingAreReleased)
{
    eval("(function () { var x = new Quazel.TestEmitter(); x.addEventListener('load', function () {}); x.onload = function () {}; })();");
    collectGarbage();
    collectGarbage();
    // The finalizer may not call the engine: it queues the unprotects, and
    // the next frame carries them out. Two are the listener and the
    // callback, two the weak reference by which reports ask whether the
    // script object lives (its WeakRef and deref).
    EXPECT_EQ(QZFinalizerScope::pendingCount(), 4u);
    tick(1);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), 0u);
    collectGarbage();
}
