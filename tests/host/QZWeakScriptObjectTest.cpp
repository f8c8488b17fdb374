#include "support/ScriptViewFixture.h"

#include "host/QZJSString.h"
#include "host/QZWeakScriptObject.h"

#include <memory>

namespace {

class QZWeakScriptObjectTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
    }

    // Made in a frame of its own, so that no pointer to it stays behind on
    // this frame for the conservative collector to find.
    __attribute__((noinline)) void watchNewObject(QZWeakScriptObject& weak, const char* global)
    {
        JSObjectRef object = JSObjectMake(context(), nullptr, nullptr);
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(global), object, 0, nullptr);
        weak.watch(context(), object);
    }

    __attribute__((noinline)) static void scrubStack()
    {
        volatile char area[64 * 1024];
        for (size_t i = 0; i < sizeof area; ++i)
            area[i] = 0;
    }

    __attribute__((noinline)) bool answersGlobal(const QZWeakScriptObject& weak, const char* global)
    {
        JSValueRef value = JSObjectGetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(global), nullptr);
        return weak.get(context()) == value;
    }

    __attribute__((noinline)) bool isAlive(const QZWeakScriptObject& weak) { return weak.get(context()) != nullptr; }

    // A reference to a new global object `kept` answers it through a
    // collection, and nothing once the script drops it and it is collected.
    void expectAnswersUntilCollected()
    {
        // On the heap: the collector scans the stack, and the reference's
        // own copy of the pointer would keep the object alive there.
        auto owned = std::make_unique<QZWeakScriptObject>();
        QZWeakScriptObject& weak = *owned;
        watchNewObject(weak, "kept");
        scrubStack();
        collectGarbage();
        EXPECT_TRUE(isAlive(weak));
        EXPECT_TRUE(answersGlobal(weak, "kept"));
        eval("kept = null;");
        scrubStack();
        collectGarbage();
        EXPECT_FALSE(isAlive(weak));
        weak.clear(context());
    }
};

TEST_F(QZWeakScriptObjectTest, AnswersTheObjectWhileItLivesAndNothingOnceCollected)
{
    expectAnswersUntilCollected();
}

// What a script does to WeakRef once the view has started changes nothing:
// the reference uses the context's own constructor and deref.
TEST_F(QZWeakScriptObjectTest, WhatScriptsDoToWeakRefChangesNothing)
{
    const char* tamperings[] = {
        "WeakRef = function () { this.deref = function () { return {}; }; };",
        "WeakRef.prototype.deref = function () { return {}; };",
        "delete WeakRef;",
    };
    for (const char* tampering : tamperings) {
        SCOPED_TRACE(tampering);
        makeView();
        eval(tampering);
        expectAnswersUntilCollected();
    }
}

TEST_F(QZWeakScriptObjectTest, NothingWithoutAContext)
{
    QZWeakScriptObject weak;
    watchNewObject(weak, "kept");
    EXPECT_EQ(weak.get(nullptr), nullptr);
    weak.clear(context());
}

} // namespace
