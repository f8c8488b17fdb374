#pragma once

namespace platform {

class InterstitialAd;
struct AdError;

// What an interstitial advertisement tells its delegate, always on the main
// thread.
class InterstitialAdDelegate {
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void interstitialAdWillLoad(InterstitialAd& ad) {}
    virtual void interstitialAdDidLoad(InterstitialAd& ad) {}
    virtual void interstitialAdDidFail(InterstitialAd& ad, const AdError& error) {}
    // The advertisement went away (expired): it can no longer be shown.
    virtual void interstitialAdDidUnload(InterstitialAd& ad) {}
    virtual bool interstitialAdActionShouldBegin(InterstitialAd& ad, bool willLeaveApplication) { return true; }
    virtual void interstitialAdActionDidFinish(InterstitialAd& ad) {}
};

} // namespace platform
