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
constexpr float kBannerHeadingMinSize = 9;
constexpr float kBannerTitleTop = 27;
constexpr float kBannerTitleSize = 17;
// As small as the heading: below it the title would no longer read first.
constexpr float kBannerTitleMinSize = 12;
constexpr const char* kBannerHeadingText = "Achievement Completed";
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

const GameNetworkBanner::Lines& GameNetworkBanner::linesFor(OverlayCanvas& canvas)
{
    const float width = bounds().width;
    if (lines_.scale == canvas.scale() && lines_.width == width)
        return lines_;
    // The text keeps as far from the right edge as from the left.
    const float room = width - 2 * kBannerTextLeft;
    lines_.scale = canvas.scale();
    lines_.width = width;
    lines_.heading = canvas.fitText(kBannerHeadingText, kBannerHeadingSize, kBannerHeadingMinSize, room);
    lines_.title = canvas.fitText(title_, kBannerTitleSize, kBannerTitleMinSize, room);
    return lines_;
}

void GameNetworkBanner::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    canvas.fillRoundedRect(area, kBannerCornerRadius, kBannerPanel);
    canvas.strokeRoundedRect(area, kBannerCornerRadius, 1, kBannerEdge);
    const Lines& lines = linesFor(canvas);
    // Smaller type sits in the middle of its line's place.
    auto drawLine = [&](const OverlayCanvas::FittedText& line, float top, float fullSize, Color color) {
        if (!line.text.empty())
            canvas.drawText(kBannerTextLeft, top + (fullSize - line.size) * 1.2f / 2, line.text, line.size, color);
    };
    drawLine(lines.heading, kBannerHeadingTop, kBannerHeadingSize, kBannerHeading);
    drawLine(lines.title, kBannerTitleTop, kBannerTitleSize, kBannerTitle);
}

} // namespace platform
