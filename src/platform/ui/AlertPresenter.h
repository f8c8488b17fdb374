#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shows alerts and reports the button the user chose. Answers always arrive
// later, from the main run loop, never inside show(). In a window the alert
// is a real (modal) dialog; without one, or when the dialog cannot be shown,
// the alert is logged and answered from the scripted answers (tests,
// automation), or with the cancel button when none is queued.
class AlertPresenter {
public:
    struct Alert {
        std::string title;
        std::string message;
        // Index 0 is the cancel button.
        std::vector<std::string> buttons;
        bool textInput = false;
    };
    struct Answer {
        int buttonIndex = 0;
        // The text field's text (alerts with text input).
        std::string text;
    };
    using AnswerHandler = std::function<void(const Answer&)>;

    static AlertPresenter& shared();

    void show(Alert alert, AnswerHandler onAnswer);

    // Scripted answers are used in order, before any dialog is tried.
    void queueAnswer(Answer answer);
    void clearQueuedAnswers();
    size_t queuedAnswerCount() const { return answers_.size(); }

    // Every alert shown, oldest first (tests read what was asked).
    const std::vector<Alert>& shownAlerts() const { return shown_; }
    void clearShownAlerts() { shown_.clear(); }

private:
    AlertPresenter() = default;
    Answer answerFor(const Alert& alert);

    std::deque<Answer> answers_;
    std::vector<Alert> shown_;
};

} // namespace platform
