#pragma once

#include "platform/gamenetwork/GameNetworkRecords.h"
#include "platform/gamenetwork/GameNetworkScreen.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The sign-in screen that the game network hands to the game when the player
// has to sign in by hand. The game presents it; the player (or a test) then
// signs in or cancels, and the screen takes itself away. The game may also
// tell it to finish, which ends it as a cancel would, but without an answer
// to the network.
class GameNetworkSignInView : public GameNetworkScreen {
public:
    enum class Outcome { Pending, SignedIn, Cancelled, Finished };
    using Answer = std::function<void(bool signedIn)>;

    GameNetworkSignInView(Answer answer, const std::string& alias);

    // The game gives up on the sign-in; the network hears nothing more.
    void finishAuthentication(const std::optional<GameNetworkError>& error);

    // The player's controls ("Sign In" and "Cancel" on the screen).
    void signIn();
    void cancel();

    Outcome outcome() const { return outcome_; }

private:
    void controlPressed(const std::string& title) override;
    void end(Outcome outcome, bool answer);

    Answer answer_;
    Outcome outcome_ = Outcome::Pending;
};

} // namespace platform
