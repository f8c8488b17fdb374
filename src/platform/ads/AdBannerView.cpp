/*
 * create sizes the banner and registers it with AdNetwork, which later drives receiveLoad,
 * receiveFailure, beginAction and finishAction. loaded_ controls both drawing and taps, and
 * actionInProgress_ stops a second action from starting. Each step that calls the delegate first
 * holds a shared_ptr to the banner, so a delegate that drops it cannot destroy it in mid-call.
 */
#include "platform/ads/AdBannerView.h"

#include "platform/ads/AdBannerViewDelegate.h"
#include "platform/ads/AdError.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

std::shared_ptr<AdBannerView> AdBannerView::create()
{
    const Rect screen = Screen::main().bounds();
    // The origin is at the top left, at the screen's full width and kHeight tall.
    return create({0, 0, screen.width, kHeight});
}

std::shared_ptr<AdBannerView> AdBannerView::create(Rect frame)
{
    auto banner = std::make_shared<AdBannerView>(frame);
    // A zero or negative side takes the shape of currentContentSize_ (Portrait unless changed) and
    // keeps the origin: {10, 20, 0, 0} on a 320-wide screen becomes {10, 20, 320, 50}.
    if (frame.width <= 0 || frame.height <= 0)
        banner->setCurrentContentSize(banner->currentContentSize_);
    AdNetwork::shared().registerBanner(banner);
    return banner;
}

AdBannerView::~AdBannerView() = default;

Rect AdBannerView::sizeOf(ContentSize size)
{
    const Rect screen = Screen::main().bounds();
    // This uses the longer side, so a 320×480 screen gives a 480×32 landscape banner whichever way
    // it is held.
    if (size == ContentSize::Landscape)
        return {0, 0, std::max(screen.width, screen.height), kLandscapeHeight};
    return {0, 0, screen.width, kHeight};
}

void AdBannerView::setCurrentContentSize(ContentSize size)
{
    currentContentSize_ = size;
    const Rect shape = sizeOf(size);
    const Rect now = frame();
    setFrame({now.x, now.y, shape.width, shape.height});
}

void AdBannerView::receiveLoad()
{
    // The delegate may drop the banner from inside its calls.
    const auto keep = shared_from_this();
    if (delegate_)
        delegate_->bannerViewWillLoadAd(*this);
    // Set between the two calls, so bannerViewWillLoadAd still sees isBannerLoaded as false.
    loaded_ = true;
    if (delegate_)
        delegate_->bannerViewDidLoadAd(*this);
}

void AdBannerView::receiveFailure(const AdError& error)
{
    const auto keep = shared_from_this();
    loaded_ = false;
    // A failure ends an open action quietly: bannerViewActionDidFinish is not called.
    if (actionInProgress_)
        cancelBannerViewAction();
    if (delegate_)
        delegate_->bannerViewDidFailToReceiveAd(*this, error);
}

void AdBannerView::beginAction()
{
    if (!loaded_ || actionInProgress_)
        return;
    // The cast yields the AdBannerView pointer that the banner overload of actionBegan takes.
    const auto keep = std::static_pointer_cast<AdBannerView>(shared_from_this());
    // The delegate can veto the action; willLeaveApplication is always false here.
    if (delegate_ && !delegate_->bannerViewActionShouldBegin(*this, false))
        return;
    actionInProgress_ = true;
    AdNetwork::shared().actionBegan(keep);
}

void AdBannerView::finishAction()
{
    if (!actionInProgress_)
        return;
    const auto keep = shared_from_this();
    actionInProgress_ = false;
    if (delegate_)
        delegate_->bannerViewActionDidFinish(*this);
}

void AdBannerView::cancelBannerViewAction()
{
    // Nothing is told to the delegate.
    actionInProgress_ = false;
}

bool AdBannerView::drawsOverlay() const
{
    // Until the network loads it, the banner draws nothing.
    return loaded_;
}

void AdBannerView::draw(OverlayCanvas& canvas)
{
    const Rect area = bounds();
    canvas.fillRect(area, {0.12f, 0.35f, 0.75f, 1});
    canvas.strokeRect({1, 1, area.width - 2, area.height - 2}, 2, {1, 1, 1, 1});
    canvas.drawCentredText(area, "Test Ad", 16, {1, 1, 1, 1});
}

void AdBannerView::touchesEnded(const TouchSet& touches, const TouchEvent& event)
{
    // beginAction ignores the tap unless the banner is loaded and has no open action.
    beginAction();
}

} // namespace platform
