#include "support/DroppedElementsFixture.h"
#include "support/TestBindings.h"

#include <gtest/gtest.h>

namespace {

class QZTimerDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        registerTestBindings();
        DroppedElementsFixture::SetUp();
    }
};

// Timers and an animation frame of a core object, set up in a function that
// drops the core object and the elements: each callback forces the
// collector, lets go of its element and clears timers still to come. Every
// callback that should run, runs, once; the core object and the elements go
// once the callbacks that held them are done.
TEST_P(QZTimerDroppedTest, CallbacksThatCollectAndDropTheirElementsRunToTheEnd)
{
    // Listeners are made outside the scopes that hold the elements: a
    // listener is protected, and one whose scope held its own element would
    // keep it alive for good.
    eval("var ran = []; var gone = [];"
         "function heard(i) { return function () { ran.push('heard ' + i); }; }"
         "(function () {"
         "  var core = new Quazel.QuazelCore(); gone.push(new WeakRef(core));"
         "  var ids = [];"
         "  for (var i = 0; i < 10; ++i) (function (i) {"
         "    var element = new Quazel.TestEmitter(); gone.push(new WeakRef(element));"
         "    element.addEventListener('load', heard(i));"
         "    var repeat = i % 3 === 0;"
         "    var id = (repeat ? core.setInterval : core.setTimeout).call(core, function () {"
         "      element.fire('load'); element = null; gc();"
         "      if (repeat) core.clearInterval(id);"
         "      if (i === 4) core.clearTimeout(ids[5]);"
         "      ran.push('timer ' + i);"
         "    }, i * 5);"
         "    ids.push(id);"
         "  })(i);"
         "  core.requestAnimationFrame(function () { gc(); ran.push('frame'); });"
         "})();");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("ran.length") >= 19; })) << eval("ran.join()");
    runRefreshes(5);
    EXPECT_EQ(evalNumber("ran.length"), 19);
    EXPECT_EQ(eval("ran.filter(function (r) { return r.indexOf('5') >= 0; }).length"), "0");
    EXPECT_TRUE(evalBool("ran.indexOf('frame') >= 0"));
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZTimerDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
