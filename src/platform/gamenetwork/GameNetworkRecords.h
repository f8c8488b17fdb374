#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The plain records that the game network hands out and takes in.

struct GameNetworkPlayer {
    std::string playerID;
    std::string alias;
    std::string displayName;
    // Whether the player is a friend of the local player.
    bool isFriend = false;
};

struct GameNetworkScore {
    std::string leaderboardID;
    std::string playerID;
    int64_t value = 0;
    // Whatever the reporting game attached; the network keeps it as it is.
    uint64_t context = 0;
    // Seconds since 1970.
    double date = 0;
    // 1-based position in the leaderboard; 0 until the network ranks it.
    int64_t rank = 0;
    std::string formattedValue;
};

struct GameNetworkAchievement {
    std::string identifier;
    double percentComplete = 0;
    double lastReportedDate = 0;
    // The reporting game's wish that the network announce the achievement
    // with a banner over the game when this report completes it for the
    // first time. It belongs to the report: the network does not keep it.
    bool showsCompletionBanner = false;

    bool isCompleted() const { return percentComplete >= 100; }
};

// An achievement as the game declares it to the network.
struct GameNetworkAchievementDescription {
    std::string identifier;
    std::string title;
    int points = 0;
    // Not listed on the network's screen until the player has some of it.
    bool hidden = false;
};

// A leaderboard as the game declares it to the network.
struct GameNetworkLeaderboard {
    std::string identifier;
    std::string title;
};

struct GameNetworkError {
    enum class Code { Cancelled, NotAuthenticated, UnknownAchievement, Injected };
    Code code = Code::Injected;
    // For logs only: a name in it shows as a log line shows one
    // (Url::redactedOnOneLine).
    std::string description;
};

// The calls that a test can make fail, one at a time.
enum class GameNetworkCall {
    Authenticate,
    ReportScores,
    LoadScores,
    LoadAchievements,
    ReportAchievements,
    LoadFriends,
    LoadPlayers,
};

} // namespace platform
