#include "platform/gamenetwork/GameNetworkBannerPresenter.h"

#include "platform/gamenetwork/GameNetworkBanner.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

// The same states that pause the game's own frames.
const char* const kStopNotifications[] = {kWillResignActiveNotification, kDidEnterBackgroundNotification};
const char* const kResumeNotifications[] = {kWillEnterForegroundNotification, kDidBecomeActiveNotification};

} // namespace

GameNetworkBannerPresenter::GameNetworkBannerPresenter()
    : // Made while minimised (a report completing then): nothing moves
      // until the application is back.
      stopped_(Application::shared().isInBackground()),
      link_(DisplayLink::create([this] { step(); }))
{
    observeApplication();
}

GameNetworkBannerPresenter::~GameNetworkBannerPresenter()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    link_->invalidate();
    if (banner_)
        banner_->removeFromSuperview();
}

void GameNetworkBannerPresenter::observeApplication()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : kStopNotifications)
        center.addObserver(this, name, [this](const Notification&) { stop(); });
    for (const char* name : kResumeNotifications)
        center.addObserver(this, name, [this](const Notification&) { resume(); });
    center.addObserver(this, kWillTerminateNotification, [this](const Notification&) { dropAll(); });
}

void GameNetworkBannerPresenter::show(std::string title)
{
    waiting_.push_back(std::move(title));
    if (!banner_ && !stopped_)
        startNext();
    keepStepping();
}

void GameNetworkBannerPresenter::stop()
{
    stopped_ = true;
    // Nothing to move until the application is back: no refresh is asked for.
    keepStepping();
}

void GameNetworkBannerPresenter::resume()
{
    if (!stopped_)
        return;
    stopped_ = false;
    // The clock starts again from now: the time away is not counted.
    keepStepping();
}

void GameNetworkBannerPresenter::dropAll()
{
    waiting_.clear();
    if (banner_)
        finish();
    keepStepping();
}

void GameNetworkBannerPresenter::keepStepping()
{
    if (stopped_ || (!banner_ && waiting_.empty())) {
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
    if (!banner_ && !stopped_)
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
