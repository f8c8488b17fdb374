#pragma once

#include "platform/ads/AdBannerViewDelegate.h"
#include "platform/ads/InterstitialAdDelegate.h"
#include "shell/bridge/BXObject.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class AdBannerView;
class InterstitialAd;
class ViewController;
}
class K4InterstitialViewContoller;

// Shows the game's advertisements: one banner laid over the game's root
// view and full-screen interstitials presented in a controller of their
// own, each kind loaded ahead so it shows at once. Scripts make one with
// `new K4IADHandler()`, ask what is available, show and hide, and hear
// through posted notifications (the forwarder) when an advertisement takes
// the screen and lets it go. Main thread only.
class K4IADHandler : public BXObject,
                     public platform::AdBannerViewDelegate,
                     public platform::InterstitialAdDelegate {
public:
    K4IADHandler() = default;
    ~K4IADHandler() override;

    std::shared_ptr<K4IADHandler> init();

    bool hasBannerAvailable();
    bool isDisplayingBanner();
    void displayBannerAD();
    void hideBannerAD();
    void preloadBanners();

    bool hasInterstitialAvailable();
    bool isDisplayingInterstitial();
    void preloadInterstitials();
    void displayInterstitial();
    void hideIntersitial();

    // Passed on by the interstitial controller.
    void viewWillAppear(bool animated);
    void viewDidDisappear(bool animated);

    static std::string BannerWillExpand() { return "K4IADHandler_bannerWillExpand"; }
    static std::string BannerDidHide() { return "K4IADHandler_bannerDidHide"; }
    static std::string InterstitialWillAppear() { return "K4IADHandler_interstitialWillAppear"; }
    // The name the game listens for, "will" though it comes after the hiding.
    static std::string InterstitialDidHide() { return "K4IADHandler_interstitialWillHide"; }

    // The ad network's calls.
    void bannerViewWillLoadAd(platform::AdBannerView& banner) override;
    void bannerViewDidLoadAd(platform::AdBannerView& banner) override;
    void bannerViewDidFailToReceiveAd(platform::AdBannerView& banner, const platform::AdError& error) override;
    bool bannerViewActionShouldBegin(platform::AdBannerView& banner, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(platform::AdBannerView& banner) override;
    void interstitialAdWillLoad(platform::InterstitialAd& ad) override;
    void interstitialAdDidLoad(platform::InterstitialAd& ad) override;
    void interstitialAdDidFail(platform::InterstitialAd& ad, const platform::AdError& error) override;
    void interstitialAdDidUnload(platform::InterstitialAd& ad) override;
    bool interstitialAdActionShouldBegin(platform::InterstitialAd& ad, bool willLeaveApplication) override;
    void interstitialAdActionDidFinish(platform::InterstitialAd& ad) override;

    const std::shared_ptr<K4InterstitialViewContoller>& interstitialController() const { return m_interstitialController; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    std::shared_ptr<K4IADHandler> self();
    static std::shared_ptr<platform::ViewController> rootViewController();
    bool interstitialControllerIsPresented() const;
    void addCloseButton();
    void dropShowingInterstitial();
    void post(const std::string& name);

    std::vector<std::shared_ptr<platform::AdBannerView>> m_loadingBanners;
    std::vector<std::shared_ptr<platform::AdBannerView>> m_loadedBanners;
    std::shared_ptr<platform::AdBannerView> m_showingBanner;
    std::vector<std::shared_ptr<platform::InterstitialAd>> m_loadingInterstitials;
    std::vector<std::shared_ptr<platform::InterstitialAd>> m_loadedInterstitials;
    std::shared_ptr<platform::InterstitialAd> m_showingInterstitial;
    std::shared_ptr<K4InterstitialViewContoller> m_interstitialController;
    bool m_interstitialActionInProgress = false;
};
