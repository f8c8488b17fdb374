#include "platform/ui/AlertPresenter.h"

#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/runloop/RunLoop.h"

#include <SDL.h>

#include <memory>

namespace platform {

namespace {

// A modal dialog through SDL; false when there is no video or SDL cannot
// show one (no display, dummy driver). SDL's dialog has no text field, so an
// alert with text input answers with empty text.
bool showDialog(const AlertPresenter::Alert& alert, AlertPresenter::Answer& answer)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || alert.buttons.empty())
        return false;
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < alert.buttons.size(); ++i) {
        SDL_MessageBoxButtonData button {};
        button.buttonid = static_cast<int>(i);
        button.text = alert.buttons[i].c_str();
        if (i == 0)
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        if (i + 1 == alert.buttons.size())
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back(button);
    }
    SDL_MessageBoxData data {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = SDL_GL_GetCurrentWindow();
    data.title = alert.title.c_str();
    data.message = alert.message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0)
        return false;
    // Closing the dialog without a button counts as cancel.
    answer.buttonIndex = chosen < 0 ? 0 : chosen;
    answer.text.clear();
    return true;
}

} // namespace

AlertPresenter& AlertPresenter::shared()
{
    static AlertPresenter presenter;
    return presenter;
}

void AlertPresenter::show(Alert alert, AnswerHandler onAnswer)
{
    Log::line("Alert: " + alert.title + ": " + alert.message);
    shown_.push_back(alert);
    auto shared = std::make_shared<Alert>(std::move(alert));
    // The caller finishes what it was doing (a script call) before the
    // dialog takes over or the answer arrives.
    RunLoop::main().invoke([this, shared, onAnswer = std::move(onAnswer)] {
        Answer answer = answerFor(*shared);
        if (onAnswer)
            onAnswer(answer);
    });
}

AlertPresenter::Answer AlertPresenter::answerFor(const Alert& alert)
{
    Answer answer;
    if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    if (showDialog(alert, answer))
        return answer;
    // The alert's own text above is the script's, as written; the button
    // is a name the host's sentence quotes.
    Log::line("Alert: no answer available; answered with \"" +
              Url::redactedOnOneLine(alert.buttons.empty() ? std::string() : alert.buttons.front()) + "\".");
    return answer;
}

void AlertPresenter::queueAnswer(Answer answer)
{
    answers_.push_back(std::move(answer));
}

void AlertPresenter::clearQueuedAnswers()
{
    answers_.clear();
}

} // namespace platform
