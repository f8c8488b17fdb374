#pragma once

#include "platform/gamenetwork/GameNetworkRecords.h"
#include "shell/bridge/BXObject.h"

#include <cstdint>
#include <memory>
#include <string>

// A score of one leaderboard, as scripts and the Game Center handler see it:
// its value, the context the reporting game attached, and, once read back
// from the game network, its rank and formatted value.
class GKScore : public BXObject {
public:
    GKScore() = default;
    explicit GKScore(platform::GameNetworkScore record) : record_(std::move(record)) {}

    std::shared_ptr<GKScore> initWithLeaderboardIdentifier(const std::string& identifier);

    int64_t value() const { return record_.value; }
    void setValue(int64_t value) { record_.value = value; }
    uint64_t context() const { return record_.context; }
    void setContext(uint64_t context) { record_.context = context; }
    std::string leaderboardIdentifier() const { return record_.leaderboardID; }
    void setLeaderboardIdentifier(const std::string& identifier) { record_.leaderboardID = identifier; }
    int64_t rank() const { return record_.rank; }
    std::string formattedValue() const { return record_.formattedValue; }

    const platform::GameNetworkScore& record() const { return record_; }

    std::string description() const override;
    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    platform::GameNetworkScore record_;
};
