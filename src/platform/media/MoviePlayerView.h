#pragma once

#include "platform/media/Bitmap.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace platform {

class MoviePlayer;

// Shows a movie player's pictures over what lies below, on black, sized to
// the player's scaling mode; with embedded controls, a bar along the bottom
// with a play/pause button and a progress bar that seeks where it is
// tapped. Every tap also goes to the tap handler, controls or not. Main
// thread only.
class MoviePlayerView : public View {
public:
    static constexpr float kControlBarHeight = 44;

    explicit MoviePlayerView(Rect frame) : View(frame) {}

    // Not held: the player holds its view.
    void setPlayer(std::weak_ptr<MoviePlayer> player) { player_ = std::move(player); }
    void setTapHandler(std::function<void()> handler) { tapHandler_ = std::move(handler); }

    // Where a picture of that size lies in bounds of that size.
    static Rect pictureRect(int scalingMode, float boundsWidth, float boundsHeight, float pictureWidth,
                            float pictureHeight);

    bool drawsOverlay() const override { return true; }
    void draw(OverlayCanvas& canvas) override;
    // The picture of the moment and what the controls show: a playing movie
    // changes the screen at each new picture, drawn by the script or not.
    void describeContent(std::vector<uint64_t>& out) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

private:
    void drawControls(OverlayCanvas& canvas, MoviePlayer& player);
    void touchControls(MoviePlayer& player, float x);

    std::weak_ptr<MoviePlayer> player_;
    std::function<void()> tapHandler_;
    // The picture last described, held so that no later picture can be
    // made at its address and pass for it.
    std::shared_ptr<const Bitmap> describedPicture_;
};

} // namespace platform
