#pragma once

#include "platform/gamenetwork/GameNetworkRecords.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The sign-in screen that the game network hands to the game when the player
// has to sign in by hand. The game presents it; the player (or a test) then
// signs in or cancels. The game may also tell it to finish, which ends it as
// a cancel would, but without an answer to the network.
class GameNetworkSignInView {
public:
    enum class Outcome { Pending, SignedIn, Cancelled, Finished };
    using Answer = std::function<void(bool signedIn)>;

    explicit GameNetworkSignInView(Answer answer);

    // The game gives up on the sign-in; the network hears nothing more.
    void finishAuthentication(const std::optional<GameNetworkError>& error);

    // The player's controls (tests press them).
    void signIn();
    void cancel();

    Outcome outcome() const { return outcome_; }
    const std::string& title() const { return title_; }

private:
    void end(Outcome outcome, bool answer);

    Answer answer_;
    Outcome outcome_ = Outcome::Pending;
    std::string title_ = "Sign In";
};

} // namespace platform
