#include "platform/gamenetwork/GameNetworkBannerPresenter.h"

#include "platform/gamenetwork/GameNetworkBanner.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

GameNetworkBannerPresenter::GameNetworkBannerPresenter()
    : link_(DisplayLink::create([this] { step(); }))
{
}

GameNetworkBannerPresenter::~GameNetworkBannerPresenter()
{
    link_->invalidate();
    if (banner_)
        banner_->removeFromSuperview();
}

void GameNetworkBannerPresenter::show(std::string title)
{
    waiting_.push_back(std::move(title));
    if (!banner_)
        startNext();
    keepStepping();
}

void GameNetworkBannerPresenter::keepStepping()
{
    if (!banner_ && waiting_.empty()) {
        link_->removeFromRunLoop();
        return;
    }
    if (!link_->isInRunLoop()) {
        lastStep_ = Clock::now();
        link_->addToRunLoop();
    }
}

void GameNetworkBannerPresenter::step()
{
    const double now = Clock::now();
    const double elapsed = std::max(0.0, now - lastStep_);
    lastStep_ = now;
    if (banner_)
        advance(elapsed);
    if (!banner_)
        startNext();
    keepStepping();
}

void GameNetworkBannerPresenter::advance(double seconds)
{
    std::shared_ptr<View> window = window_.lock();
    // The window went, or someone took the banner out of it.
    if (!window || banner_->superview() != window.get()) {
        finish();
        return;
    }
    const bool covered = isCovered(static_cast<const Window&>(*window));
    banner_->setHidden(covered);
    if (covered)
        return;
    shownFor_ += seconds;
    if (shownFor_ >= kSeconds) {
        finish();
        return;
    }
    banner_->setShown(shownAfter(shownFor_));
}

void GameNetworkBannerPresenter::startNext()
{
    Window* window = Application::shared().keyWindow();
    if (!window) {
        waiting_.clear();
        return;
    }
    if (waiting_.empty() || isCovered(*window))
        return;
    banner_ = std::make_shared<GameNetworkBanner>(window->bounds().width, std::move(waiting_.front()));
    waiting_.pop_front();
    shownFor_ = 0;
    banner_->setShown(shownAfter(0));
    // Last in the window: above the game and everything in it, below any
    // screen presented later.
    window->addSubview(banner_);
    window_ = window->weak_from_this();
}

void GameNetworkBannerPresenter::finish()
{
    banner_->removeFromSuperview();
    banner_.reset();
    window_.reset();
}

bool GameNetworkBannerPresenter::isCovered(const Window& window)
{
    const std::shared_ptr<ViewController>& root = window.rootViewController();
    return root && root->presentedViewController();
}

float GameNetworkBannerPresenter::shownAfter(double seconds)
{
    // Eased: quick at first, settling at rest; the same backwards on the way
    // out.
    const double fromEdge = std::min(seconds, kSeconds - seconds);
    if (fromEdge >= kSlideSeconds)
        return 1;
    const double rest = 1 - std::max(fromEdge, 0.0) / kSlideSeconds;
    return static_cast<float>(1 - rest * rest);
}

} // namespace platform
