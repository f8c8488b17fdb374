#pragma once

#include "platform/gamenetwork/GameNetworkScreen.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GameNetworkService;
class GameNetworkViewControllerDelegate;

// The game network's own screen of the player's leaderboards and
// achievements, read from the service each time it appears. It opens on
// the view state it was given; its two headings let the player switch
// between leaderboards and achievements while it is up. Its "Done" control
// tells the delegate, which takes the screen away (without a delegate the
// screen takes itself away).
class GameNetworkViewController : public GameNetworkScreen {
public:
    enum ViewState { Leaderboards = 0, Achievements = 1 };

    GameNetworkViewController();

    ViewState viewState() const { return viewState_; }
    void setViewState(ViewState state) { viewState_ = state; }
    // The one leaderboard to show; every leaderboard when empty.
    void setLeaderboardID(std::string leaderboardID) { leaderboardID_ = std::move(leaderboardID); }

    // Not held.
    void setDelegate(std::weak_ptr<GameNetworkViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Where the screen reads from; not held.
    void setService(GameNetworkService* service) { service_ = service; }

    static constexpr const char* kLeaderboardsHeading = "Leaderboards";
    static constexpr const char* kAchievementsHeading = "Achievements";

private:
    void controlPressed(const std::string& title) override;
    void refresh() override;
    void showState(ViewState state);
    std::vector<std::string> leaderboardLines() const;
    std::vector<std::string> achievementLines() const;

    ViewState viewState_ = Leaderboards;
    std::string leaderboardID_;
    std::weak_ptr<GameNetworkViewControllerDelegate> delegate_;
    GameNetworkService* service_ = nullptr;
};

} // namespace platform
