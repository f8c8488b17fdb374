#include "platform/gamenetwork/GameNetworkViewController.h"

#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkViewControllerDelegate.h"

#include <algorithm>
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
            lines.push_back(service_->leaderboardTitle(leaderboardID));
            for (const GameNetworkScore& score : service_->rankedScores(leaderboardID))
                lines.push_back("  " + std::to_string(score.rank) + ". " + service_->aliasOf(score.playerID) + "  " +
                                score.formattedValue);
        }
    } else {
        const std::vector<GameNetworkAchievement> reached = service_->localAchievements();
        for (const GameNetworkAchievementDescription& description : service_->achievementDescriptions()) {
            auto it = std::find_if(reached.begin(), reached.end(), [&](const GameNetworkAchievement& achievement) {
                return achievement.identifier == description.identifier;
            });
            const double percent = it != reached.end() ? it->percentComplete : 0;
            // A hidden achievement shows once the player has some of it.
            if (description.hidden && !(percent > 0))
                continue;
            lines.push_back(description.title + "  " + std::to_string(static_cast<int>(std::floor(percent))) + "%");
        }
    }
    if (lines.size() == 1)
        lines.push_back("Nothing yet.");
    setLines(std::move(lines));
}

} // namespace platform
