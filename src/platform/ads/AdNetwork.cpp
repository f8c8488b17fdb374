/*
 * Holds weak lists of the registered banners and interstitials, so the network never keeps an ad
 * alive; expired entries are pruned when another ad registers. In automatic mode, registration and
 * actionBegan schedule delayed work that loads or finishes the ad if it still exists. The manual
 * controls take a snapshot of the live ads, filter it at call time and queue one main-queue
 * operation per ad, so delegate calls run only after the control has returned.
 */
#include "platform/ads/AdNetwork.h"

#include "platform/ads/AdBannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/runloop/DelayedWork.h"
#include "platform/runloop/OperationQueue.h"

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// Delegate calls come on the main queue, to what is still alive by then.
template <typename T>
void onMainQueue(const std::shared_ptr<T>& target, std::function<void(T&)> step)
{
    // Only a weak pointer is captured: if the ad is destroyed before the operation runs, the step
    // is skipped.
    OperationQueue::main().addOperation([weak = std::weak_ptr<T>(target), step] {
        if (auto alive = weak.lock())
            step(*alive);
    });
}

template <typename T>
std::vector<std::shared_ptr<T>> liveOf(const std::vector<std::weak_ptr<T>>& list)
{
    // Each entry is locked and expired ones are skipped; registration order is kept, so the oldest
    // comes first.
    std::vector<std::shared_ptr<T>> live;
    for (const auto& weak : list) {
        if (auto alive = weak.lock())
            live.push_back(std::move(alive));
    }
    return live;
}

} // namespace

AdNetwork& AdNetwork::shared()
{
    // Made on first use.
    static AdNetwork network;
    return network;
}

void AdNetwork::prune()
{
    // Pruning happens only on registration; banners() and interstitials() skip expired entries by
    // themselves.
    std::erase_if(banners_, [](const auto& weak) { return weak.expired(); });
    std::erase_if(interstitials_, [](const auto& weak) { return weak.expired(); });
}

std::vector<std::shared_ptr<AdBannerView>> AdNetwork::banners() const
{
    return liveOf(banners_);
}

std::vector<std::shared_ptr<InterstitialAd>> AdNetwork::interstitials() const
{
    return liveOf(interstitials_);
}

void AdNetwork::registerBanner(const std::shared_ptr<AdBannerView>& banner)
{
    prune();
    banners_.push_back(banner);
    if (automatic_) {
        // When this fires, the ad is checked again because a control may already have loaded it
        // during the delay, and a second receiveLoad would repeat the delegate calls.
        DelayedWork::after(kBannerLoadDelay, [weak = std::weak_ptr<AdBannerView>(banner)] {
            if (auto alive = weak.lock(); alive && !alive->isBannerLoaded())
                alive->receiveLoad();
        });
    }
}

void AdNetwork::registerInterstitial(const std::shared_ptr<InterstitialAd>& ad)
{
    prune();
    interstitials_.push_back(ad);
    if (automatic_) {
        DelayedWork::after(kInterstitialLoadDelay, [weak = std::weak_ptr<InterstitialAd>(ad)] {
            if (auto alive = weak.lock(); alive && !alive->isLoaded())
                alive->receiveLoad();
        });
    }
}

void AdNetwork::actionBegan(const std::shared_ptr<AdBannerView>& banner)
{
    // With automatic mode off, the action stays open until finishBannerActions or
    // cancelBannerViewAction.
    if (!automatic_)
        return;
    DelayedWork::after(kActionSeconds, [weak = std::weak_ptr<AdBannerView>(banner)] {
        if (auto alive = weak.lock())
            alive->finishAction();
    });
}

void AdNetwork::actionBegan(const std::shared_ptr<InterstitialAd>& ad)
{
    if (!automatic_)
        return;
    DelayedWork::after(kActionSeconds, [weak = std::weak_ptr<InterstitialAd>(ad)] {
        if (auto alive = weak.lock())
            alive->finishAction();
    });
}

void AdNetwork::loadBanners()
{
    for (const auto& banner : banners()) {
        // The loaded test runs now, not when the queued operation runs.
        if (!banner->isBannerLoaded())
            onMainQueue<AdBannerView>(banner, [](AdBannerView& b) { b.receiveLoad(); });
    }
}

void AdNetwork::failBanners(const AdError& error)
{
    // Every live banner fails, loaded or not; each closure holds its own copy of the error.
    for (const auto& banner : banners())
        onMainQueue<AdBannerView>(banner, [error](AdBannerView& b) { b.receiveFailure(error); });
}

void AdNetwork::tapBanners()
{
    for (const auto& banner : banners()) {
        // Only banners that have been placed in a view tree are tapped.
        if (banner->isBannerLoaded() && banner->superview())
            onMainQueue<AdBannerView>(banner, [](AdBannerView& b) { b.beginAction(); });
    }
}

void AdNetwork::finishBannerActions()
{
    for (const auto& banner : banners())
        onMainQueue<AdBannerView>(banner, [](AdBannerView& b) { b.finishAction(); });
}

void AdNetwork::loadInterstitials()
{
    for (const auto& ad : interstitials()) {
        if (!ad->isLoaded())
            onMainQueue<InterstitialAd>(ad, [](InterstitialAd& a) { a.receiveLoad(); });
    }
}

void AdNetwork::failInterstitials(const AdError& error)
{
    for (const auto& ad : interstitials())
        onMainQueue<InterstitialAd>(ad, [error](InterstitialAd& a) { a.receiveFailure(error); });
}

void AdNetwork::unloadInterstitials()
{
    // receiveUnload ignores ads that are not loaded.
    for (const auto& ad : interstitials())
        onMainQueue<InterstitialAd>(ad, [](InterstitialAd& a) { a.receiveUnload(); });
}

void AdNetwork::tapInterstitials()
{
    for (const auto& ad : interstitials()) {
        // Only presented ads are tapped, whether or not they are still loaded.
        if (ad->isPresented())
            onMainQueue<InterstitialAd>(ad, [](InterstitialAd& a) { a.beginAction(); });
    }
}

void AdNetwork::finishInterstitialActions()
{
    for (const auto& ad : interstitials())
        onMainQueue<InterstitialAd>(ad, [](InterstitialAd& a) { a.finishAction(); });
}

} // namespace platform
