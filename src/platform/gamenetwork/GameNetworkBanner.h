#pragma once

#include "platform/ui/View.h"

#include <string>

namespace platform {

// The banner that announces an achievement the player has just completed:
// a dark rounded panel across the top of the screen with the achievement's
// title, drawn over the game. It takes no touches, so a finger on it
// reaches whatever lies below (the game). Where it is, between out of
// sight above the top edge and at rest, is set from outside
// (GameNetworkBannerPresenter slides it).
class GameNetworkBanner : public View {
public:
    static constexpr float kMargin = 8;
    static constexpr float kHeight = 56;

    GameNetworkBanner(float screenWidth, std::string title);

    const std::string& title() const { return title_; }

    // 0: just out of sight above the top edge; 1: at rest, kMargin below it.
    void setShown(float fraction);

    bool drawsOverlay() const override { return true; }
    void draw(OverlayCanvas& canvas) override;

private:
    std::string title_;
};

} // namespace platform
