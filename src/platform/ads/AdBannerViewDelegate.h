#pragma once

namespace platform {

class AdBannerView;
struct AdError;

// What a banner view tells its delegate, always on the main thread.
class AdBannerViewDelegate {
public:
    virtual ~AdBannerViewDelegate() = default;
    virtual void bannerViewWillLoadAd(AdBannerView& banner) {}
    virtual void bannerViewDidLoadAd(AdBannerView& banner) {}
    virtual void bannerViewDidFailToReceiveAd(AdBannerView& banner, const AdError& error) {}
    // The user tapped the banner; false keeps its action from starting.
    virtual bool bannerViewActionShouldBegin(AdBannerView& banner, bool willLeaveApplication) { return true; }
    virtual void bannerViewActionDidFinish(AdBannerView& banner) {}
};

} // namespace platform
