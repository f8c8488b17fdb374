#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class AdBannerViewDelegate;
struct AdError;

// A banner advertisement of the simulated ad network: a strip of the
// screen's width at the bottom of the main screen, drawn as a placeholder
// ad once loaded. It registers with the network when made and loads what
// the network sends it. A tap on a loaded banner starts its ad action.
// Main thread only.
class AdBannerView : public View {
public:
    static constexpr float kHeight = 50;

    static std::shared_ptr<AdBannerView> create();
    ~AdBannerView() override;

    // Not held.
    void setDelegate(AdBannerViewDelegate* delegate) { delegate_ = delegate; }
    AdBannerViewDelegate* delegate() const { return delegate_; }

    bool isBannerLoaded() const { return loaded_; }
    bool isBannerViewActionInProgress() const { return actionInProgress_; }
    void cancelBannerViewAction();

    // Network side (AdNetwork's controls end here).
    void receiveLoad();
    void receiveFailure(const AdError& error);
    void beginAction();
    void finishAction();

    bool drawsOverlay() const override;
    void draw(OverlayCanvas& canvas) override;
    void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;

    explicit AdBannerView(Rect frame) : View(frame) {}

private:
    AdBannerViewDelegate* delegate_ = nullptr;
    bool loaded_ = false;
    bool actionInProgress_ = false;
};

} // namespace platform
