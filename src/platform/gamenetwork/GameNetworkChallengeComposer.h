#pragma once

#include "platform/gamenetwork/GameNetworkScreen.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The screen on which the player sends a score as a challenge: the message
// and the players it goes to, with "Send" and "Cancel". The completion runs
// once, with whether a challenge went out and the players it went to; the
// screen stays up for the caller to take away.
class GameNetworkChallengeComposer : public GameNetworkScreen {
public:
    using Completion = std::function<void(bool issued, const std::vector<std::string>& playerIDs)>;

    GameNetworkChallengeComposer(const std::string& message, std::vector<std::string> recipients,
                                 const std::vector<std::string>& recipientNames, Completion completion);

    const std::vector<std::string>& recipients() const { return recipients_; }

private:
    void controlPressed(const std::string& title) override;

    std::vector<std::string> recipients_;
    Completion completion_;
};

} // namespace platform
