/*
 * Builds a screen with two headings and a Done control, and fills its lines from a
 * GameNetworkService whenever refresh runs. A heading press sets viewState_ and refreshes. Any
 * other control goes to the delegate if it is still alive, or else dismisses the screen. refresh
 * selects the heading for the current state, then writes either a placeholder or the leaderboard
 * or achievement lines. Until setService is given a signed-in service, only "Not signed in."
 * shows.
 */
#include "platform/gamenetwork/GameNetworkViewController.h"

#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/gamenetwork/GameNetworkViewControllerDelegate.h"

#include <algorithm>
#include <cmath>

namespace platform {

GameNetworkViewController::GameNetworkViewController() : GameNetworkScreen("Game Network")
{
    addHeading(kLeaderboardsHeading);
    addHeading(kAchievementsHeading);
    addControl("Done", Side::Right);
}

void GameNetworkViewController::controlPressed(const std::string& title)
{
    if (title == kLeaderboardsHeading) {
        showState(Leaderboards);
        return;
    }
    if (title == kAchievementsHeading) {
        showState(Achievements);
        return;
    }
    // delegate_ is weak, so once its owner is gone the screen takes itself away.
    if (auto delegate = delegate_.lock())
        delegate->gameNetworkViewControllerDidFinish(*this);
    else
        dismiss();
}

void GameNetworkViewController::showState(ViewState state)
{
    viewState_ = state;
    refresh();
}

void GameNetworkViewController::refresh()
{
    selectHeading(viewState_ == Leaderboards ? kLeaderboardsHeading : kAchievementsHeading);
    std::vector<std::string> lines;
    if (!service_ || !service_->isAuthenticated())
        lines.push_back("Not signed in.");
    else
        lines = viewState_ == Leaderboards ? leaderboardLines() : achievementLines();
    // An empty list comes from a service with no leaderboards, no scores to show or no visible
    // achievements.
    if (lines.empty())
        lines.push_back("Nothing yet.");
    setLines(std::move(lines));
}

std::vector<std::string> GameNetworkViewController::leaderboardLines() const
{
    std::vector<std::string> lines;
    std::vector<std::string> shown = service_->leaderboardIDs();
    // A set leaderboardID_ replaces the whole list, even when the service does not list that ID.
    if (!leaderboardID_.empty())
        shown = {leaderboardID_};
    for (const std::string& leaderboardID : shown) {
        lines.push_back(service_->leaderboardTitle(leaderboardID));
        for (const GameNetworkScore& score : service_->rankedScores(leaderboardID))
            lines.push_back("  " + std::to_string(score.rank) + ". " + service_->aliasOf(score.playerID) + "  " +
                            score.formattedValue);
    }
    return lines;
}

std::vector<std::string> GameNetworkViewController::achievementLines() const
{
    std::vector<std::string> lines;
    const std::vector<GameNetworkAchievement> reached = service_->localAchievements();
    for (const GameNetworkAchievementDescription& description : service_->achievementDescriptions()) {
        // Linear search for each description. An achievement the player has never reported counts
        // as 0 percent.
        auto it = std::find_if(reached.begin(), reached.end(), [&](const GameNetworkAchievement& achievement) {
            return achievement.identifier == description.identifier;
        });
        const double percent = it != reached.end() ? it->percentComplete : 0;
        // A hidden achievement shows once the player has some of it.
        if (description.hidden && !(percent > 0))
            continue;
        // Floored to a whole percent, so 99.9 shows as "99%".
        lines.push_back(description.title + "  " + std::to_string(static_cast<int>(std::floor(percent))) + "%");
    }
    return lines;
}

} // namespace platform
