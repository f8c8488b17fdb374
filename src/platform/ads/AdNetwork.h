#pragma once

#include "platform/ads/AdError.h"

#include <memory>
#include <vector>

namespace platform {

class AdBannerView;
class InterstitialAd;

// The ad network, simulated on this machine: there is no ad service to
// reach, so advertisements are drawn placeholders. Banners and
// interstitials register here when made. In automatic mode (plain runs) a
// banner loads kBannerLoadDelay after it is made and an interstitial
// kInterstitialLoadDelay after; a banner or interstitial action opened by a
// tap closes itself kActionSeconds later. The controls below load, fail,
// unload and tap them on command (tests, or with automatic mode off). Every
// delegate call comes from a main-queue operation, never from inside a
// control. Main thread only.
class AdNetwork {
public:
    static constexpr double kBannerLoadDelay = 1.0;
    static constexpr double kInterstitialLoadDelay = 2.0;
    static constexpr double kActionSeconds = 3.0;

    static AdNetwork& shared();

    void setAutomatic(bool automatic) { automatic_ = automatic; }
    bool isAutomatic() const { return automatic_; }

    // Live advertisements, oldest first.
    std::vector<std::shared_ptr<AdBannerView>> banners() const;
    std::vector<std::shared_ptr<InterstitialAd>> interstitials() const;

    // Controls: each reaches every live advertisement of its kind that it
    // applies to (load: not loaded yet; fail and unload: any; tap: loaded
    // banners in a view tree, presented interstitials; finish: open actions).
    void loadBanners();
    void failBanners(const AdError& error);
    void tapBanners();
    void finishBannerActions();
    void loadInterstitials();
    void failInterstitials(const AdError& error);
    void unloadInterstitials();
    void tapInterstitials();
    void finishInterstitialActions();

    // Called by the advertisements themselves.
    void registerBanner(const std::shared_ptr<AdBannerView>& banner);
    void registerInterstitial(const std::shared_ptr<InterstitialAd>& ad);
    void actionBegan(const std::shared_ptr<AdBannerView>& banner);
    void actionBegan(const std::shared_ptr<InterstitialAd>& ad);

private:
    AdNetwork() = default;
    void prune();

    bool automatic_ = true;
    std::vector<std::weak_ptr<AdBannerView>> banners_;
    std::vector<std::weak_ptr<InterstitialAd>> interstitials_;
};

} // namespace platform
