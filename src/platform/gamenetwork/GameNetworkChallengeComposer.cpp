/*
 * Builds the challenge screen from a message and its recipients, and turns the first press of
 * either control into a single call of the completion. The constructor writes the lines once.
 * controlPressed takes the completion out before it calls it, so any later press does nothing.
 */
#include "platform/gamenetwork/GameNetworkChallengeComposer.h"

#include "platform/GuardedCall.h"

namespace platform {

GameNetworkChallengeComposer::GameNetworkChallengeComposer(const std::string& message,
                                                           std::vector<std::string> recipients,
                                                           const std::vector<std::string>& recipientNames,
                                                           Completion completion)
    : GameNetworkScreen("Challenge"), recipients_(std::move(recipients)), completion_(std::move(completion))
{
    addControl("Cancel", Side::Left);
    addControl("Send", Side::Right);
    std::vector<std::string> lines{message};
    if (recipientNames.empty())
        lines.push_back("No players to challenge.");
    for (const std::string& name : recipientNames)
        lines.push_back("To: " + name);
    setLines(std::move(lines));
}

void GameNetworkChallengeComposer::controlPressed(const std::string& title)
{
    // The completion is moved out and cleared before the call, so a second press, or a press made
    // from inside the completion, finds it empty and returns.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion)
        return;
    // Cancel, or Send with nobody to send to, reports false with an empty list.
    const bool issued = title == "Send" && !recipients_.empty();
    const std::vector<std::string> sent = issued ? recipients_ : std::vector<std::string>();
    guardedCall("GameNetworkChallengeComposer: the completion", [&] { completion(issued, sent); });
}

} // namespace platform
