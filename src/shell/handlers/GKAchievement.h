#pragma once

#include "platform/gamenetwork/GameNetworkRecords.h"
#include "shell/bridge/BXObject.h"

#include <memory>
#include <string>

// An achievement and the player's progress in it. `completed` turns true only
// once 100 percent has been reported to (or loaded from) the game network,
// so a game can tell which achievements need no further report.
class GKAchievement : public BXObject {
public:
    GKAchievement() = default;
    // As the game network handed it out: reported, so completed when full.
    explicit GKAchievement(const platform::GameNetworkAchievement& record);

    std::shared_ptr<GKAchievement> initWithIdentifier(const std::string& identifier);

    std::string identifier() const { return record_.identifier; }
    void setIdentifier(const std::string& identifier) { record_.identifier = identifier; }
    double percentComplete() const { return record_.percentComplete; }
    void setPercentComplete(double percent);
    bool isCompleted() const { return completed_; }
    // Kept in the record, so that it travels with every report.
    bool showsCompletionBanner() const { return record_.showsCompletionBanner; }
    void setShowsCompletionBanner(bool shows) { record_.showsCompletionBanner = shows; }

    // The network accepted a report of the current progress.
    void markReported() { completed_ = record_.isCompleted(); }
    const platform::GameNetworkAchievement& record() const { return record_; }

    std::string description() const override;
    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    platform::GameNetworkAchievement record_;
    bool completed_ = false;
};
