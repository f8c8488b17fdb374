/*
 * Turns every way a sign-in screen can end (a control press, a direct sign-in or cancel, or the
 * game finishing it) into one call of end. end records the outcome, takes the screen away and
 * answers the network at most once.
 */
#include "platform/gamenetwork/GameNetworkSignInView.h"

#include "platform/Log.h"

namespace platform {

GameNetworkSignInView::GameNetworkSignInView(Answer answer, const std::string& alias)
    : GameNetworkScreen("Sign In"), answer_(std::move(answer))
{
    addControl("Cancel", Side::Left);
    addControl("Sign In", Side::Right);
    setLines({"Sign in to the game network as " + alias + "."});
}

void GameNetworkSignInView::finishAuthentication(const std::optional<GameNetworkError>& error)
{
    if (error)
        Log::line("GameNetworkSignInView: finished with error: " + error->description);
    end(Outcome::Finished, false);
}

void GameNetworkSignInView::signIn()
{
    end(Outcome::SignedIn, true);
}

void GameNetworkSignInView::cancel()
{
    end(Outcome::Cancelled, false);
}

void GameNetworkSignInView::controlPressed(const std::string& title)
{
    // Any title other than "Sign In" counts as a cancel, the "Cancel" control included.
    if (title == "Sign In")
        signIn();
    else
        cancel();
}

void GameNetworkSignInView::end(Outcome outcome, bool signedIn)
{
    // Only the first ending counts: a finished view cannot sign in later.
    if (outcome_ != Outcome::Pending)
        return;
    outcome_ = outcome;
    // The callback is moved out and cleared before dismiss and before it runs. outcome_ is already
    // set, so an end reached from either of them returns early.
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    dismiss();
    // Finished ends with no answer, so the network hears nothing.
    if (answer && outcome != Outcome::Finished)
        answer(signedIn);
}

} // namespace platform
