#pragma once

namespace platform {

class GameNetworkViewController;

// Told when the player is done with a leaderboard or achievement screen;
// the delegate takes the screen away.
class GameNetworkViewControllerDelegate {
public:
    virtual ~GameNetworkViewControllerDelegate() = default;
    virtual void gameNetworkViewControllerDidFinish(GameNetworkViewController& controller) = 0;
};

} // namespace platform
