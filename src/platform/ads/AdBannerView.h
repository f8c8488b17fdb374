#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform {

class AdBannerViewDelegate;
struct AdError;

// A banner advertisement of the simulated ad network: a strip of the
// screen's width at the top of the main screen (or where its owner puts
// it), drawn as a placeholder ad once loaded. It registers with the network when made and loads what
// the network sends it. A tap on a loaded banner starts its ad action.
// Main thread only.
class AdBannerView : public View {
public:
    static constexpr float kHeight = 50;
    static constexpr float kLandscapeHeight = 32;

    // The shapes an ad may take: portrait is the screen's width by kHeight,
    // landscape the screen's long side by kLandscapeHeight.
    enum class ContentSize { Portrait, Landscape };

    // At the top of the main screen: the game keeps its controls out of
    // that band, and a banner over the bottom would cover them.
    static std::shared_ptr<AdBannerView> create();
    // At the frame's origin; an empty frame takes the size of the current
    // content size.
    static std::shared_ptr<AdBannerView> create(Rect frame);
    ~AdBannerView() override;

    // Not held.
    void setDelegate(AdBannerViewDelegate* delegate) { delegate_ = delegate; }
    AdBannerViewDelegate* delegate() const { return delegate_; }

    // The content sizes the owner accepts, and the one shown now: setting it
    // resizes the banner and keeps its origin.
    void setRequiredContentSizes(std::vector<ContentSize> sizes) { requiredContentSizes_ = std::move(sizes); }
    const std::vector<ContentSize>& requiredContentSizes() const { return requiredContentSizes_; }
    void setCurrentContentSize(ContentSize size);
    ContentSize currentContentSize() const { return currentContentSize_; }
    static Rect sizeOf(ContentSize size);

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
    std::vector<ContentSize> requiredContentSizes_{ContentSize::Portrait};
    ContentSize currentContentSize_ = ContentSize::Portrait;
    bool loaded_ = false;
    bool actionInProgress_ = false;
};

} // namespace platform
