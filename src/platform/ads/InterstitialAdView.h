#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class InterstitialAd;

// What an interstitial shows in the view it presents in: a full-size
// placeholder ad. A tap opens the advertisement's action.
class InterstitialAdView : public View {
public:
    InterstitialAdView(Rect frame, std::weak_ptr<InterstitialAd> ad) : View(frame), ad_(std::move(ad)) {}

    bool drawsOverlay() const override { return true; }
    void draw(OverlayCanvas& canvas) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

private:
    std::weak_ptr<InterstitialAd> ad_;
};

} // namespace platform
