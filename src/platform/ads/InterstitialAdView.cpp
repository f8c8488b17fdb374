/*
 * Fills the view with an orange placeholder that has an inset white frame and a centred label, and
 * passes taps to its advertisement while that ad still exists.
 */
#include "platform/ads/InterstitialAdView.h"

#include "platform/ads/InterstitialAd.h"
#include "platform/ui/OverlayCanvas.h"

#include <string>

namespace platform {

void InterstitialAdView::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    canvas.fillRect(area, {0.95f, 0.55f, 0.1f, 1});
    // The frame is inset 20 at each side and 60 at top and bottom: a 320×480 view gets a 280×360
    // frame at (20, 60).
    canvas.strokeRect({20, 60, area.width - 40, area.height - 120}, 3, {1, 1, 1, 1});
    canvas.drawCentredText(area, "Test Advertisement", 24, {1, 1, 1, 1});
}

void InterstitialAdView::touchesEnded(const TouchSet& touches, const TouchEvent& event)
{
    // beginAction ignores the tap while an action is open.
    if (auto ad = ad_.lock())
        ad->beginAction();
}

} // namespace platform
