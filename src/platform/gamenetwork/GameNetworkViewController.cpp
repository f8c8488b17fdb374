#include "platform/gamenetwork/GameNetworkViewController.h"

#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkViewControllerDelegate.h"

#include <cmath>

namespace platform {

GameNetworkViewController::GameNetworkViewController() : GameNetworkScreen("Game Network")
{
    addControl("Done", Side::Right);
}

void GameNetworkViewController::controlPressed(const std::string& title)
{
    if (auto delegate = delegate_.lock())
        delegate->gameNetworkViewControllerDidFinish(*this);
    else
        dismiss();
}

void GameNetworkViewController::refresh()
{
    std::vector<std::string> lines;
    lines.push_back(viewState_ == Leaderboards ? "Leaderboards" : "Achievements");
    if (!service_ || !service_->isAuthenticated()) {
        lines.push_back("Not signed in.");
        setLines(std::move(lines));
        return;
    }
    if (viewState_ == Leaderboards) {
        std::vector<std::string> shown = service_->leaderboardIDs();
        if (!leaderboardID_.empty())
            shown = {leaderboardID_};
        for (const std::string& leaderboardID : shown) {
            lines.push_back(leaderboardID);
            for (const GameNetworkScore& score : service_->rankedScores(leaderboardID))
                lines.push_back("  " + std::to_string(score.rank) + ". " + service_->aliasOf(score.playerID) + "  " +
                                score.formattedValue);
        }
    } else {
        for (const GameNetworkAchievement& achievement : service_->localAchievements())
            lines.push_back(achievement.identifier + "  " +
                            std::to_string(static_cast<int>(std::floor(achievement.percentComplete))) + "%");
    }
    if (lines.size() == 1)
        lines.push_back("Nothing yet.");
    setLines(std::move(lines));
}

} // namespace platform
