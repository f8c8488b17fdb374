#include "host/QZFinalizerScope.h"
#include "host/QZProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

// Objects of this class count their finalizations; their private data may
// hold a protected value that the finalizer lets go of, as a binding does.
int finalized = 0;

struct Holder {
    JSContextRef context; // the owner's view of its context
    QZProtectedValue value;
};

void finalizeCounted(JSObjectRef object)
{
    ++finalized;
    auto* holder = static_cast<Holder*>(JSObjectGetPrivate(object));
    if (!holder)
        return;
    QZFinalizerScope scope;
    holder->value.release(holder->context);
    delete holder;
}

class QZProtectedValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        finalized = 0;
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Counted";
        definition.finalize = &finalizeCounted;
        countedClass_ = JSClassCreate(&definition);
        context_ = JSGlobalContextCreate(nullptr);
    }

    void TearDown() override
    {
        if (context_)
            JSGlobalContextRelease(context_);
        JSClassRelease(countedClass_);
    }

    // Made in frames of their own, so that no pointer to the object stays on
    // this frame for the conservative collector to find.
    __attribute__((noinline)) std::unique_ptr<QZProtectedValue> protectNewObject()
    {
        return std::make_unique<QZProtectedValue>(context_, JSObjectMake(context_, countedClass_, nullptr));
    }

    // An unreachable object whose finalizer releases the value it holds.
    __attribute__((noinline)) void makeOwner(QZProtectedValue value)
    {
        JSObjectMake(context_, countedClass_, new Holder{context_, std::move(value)});
    }

    __attribute__((noinline)) static void scrubStack()
    {
        volatile char area[64 * 1024];
        for (size_t i = 0; i < sizeof area; ++i)
            area[i] = 0;
    }

    void collect()
    {
        scrubStack();
        JSSynchronousGarbageCollectForDebugging(context_);
    }

    JSClassRef countedClass_ = nullptr;
    JSGlobalContextRef context_ = nullptr;
};

TEST_F(QZProtectedValueTest, KeepsItsValueAliveUntilReleased)
{
    auto held = protectNewObject();
    ASSERT_TRUE(*held);
    collect();
    EXPECT_EQ(finalized, 0);
    held->release(context_);
    EXPECT_FALSE(*held);
    collect();
    EXPECT_EQ(finalized, 1);
    // A second release has nothing to unprotect.
    held->release(context_);
}

TEST_F(QZProtectedValueTest, MovingHandsTheOneProtectOver)
{
    auto first = protectNewObject();
    auto second = std::make_unique<QZProtectedValue>(std::move(*first));
    EXPECT_FALSE(*first);
    EXPECT_TRUE(*second);
    // The moved-from value lets go of nothing: the object stays.
    first->release(context_);
    collect();
    EXPECT_EQ(finalized, 0);

    auto third = std::make_unique<QZProtectedValue>();
    *third = std::move(*second);
    EXPECT_FALSE(*second);
    third->release(context_);
    collect();
    EXPECT_EQ(finalized, 1);
}

TEST_F(QZProtectedValueTest, ReleaseInsideAFinalizerWaitsForTheNextSafePoint)
{
    auto held = protectNewObject();
    const size_t pendingBefore = QZFinalizerScope::pendingCount();
    {
        QZFinalizerScope scope;
        held->release(context_);
    }
    EXPECT_FALSE(*held);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), pendingBefore + 1);
    collect();
    EXPECT_EQ(finalized, 0);
    QZFinalizerScope::drain(context_);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), pendingBefore);
    collect();
    EXPECT_EQ(finalized, 1);
}

TEST_F(QZProtectedValueTest, AFinalizerThatReleasesQueuesTheUnprotect)
{
    auto held = protectNewObject();
    makeOwner(std::move(*held));
    const size_t pendingBefore = QZFinalizerScope::pendingCount();
    collect();
    // The owner went; what it held waits for the view's next safe point.
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), pendingBefore + 1);
    QZFinalizerScope::drain(context_);
    collect();
    EXPECT_EQ(finalized, 2);
}

TEST_F(QZProtectedValueTest, ReleaseAfterTheContextIsGoneCallsNothing)
{
    auto held = protectNewObject();
    auto forgotten = protectNewObject();
    // The script view lets go of its context: every object is finalized,
    // protected ones included, and its bindings see a null context.
    JSGlobalContextRelease(context_);
    context_ = nullptr;
    EXPECT_EQ(finalized, 2);
    const size_t pendingBefore = QZFinalizerScope::pendingCount();
    held->release(nullptr);
    EXPECT_FALSE(*held);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), pendingBefore);
    // Destroyed while still held: forgotten, no engine call.
    forgotten.reset();
}

} // namespace
