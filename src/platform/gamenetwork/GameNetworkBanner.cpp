#include "platform/gamenetwork/GameNetworkBanner.h"

#include "platform/ui/OverlayCanvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kBannerCornerRadius = 10;
constexpr float kBannerTextLeft = 16;
constexpr float kBannerHeadingTop = 9;
constexpr float kBannerHeadingSize = 12;
constexpr float kBannerTitleTop = 27;
constexpr float kBannerTitleSize = 17;
// Dark and opaque: it reads over any game, and nothing of the game shows
// through the letters.
const Color kBannerPanel{0.13f, 0.13f, 0.15f, 1};
const Color kBannerEdge{0.35f, 0.35f, 0.38f, 1};
const Color kBannerHeading{0.72f, 0.72f, 0.75f, 1};
const Color kBannerTitle{1, 1, 1, 1};

} // namespace

GameNetworkBanner::GameNetworkBanner(float screenWidth, std::string title)
    : View({kMargin, -kHeight, std::max(screenWidth - 2 * kMargin, 0.0f), kHeight}), title_(std::move(title))
{
    setUserInteractionEnabled(false);
}

void GameNetworkBanner::setShown(float fraction)
{
    const float shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    Rect place = frame();
    place.y = -kHeight + shown * (kHeight + kMargin);
    setFrame(place);
}

void GameNetworkBanner::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    canvas.fillRoundedRect(area, kBannerCornerRadius, kBannerPanel);
    canvas.strokeRoundedRect(area, kBannerCornerRadius, 1, kBannerEdge);
    canvas.drawText(kBannerTextLeft, kBannerHeadingTop, "Achievement Completed", kBannerHeadingSize, kBannerHeading);
    canvas.drawText(kBannerTextLeft, kBannerTitleTop, title_, kBannerTitleSize, kBannerTitle);
}

} // namespace platform
