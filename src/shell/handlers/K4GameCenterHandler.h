#pragma once

#include "platform/gamenetwork/GameNetworkViewControllerDelegate.h"
#include "shell/bridge/BXObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class GameNetworkService;
class GameNetworkSignInView;
class GameNetworkViewController;
class ViewController;
}
class GKAchievement;
class GKScore;

// The game's one contact with the game network: sign-in, score reports with
// a context that marks a score as one this game reported, reading back the
// player's best score, and achievements with a local cache. Results are
// posted as notifications (the handler as sender), which the notification
// forwarder hands to the game's event bus. Network completions arrive on the
// main queue; one that arrives after the handler is gone does nothing. The
// network's screens (sign-in, leaderboards, achievements, challenges) are
// presented from the key window's root view controller.
class K4GameCenterHandler : public BXObject, public platform::GameNetworkViewControllerDelegate {
public:
    K4GameCenterHandler() = default;

    static std::shared_ptr<K4GameCenterHandler> instance();
    std::shared_ptr<K4GameCenterHandler> init();

    bool isLoggedIn() const;
    bool canDoLogin() const { return m_loginViewController != nullptr; }

    void checkGameCenterStatus();
    void showLoginView();
    void showLeaderboardsView();
    void showAchievementsView();
    void showChallengeViewWithLeaderboardID(const std::string& leaderboardID, int64_t score,
                                            const std::string& message);
    void reportScore(int64_t score, const std::string& leaderboardID);
    void reportScore(int64_t score, const std::string& leaderboardID, uint64_t context);
    void loadPlayerScoreFromLeaderboard(const std::string& leaderboardID);
    bool isScoreValid(const std::shared_ptr<BXObject>& score) const;
    void loadAchievements();
    std::shared_ptr<GKAchievement> getAchievementForIdentifier(const std::optional<std::string>& identifier);
    void reportAchievementIdentifier(const std::optional<std::string>& identifier, float percentComplete);

    // Dismisses the network's screen the player is done with.
    void gameCenterViewControllerDidFinish(platform::ViewController& controller);
    void gameNetworkViewControllerDidFinish(platform::GameNetworkViewController& controller) override;

    // The context of a score: a 32-bit FNV-1a hash of its decimal text,
    // widened to 64 bits.
    static uint64_t contextForScore(int64_t score);

    static std::string StatusUpdated() { return "K4GameCenterStatusUpdated"; }
    static std::string IssueChallengeStart() { return "K4GameCenterIssueChallengeStart"; }
    // The name is spelled as the game's scripts expect it.
    static std::string IssueChallengeFailed() { return "K4GameCenterIssueChallengeFiled"; }
    static std::string IssueChallengeSuccess() { return "K4GameCenterIssueChallengeSuccess"; }
    static std::string ReportScoreFailed() { return "K4GameCenterReportScoreFailed"; }
    static std::string ReportScoreSuccess() { return "K4GameCenterReportScoreSuccess"; }
    static std::string LoadPlayerScoreFailed() { return "K4GameCenterLoadPlayerScoreFailed"; }
    static std::string LoadPlayerScoreSuccess() { return "K4GameCenterLoadPlayerScoreSuccess"; }

    // The sign-in view the network asked the game to show (tests).
    const std::shared_ptr<platform::GameNetworkSignInView>& pendingLoginView() const { return m_loginViewController; }
    // Where the handler reaches the network; the shared service unless set (tests).
    void setService(platform::GameNetworkService* service) { service_ = service; }
    // The leaderboard and achievement screens, one each for the run (tests).
    static const std::shared_ptr<platform::GameNetworkViewController>& leaderboardViewController();
    static const std::shared_ptr<platform::GameNetworkViewController>& achievementViewController();

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    platform::GameNetworkService& service() const;
    std::weak_ptr<K4GameCenterHandler> weakSelf();
    void post(const std::string& name) const;
    static std::shared_ptr<platform::ViewController> rootViewController();
    void showGameNetworkView(const std::shared_ptr<platform::GameNetworkViewController>& controller, int state);
    std::shared_ptr<GKAchievement> cachedAchievement(const std::string& identifier);

    std::shared_ptr<platform::GameNetworkSignInView> m_loginViewController;
    std::map<std::string, std::shared_ptr<GKAchievement>> m_achievements;
    // Recursive: a report looks the achievement up while holding it.
    mutable std::recursive_mutex m_lock;
    platform::GameNetworkService* service_ = nullptr;
};
