/*
 * An interstitial is made and registered, loaded by the network, then presented once in a
 * container, where taps on its view start actions. presented_ is never cleared, so one object
 * presents at most once; unloading or failure clears loaded_ but leaves the shown view in place.
 * Each delegate call comes after the ad takes a shared_ptr to itself, since a delegate may drop
 * it.
 */
#include "platform/ads/InterstitialAd.h"

#include "platform/ads/AdError.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/InterstitialAdDelegate.h"
#include "platform/ads/InterstitialAdView.h"

namespace platform {

std::shared_ptr<InterstitialAd> InterstitialAd::create()
{
    // The constructor is private, so the ad is made with new inside this member rather than
    // through make_shared.
    std::shared_ptr<InterstitialAd> ad(new InterstitialAd());
    AdNetwork::shared().registerInterstitial(ad);
    return ad;
}

InterstitialAd::~InterstitialAd()
{
    // Takes the placeholder out of its container so that it does not outlive the ad.
    if (content_)
        content_->removeFromSuperview();
}

bool InterstitialAd::presentInView(const std::shared_ptr<View>& container)
{
    if (!container || !loaded_ || presented_)
        return false;
    presented_ = true;
    // The view keeps only a weak pointer, so it does not keep the ad alive.
    content_ = std::make_shared<InterstitialAdView>(container->bounds(), weak_from_this());
    container->addSubview(content_);
    return true;
}

void InterstitialAd::cancelAction()
{
    actionInProgress_ = false;
}

void InterstitialAd::receiveLoad()
{
    // A repeated load is ignored, while a failure is always reported.
    if (loaded_)
        return;
    const auto keep = shared_from_this();
    if (delegate_)
        delegate_->interstitialAdWillLoad(*this);
    loaded_ = true;
    if (delegate_)
        delegate_->interstitialAdDidLoad(*this);
}

void InterstitialAd::receiveFailure(const AdError& error)
{
    const auto keep = shared_from_this();
    loaded_ = false;
    if (delegate_)
        delegate_->interstitialAdDidFail(*this, error);
}

void InterstitialAd::receiveUnload()
{
    if (!loaded_)
        return;
    const auto keep = shared_from_this();
    loaded_ = false;
    if (delegate_)
        delegate_->interstitialAdDidUnload(*this);
}

void InterstitialAd::beginAction()
{
    // This requires presented, not loaded, so an ad that has since been unloaded can still begin
    // an action.
    if (!presented_ || actionInProgress_)
        return;
    const auto keep = shared_from_this();
    if (delegate_ && !delegate_->interstitialAdActionShouldBegin(*this, false))
        return;
    actionInProgress_ = true;
    AdNetwork::shared().actionBegan(keep);
}

void InterstitialAd::finishAction()
{
    if (!actionInProgress_)
        return;
    const auto keep = shared_from_this();
    actionInProgress_ = false;
    if (delegate_)
        delegate_->interstitialAdActionDidFinish(*this);
}

} // namespace platform
