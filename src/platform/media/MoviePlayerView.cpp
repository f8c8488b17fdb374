/*
 * Draws a movie player's current picture and its optional control bar, describes what is on screen
 * as a list of numbers, and turns taps into play, pause or seeking. The view holds its player only
 * weakly and locks it in each entry point, so a player that has gone leaves just the black
 * background and no description beyond its own. draw and describeContent both ask the player for
 * its current frame. touchesEnded passes taps that land in the bottom bar to touchControls and
 * then, with or without controls, calls the tap handler.
 */
#include "platform/media/MoviePlayerView.h"

#include "platform/media/MoviePlayer.h"
#include "platform/ui/OverlayCanvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kBar{0.1f, 0.1f, 0.1f, 0.75f};
constexpr Color kTrack{0.45f, 0.45f, 0.45f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr float kButtonWidth = 44;
constexpr float kTrackInset = 12;

} // namespace

// Worked case with bounds 320 x 240 and a 640 x 360 picture: across is 0.5 and down is 0.667, so
// AspectFit gives 320 x 180 at (0, 30). AspectFill gives about 426.7 x 240 at (-53.3, 0), which
// spills past the bounds. None keeps 640 x 360, centred at (-160, -60).
Rect MoviePlayerView::pictureRect(int scalingMode, float boundsWidth, float boundsHeight, float pictureWidth,
                                  float pictureHeight)
{
    // The negated comparisons also reject NaN, so the divisions below never run on a zero,
    // negative or NaN picture size; those cases get an empty rect.
    if (!(pictureWidth > 0) || !(pictureHeight > 0))
        return {0, 0, 0, 0};
    float width = pictureWidth;
    float height = pictureHeight;
    const float across = boundsWidth / pictureWidth;
    const float down = boundsHeight / pictureHeight;
    // A value outside the four modes matches no case and keeps the picture's own size, centred as
    // with None.
    switch (static_cast<MoviePlayer::ScalingMode>(scalingMode)) {
    case MoviePlayer::ScalingMode::None:
        break;
    case MoviePlayer::ScalingMode::AspectFit:
        width = pictureWidth * std::min(across, down);
        height = pictureHeight * std::min(across, down);
        break;
    case MoviePlayer::ScalingMode::AspectFill:
        width = pictureWidth * std::max(across, down);
        height = pictureHeight * std::max(across, down);
        break;
    case MoviePlayer::ScalingMode::Fill:
        width = boundsWidth;
        height = boundsHeight;
        break;
    }
    return {(boundsWidth - width) / 2, (boundsHeight - height) / 2, width, height};
}

void MoviePlayerView::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    canvas.fillRect(area, kBlack);
    // The black fill comes first so that a view whose player is gone still paints its whole area.
    std::shared_ptr<MoviePlayer> player = player_.lock();
    if (!player)
        return;
    if (std::shared_ptr<const Bitmap> picture = player->currentFrame()) {
        canvas.drawImage(pictureRect(static_cast<int>(player->scalingMode()), area.width, area.height,
                                     static_cast<float>(picture->width), static_cast<float>(picture->height)),
                         *picture);
    }
    if (player->controlStyle() == MoviePlayer::ControlStyle::Embedded)
        drawControls(canvas, *player);
}

void MoviePlayerView::describeContent(std::vector<uint64_t>& out)
{
    View::describeContent(out);
    std::shared_ptr<MoviePlayer> player = player_.lock();
    // An address of 0 stands for no player or no frame, so the list changes when the first picture
    // arrives.
    describedPicture_ = player ? player->currentFrame() : nullptr;
    out.push_back(reinterpret_cast<uintptr_t>(describedPicture_.get()));
    if (!player)
        return;
    out.push_back(static_cast<uint64_t>(player->scalingMode()));
    out.push_back(static_cast<uint64_t>(player->controlStyle()));
    if (player->controlStyle() != MoviePlayer::ControlStyle::Embedded)
        return;
    out.push_back(static_cast<uint64_t>(player->playbackState()));
    // The progress bar's length, to a quarter of a point.
    const double duration = player->duration();
    const double fraction = duration > 0 ? std::clamp(player->currentPlaybackTime() / duration, 0.0, 1.0) : 0.0;
    // Example: a fraction of 0.5 across 300 points gives 600 quarter points, so the description
    // changes only when the bar grows by a quarter point.
    out.push_back(std::bit_cast<uint64_t>(std::round(fraction * bounds().width * 4)));
}

void MoviePlayerView::drawControls(OverlayCanvas& canvas, MoviePlayer& player)
{
    const Rect area = bounds();
    // The bar takes the bottom kControlBarHeight points of the bounds, which is the same band
    // touchesEnded tests.
    const float top = area.height - kControlBarHeight;
    canvas.fillRect({0, top, area.width, kControlBarHeight}, kBar);
    // The button shows what a tap does: two bars to pause, a triangle (in
    // steps) to play.
    const float middle = top + kControlBarHeight / 2;
    if (player.playbackState() == MoviePlayer::PlaybackState::Playing) {
        canvas.fillRect({14, middle - 9, 5, 18}, kWhite);
        canvas.fillRect({25, middle - 9, 5, 18}, kWhite);
    } else {
        // Nine columns, each 2 points wide, pointing right: step 0 is 18 high at x = 15, and step
        // 8 is 2 high at x = 31.
        for (int step = 0; step < 9; ++step) {
            const float half = 9 - step;
            canvas.fillRect({15.0f + 2 * step, middle - half, 2, 2 * half}, kWhite);
        }
    }
    const float trackLeft = kButtonWidth + kTrackInset;
    // Clamped at zero so that a view narrower than the button and insets draws no negative-width
    // track.
    const float trackWidth = std::max(0.0f, area.width - trackLeft - kTrackInset);
    canvas.fillRect({trackLeft, middle - 2, trackWidth, 4}, kTrack);
    const double duration = player.duration();
    const double fraction = duration > 0 ? std::clamp(player.currentPlaybackTime() / duration, 0.0, 1.0) : 0.0;
    canvas.fillRect({trackLeft, middle - 2, static_cast<float>(trackWidth * fraction), 4}, kWhite);
}

void MoviePlayerView::touchControls(MoviePlayer& player, float x)
{
    // x is view-local. The leftmost kButtonWidth points toggle play and pause, using the state the
    // button currently shows.
    if (x < kButtonWidth) {
        if (player.playbackState() == MoviePlayer::PlaybackState::Playing)
            player.pause();
        else
            player.play();
        return;
    }
    const float trackLeft = kButtonWidth + kTrackInset;
    // Example: a width of 300 gives trackLeft 56 and trackWidth 232, so a tap at x = 172 seeks to
    // half the duration. Taps between the button and the track clamp to the start.
    const float trackWidth = bounds().width - trackLeft - kTrackInset;
    if (trackWidth > 0 && player.duration() > 0)
        player.setCurrentPlaybackTime(player.duration() * std::clamp((x - trackLeft) / trackWidth, 0.0f, 1.0f));
}

void MoviePlayerView::touchesEnded(const TouchSet& touches, const TouchEvent&)
{
    if (touches.empty())
        return;
    // Held for the calls: the tap handler may release the player and us.
    std::shared_ptr<View> keep = shared_from_this();
    std::shared_ptr<MoviePlayer> player = player_.lock();
    if (player && player->controlStyle() == MoviePlayer::ControlStyle::Embedded) {
        const Rect place = frameInWindow();
        const auto& touch = *touches.front();
        // Subtracting the view's window origin turns the touch into view coordinates, and only the
        // first touch is tested.
        if (touch.y() - place.y >= bounds().height - kControlBarHeight)
            touchControls(*player, touch.x() - place.x);
    }
    // The locked reference is dropped before the handler runs, so this view does not keep the
    // player alive during that call.
    player.reset();
    if (tapHandler_) {
        // The copy keeps the function alive even if the handler replaces tapHandler_ while it
        // runs.
        auto handler = tapHandler_;
        handler();
    }
}

} // namespace platform
