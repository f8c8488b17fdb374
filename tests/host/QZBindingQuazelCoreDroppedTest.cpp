#include "support/DroppedElementsFixture.h"

#include "platform/ui/AlertPresenter.h"

#include <gtest/gtest.h>

namespace {

using platform::AlertPresenter;

class QZBindingQuazelCoreDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        AlertPresenter::shared().clearQueuedAnswers();
        AlertPresenter::shared().clearShownAlerts();
        DroppedElementsFixture::SetUp();
    }
    void TearDown() override
    {
        DroppedElementsFixture::TearDown();
        AlertPresenter::shared().clearQueuedAnswers();
        AlertPresenter::shared().clearShownAlerts();
    }
};

// Core objects dropped while they ask for text; the collector has judged
// them dead when the answers arrive. The kept one, asking last, hears its
// answer and collects fully.
TEST_P(QZBindingQuazelCoreDroppedTest, AnswersForDroppedCoreObjectsReachNothing)
{
    for (int i = 0; i < 11; ++i)
        AlertPresenter::shared().queueAnswer({1, "answer " + std::to_string(i)});
    eval("var heard = []; var gone = [];"
         "function ask(name) {"
         "  var q = new Quazel.QuazelCore();"
         "  q.getText('t', 'm', function (text) { heard.push(name + ':' + text); gc(); });"
         "  return q;"
         "}"
         "(function () { for (var i = 0; i < 10; ++i) gone.push(new WeakRef(ask('dropped'))); })();"
         "var kept = ask('kept');");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 1; }));
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:answer 10");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingQuazelCoreDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
