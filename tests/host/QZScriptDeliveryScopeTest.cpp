#include "support/DroppedElementsFixture.h"
#include "support/TestBindings.h"

#include "host/QZFinalizerScope.h"

#include <gtest/gtest.h>

namespace {

class QZScriptDeliveryScopeTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        registerTestBindings();
        DroppedElementsFixture::SetUp();
        eval("var heard = []; var reports = 0;"
             "function listen(e, name) {"
             "  e.addEventListener('load', function (event) {"
             "    heard.push(name + ':' + (event === undefined ? '' : event.detail)); gc(); });"
             "  e.onload = function (event) { reports++; };"
             "  return e;"
             "}");
    }
};

// Emitters made in a function and dropped, each with a report on its way;
// the collector judges them dead before the reports arrive and finalizes
// them at whatever allocation comes next. A kept emitter reports last and
// collects fully from its listener.
TEST_P(QZScriptDeliveryScopeTest, ReportsToDroppedElementsAreDroppedAndTheKeptOneHearsItsOwn)
{
    const int before = TestEmitter::liveCount;
    eval("var kept = listen(new Quazel.TestEmitter(), 'kept');"
         "(function () {"
         "  for (var i = 0; i < 10; ++i) listen(new Quazel.TestEmitter(), 'dropped').fireLater('load', i % 2);"
         "})();"
         "kept.fireLater('load');");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("reports") >= 1; }));
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:reported load");
    EXPECT_EQ(evalNumber("reports"), 1);
    collectFully();
    runRefreshes(2);
    EXPECT_EQ(TestEmitter::liveCount, before + 1);
    EXPECT_EQ(QZFinalizerScope::pendingCount(), 0u);
}

// A listener may let its own element go and collect: the element, its
// binding and the event's target stay until the report is over.
TEST_P(QZScriptDeliveryScopeTest, AnElementDroppedByItsOwnListenerLastsUntilTheReportEnds)
{
    eval("var window = this; var seen = [];"
         "(function () {"
         "  var e = new Quazel.TestEmitter(); window.e = e;"
         "  e.addEventListener('load', function (event) {"
         "    window.e = null; gc(); gc(); seen.push(event.target === this && this.fireLater !== undefined); });"
         "  e.addEventListener('load', function (event) { gc(); seen.push(event.detail); });"
         "  e.fireLater('load');"
         "})();");
    ASSERT_TRUE(runUntil([this] { return evalNumber("seen.length") >= 2; }));
    EXPECT_EQ(eval("seen.join('|')"), "true|reported load");
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZScriptDeliveryScopeTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
