#include "shell/bridge/BridgeTestClasses.h"

#include "host/ScriptTestContext.h"
#include "shell/bridge/BXContextState.h"
#include "shell/bridge/BXReleaseQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(BXContextStateTest, AStaleWrapperFinalizerLeavesTheNewerEntry)
{
    ScriptTestContext script;
    auto state = BXContextState::forContext(script.get());
    auto score = std::make_shared<TestScore>();
    JSObjectRef older = JSObjectMake(script.get(), nullptr, nullptr);
    JSObjectRef newer = JSObjectMake(script.get(), nullptr, nullptr);
    script.setGlobal("older", older);
    script.setGlobal("newer", newer);
    state->recordWrapper(script.get(), score.get(), older);
    state->recordWrapper(script.get(), score.get(), newer);
    state->wrapperFinalized(score.get(), older);
    EXPECT_EQ(state->liveWrapper(script.get(), score.get()), newer);
    state->wrapperFinalized(score.get(), newer);
    EXPECT_EQ(state->liveWrapper(script.get(), score.get()), nullptr);
    EXPECT_EQ(state->wrapperCount(), 0u);
    BXReleaseQueue::drain();
}

TEST(BXContextStateTest, EachContextGroupHasItsOwnStateAndItsHandleOutlivesIt)
{
    std::shared_ptr<BXContextHandle> handle;
    {
        ScriptTestContext first;
        ScriptTestContext second;
        auto state = BXContextState::forContext(first.get());
        EXPECT_EQ(BXContextState::forContext(first.get()), state);
        EXPECT_NE(BXContextState::forContext(second.get()), state);
        handle = state->handle();
        EXPECT_EQ(handle->context(), first.get());
    }
    // The group released its objects: the handle says so, and nothing that
    // kept it touches the released context.
    EXPECT_FALSE(handle->isAlive());
    EXPECT_EQ(handle->context(), nullptr);
    BXReleaseQueue::drain();
}

} // namespace
