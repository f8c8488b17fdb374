#pragma once

#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

// The banner that announces an achievement the player has just completed:
// a dark rounded panel across the top of the screen with the achievement's
// title, drawn over the game. Each of its two lines stays inside the panel
// whatever its length and the screen's width: in smaller type where that
// is enough, else cut short with "...". It takes no touches, so a finger
// on it reaches whatever lies below (the game). Where it is, between out
// of sight above the top edge and at rest, is set from outside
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
    // The lines as they fit the panel at a pixel scale.
    struct Lines {
        float scale = 0;
        float width = 0;
        OverlayCanvas::FittedText heading;
        OverlayCanvas::FittedText title;
    };
    // Fitting measures the whole title, up to a dozen times: done once for
    // the banner's width and scale rather than at every frame of its slide.
    const Lines& linesFor(OverlayCanvas& canvas);

    std::string title_;
    Lines lines_;
};

} // namespace platform
