/*
 * Tests AlertPresenter::shared(), which shows alerts and delivers each answer to its callback
 * later through the main run loop, never inside show(). Answers queued in advance are taken in
 * order, one for each alert, and with none queued the first button answers and a log line quotes
 * it. The presenter is shared, so SetUp clears its queued answers and shown alerts and sends log
 * lines into the fixture.
 */
#include "platform/ui/AlertPresenter.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::AlertPresenter;

class AlertPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main();
        platform::Log::setSink([this](std::string_view line) { lines.emplace_back(line); });
        AlertPresenter::shared().clearQueuedAnswers();
        AlertPresenter::shared().clearShownAlerts();
    }
    // The sink captures this, so it is removed before the fixture and its vector are destroyed.
    void TearDown() override { platform::Log::setSink(nullptr); }

    void drain()
    {
        // The loop stops once iterate returns false, or after 50 rounds at most, so a busy loop
        // cannot hang the test.
        for (int i = 0; i < 50 && platform::RunLoop::main().iterate(false); ++i) {
        }
    }

    std::vector<std::string> lines;
};

TEST_F(AlertPresenterTest, AnswersArriveLaterInOrder)
{
    AlertPresenter& presenter = AlertPresenter::shared();
    presenter.queueAnswer({1, "typed"});
    presenter.queueAnswer({0, ""});
    std::vector<std::string> answers;
    auto record = [&answers](const AlertPresenter::Answer& answer) {
        answers.push_back(std::to_string(answer.buttonIndex) + ":" + answer.text);
    };
    presenter.show({"First", "one", {"Cancel", "Ok"}, true}, record);
    presenter.show({"Second", "two", {"Cancel", "Ok"}, false}, record);
    // No callback has run yet: answers arrive only when the run loop turns.
    EXPECT_TRUE(answers.empty());
    drain();
    EXPECT_EQ(answers, (std::vector<std::string> {"1:typed", "0:"}));
    ASSERT_EQ(presenter.shownAlerts().size(), 2u);
    EXPECT_EQ(presenter.shownAlerts()[1].title, "Second");
    EXPECT_EQ(lines[0], "Alert: First: one");
}

// The line quotes the button on one line, whatever its title holds.
TEST_F(AlertPresenterTest, WithoutAnswerOrWindowTheCancelButtonAnswers)
{
    const struct {
        std::string button;
        std::string shown;
    } cases[] = {
        {"Cancel", "Cancel"},
        {"No\nError: INJECTED", "No?Error: INJECTED"},
        {"No\xC2\x85\xE2\x80\xA8\x1B[2K", "No???[2K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        int button = -1;
        AlertPresenter::shared().show({"Title", "text", {c.button, "Ok"}, false},
                                      [&button](const AlertPresenter::Answer& answer) { button = answer.buttonIndex; });
        drain();
        // Index 0 is the first button, given as the answer when none was queued.
        EXPECT_EQ(button, 0);
        EXPECT_EQ(lines.back(), "Alert: no answer available; answered with \"" + c.shown + "\".");
    }
}

} // namespace
