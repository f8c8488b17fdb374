/*
 * Sets up the dropped-elements tests, which take the clock as a parameter. The real clock drives
 * the display at 60 Hz in real time, and the other uses fixed-step refreshes. The helpers collect
 * garbage either lazily, as a young-generation collection, or fully, each after scrubbing the
 * stack. They also run the main run loop until a condition holds or until a number of refreshes
 * have passed.
 */
#include "support/DroppedElementsFixture.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"

extern "C" void JSSynchronousEdenCollectForDebugging(JSContextRef);

namespace {

// Values of earlier calls left in stack memory would keep the elements
// alive for the conservative collector.
__attribute__((noinline)) void scrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

} // namespace

std::string runClockName(const ::testing::TestParamInfo<RunClock>& info)
{
    return info.param == RunClock::Real ? "RealClock" : "FixedStepClock";
}

void DroppedElementsFixture::SetUp()
{
    ScriptViewFixture::SetUp();
    if (GetParam() == RunClock::Real) {
        // Real-time refresh needs the clock off virtual time; TearDown turns virtual time back on
        // and puts the display back in manual mode.
        platform::Clock::useVirtualTime(false);
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::RealTime60Hz);
    } else {
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::FixedStep);
    }
    makeView();
    defineScriptGarbageCollector();
}

void DroppedElementsFixture::TearDown()
{
    platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
    ScriptViewFixture::TearDown();
    platform::Clock::useVirtualTime(true);
}

void DroppedElementsFixture::collectLazily()
{
    scrubStack();
    // A young-generation collection only: cheaper than collectGarbage, and it does not reach older
    // objects.
    JSSynchronousEdenCollectForDebugging(context());
}

void DroppedElementsFixture::collectFully()
{
    scrubStack();
    collectGarbage();
}

bool DroppedElementsFixture::runUntil(const std::function<bool()>& done, double seconds)
{
    return platform::RunLoop::main().runUntil(done, seconds);
}

void DroppedElementsFixture::runRefreshes(int count)
{
    // The target is counted from the current refresh, so a count of 0 is met at once.
    const uint64_t end = platform::DisplayRefresh::shared().refreshCount() + static_cast<uint64_t>(count);
    runUntil([end] { return platform::DisplayRefresh::shared().refreshCount() >= end; });
}

bool DroppedElementsFixture::allCollected(const std::string& weakRefs)
{
    // Event objects keep their targets protected until they are finalized,
    // and finalizers only queue their unprotects for the next refresh.
    collectFully();
    // Two refreshes let the unprotects queued by finalizers during the first collection run before
    // the second collection frees the targets.
    runRefreshes(2);
    collectFully();
    return evalBool(weakRefs + ".every(function (w) { return w.deref() === undefined; })");
}
