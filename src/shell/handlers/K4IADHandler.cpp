/*
 * Keeps each kind of advertisement in three stages: a loading list, a loaded list and at most one
 * showing slot. Preloading creates a new ad only when both lists for that kind are empty.
 * Displaying moves the last loaded ad into the showing slot. Banners are added to the root view;
 * interstitials are presented through the interstitial controller's platform controller, inside a
 * container view sized like the root view. Ad network callbacks move ads between the lists, and
 * failures drop the ad and schedule a new preload. The action flag suppresses and cancels notices
 * while an ad's action runs.
 */
#include "shell/handlers/K4IADHandler.h"

#include "platform/Log.h"
#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdError.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/runloop/DelayedWork.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"
#include "shell/handlers/K4InterstitialViewContoller.h"

#include <algorithm>

namespace {

// Seconds. The close button appears this long after the presentation completes.
constexpr double kCloseButtonDelay = 1.0;
// The interval between dismissal attempts while the controller is still being presented.
constexpr double kDismissRetryDelay = 0.5;
// The wait after a failure or unload before loading a replacement.
constexpr double kReloadDelay = 5.0;

// Traces a delegate call by its selector-style name: "bannerViewWillLoadAd:" logs "-[K4IADHandler
// bannerViewWillLoadAd:]".
void logMethod(const char* selector)
{
    platform::Log::line(std::string("-[K4IADHandler ") + selector + "]");
}

// Matches by address rather than by value and erases only the first match. It returns whether a
// match was found, so a caller can fall through to another list.
template <typename T>
bool removeFrom(std::vector<std::shared_ptr<T>>& list, const T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

template <typename T>
bool contains(const std::vector<std::shared_ptr<T>>& list, const T* item)
{
    return std::any_of(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
}

} // namespace

// Detaches the handler from every ad it still holds, so no ad calls back into a destroyed handler.
// The showing banner is also taken off the screen.
K4IADHandler::~K4IADHandler()
{
    for (auto* list : {&m_loadingBanners, &m_loadedBanners}) {
        for (auto& banner : *list)
            banner->setDelegate(nullptr);
    }
    if (m_showingBanner) {
        m_showingBanner->setDelegate(nullptr);
        m_showingBanner->removeFromSuperview();
    }
    for (auto* list : {&m_loadingInterstitials, &m_loadedInterstitials}) {
        for (auto& ad : *list)
            ad->setDelegate(nullptr);
    }
    if (m_showingInterstitial)
        m_showingInterstitial->setDelegate(nullptr);
}

// shared_from_this yields a BXObject pointer. This requires the handler to already be owned by a
// shared_ptr. Delayed work captures the result, which keeps the handler alive until that work
// runs.
std::shared_ptr<K4IADHandler> K4IADHandler::self()
{
    return std::static_pointer_cast<K4IADHandler>(shared_from_this());
}

std::shared_ptr<K4IADHandler> K4IADHandler::init()
{
    m_loadingBanners.reserve(1);
    m_loadedBanners.reserve(1);
    m_loadingInterstitials.reserve(1);
    m_loadedInterstitials.reserve(1);
    m_interstitialController = std::make_shared<K4InterstitialViewContoller>();
    // The controller keeps the handler only weakly, so the two do not own each other.
    m_interstitialController->setDelegate(shared_from_this());
    preloadBanners();
    preloadInterstitials();
    return self();
}

// Returns null when there is no key window, or when the window has no root controller.
std::shared_ptr<platform::ViewController> K4IADHandler::rootViewController()
{
    platform::Window* window = platform::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

// True only while the root currently presents exactly the interstitial's platform controller.
bool K4IADHandler::interstitialControllerIsPresented() const
{
    auto root = rootViewController();
    return root && m_interstitialController
        && root->presentedViewController() == m_interstitialController->platformController();
}

void K4IADHandler::post(const std::string& name)
{
    // The handler itself is posted as the notification's sender.
    platform::NotificationCenter::defaultCenter().post(name, this);
}

// Banner

bool K4IADHandler::hasBannerAvailable()
{
    return !m_loadedBanners.empty();
}

bool K4IADHandler::isDisplayingBanner()
{
    return m_showingBanner != nullptr;
}

// The showing banner does not count here, so a call while a banner is on screen still starts
// loading another one.
void K4IADHandler::preloadBanners()
{
    if (!m_loadingBanners.empty() || !m_loadedBanners.empty())
        return;
    auto banner = platform::AdBannerView::create();
    banner->setDelegate(this);
    m_loadingBanners.push_back(std::move(banner));
}

// Takes the banner from the back of the loaded list. With no root controller, the banner is
// counted as showing but is never placed on screen.
void K4IADHandler::displayBannerAD()
{
    if (m_showingBanner || m_loadedBanners.empty())
        return;
    m_showingBanner = m_loadedBanners.back();
    m_loadedBanners.pop_back();
    if (auto root = rootViewController())
        root->view()->addSubview(m_showingBanner);
}

void K4IADHandler::hideBannerAD()
{
    if (!m_showingBanner)
        return;
    // Goes to the front, so the back, which displayBannerAD takes from, keeps the most recently
    // loaded banner.
    m_loadedBanners.insert(m_loadedBanners.begin(), m_showingBanner);
    m_showingBanner->removeFromSuperview();
    m_showingBanner = nullptr;
}

void K4IADHandler::bannerViewWillLoadAd(platform::AdBannerView&)
{
    logMethod("bannerViewWillLoadAd:");
}

void K4IADHandler::bannerViewDidLoadAd(platform::AdBannerView& banner)
{
    // Ignores reloads of the showing banner and reports from banners that are not loading, such as
    // one already in the loaded list.
    if (m_showingBanner.get() == &banner || !contains(m_loadingBanners, &banner))
        return;
    // Ownership is taken before the erase, because the loading list may hold the last reference.
    auto held = banner.weak_from_this().lock();
    removeFrom(m_loadingBanners, &banner);
    m_loadedBanners.push_back(std::static_pointer_cast<platform::AdBannerView>(held));
}

void K4IADHandler::bannerViewDidFailToReceiveAd(platform::AdBannerView& banner, const platform::AdError& error)
{
    platform::Log::line("K4IADHandler Banner ERROR: " + error.text());
    // A failing showing or loaded banner is detached and dropped. A failing banner that is still
    // loading stays in its list.
    if (m_showingBanner.get() == &banner) {
        m_showingBanner->setDelegate(nullptr);
        m_showingBanner->removeFromSuperview();
        m_showingBanner = nullptr;
    } else if (contains(m_loadedBanners, &banner)) {
        banner.setDelegate(nullptr);
        removeFrom(m_loadedBanners, &banner);
    }
    // Captures a strong handle, so the handler stays alive for the 5-second wait.
    platform::DelayedWork::after(kReloadDelay, [self = self()] { self->preloadBanners(); });
}

bool K4IADHandler::bannerViewActionShouldBegin(platform::AdBannerView&, bool)
{
    // Always lets the action begin, whether or not it leaves the application.
    post(BannerWillExpand());
    return true;
}

void K4IADHandler::bannerViewActionDidFinish(platform::AdBannerView&)
{
    post(BannerDidHide());
}

// Interstitial

bool K4IADHandler::hasInterstitialAvailable()
{
    return !m_loadedInterstitials.empty();
}

bool K4IADHandler::isDisplayingInterstitial()
{
    return m_showingInterstitial != nullptr;
}

void K4IADHandler::preloadInterstitials()
{
    // Follows the same one-at-a-time rule as banners.
    if (!m_loadingInterstitials.empty() || !m_loadedInterstitials.empty())
        return;
    auto ad = platform::InterstitialAd::create();
    ad->setDelegate(this);
    m_loadingInterstitials.push_back(std::move(ad));
}

void K4IADHandler::dropShowingInterstitial()
{
    if (!m_showingInterstitial)
        return;
    // Detached first, so the dropped ad no longer reports to this handler.
    m_showingInterstitial->setDelegate(nullptr);
    m_showingInterstitial = nullptr;
}

void K4IADHandler::displayInterstitial()
{
    if (m_showingInterstitial || m_loadedInterstitials.empty())
        return;
    m_showingInterstitial = m_loadedInterstitials.back();
    m_loadedInterstitials.pop_back();

    const auto& controller = m_interstitialController->platformController();
    auto root = rootViewController();
    platform::Rect frame;
    // Without a loaded root view, the container keeps a default-constructed frame.
    if (root && root->isViewLoaded())
        frame = root->view()->frame();
    auto container = std::make_shared<platform::View>(frame);
    controller->setView(container);

    bool shown = false;
    if (m_showingInterstitial->presentInView(container)) {
        // Cleared before presenting, so a stale flag cannot suppress the appear notice posted by
        // viewWillAppear.
        m_interstitialActionInProgress = false;
        // A presentation the platform refuses (no root controller, or it
        // presents something else) would leave the interstitial counted as
        // on screen for good: it is dropped like a refused one.
        shown = root && root->presentViewController(controller, true, [self = self()] {
            platform::DelayedWork::after(kCloseButtonDelay, [self] { self->addCloseButton(); });
        });
        if (!shown)
            platform::Log::line("K4IADHandler Interstitial ERROR: the interstitial could not be presented");
    }
    if (!shown) {
        container->removeFromSuperview();
        controller->setView(nullptr);
        dropShowingInterstitial();
    }
    // Runs whether or not the ad was shown; once the loaded list is empty, this starts a
    // replacement.
    preloadInterstitials();
}

void K4IADHandler::addCloseButton()
{
    const auto& controller = m_interstitialController->platformController();
    // Does nothing if the controller's view was released during the one-second wait.
    if (!controller->isViewLoaded())
        return;
    // The visible button is a 24-point circle at (8,8), since its corner radius is 12. Its
    // interaction is off, so taps reach the 35-point target placed beneath it at the origin.
    const platform::Color darkGrey{1.0f / 3, 1.0f / 3, 1.0f / 3, 1};
    auto visible = std::make_shared<platform::Button>(platform::Rect{8, 8, 24, 24});
    visible->setCornerRadius(12);
    visible->setBorder(2.5f, darkGrey);
    visible->setBackgroundColor({1, 1, 1, 1});
    visible->setTitle("x", darkGrey, 14);
    // Title insets top -1.5, left 1: the title moves up 0.75 and right 0.5.
    visible->setTitleOffset(0.5f, -0.75f);
    visible->setUserInteractionEnabled(false);
    auto target = std::make_shared<platform::Button>(platform::Rect{0, 0, 35, 35});
    // Holds the handler weakly, so the button does not keep the handler alive.
    target->setAction([weak = std::weak_ptr<BXObject>(shared_from_this())] {
        if (auto handler = std::static_pointer_cast<K4IADHandler>(weak.lock()))
            handler->hideIntersitial();
    });
    controller->view()->addSubview(visible);
    controller->view()->addSubview(target);
}

void K4IADHandler::hideIntersitial()
{
    const auto& controller = m_interstitialController->platformController();
    auto root = rootViewController();
    // Dismisses only when an interstitial is showing, the root presents its controller, and that
    // presentation has finished.
    if (m_showingInterstitial && root && root->presentedViewController() == controller && !controller->isBeingPresented()) {
        root->dismissViewController(true, [self = self()] {
            // Clears the container view and drops the ad only if one is still in the slot, then
            // preloads a replacement.
            const auto& presented = self->m_interstitialController->platformController();
            if (presented->isViewLoaded())
                presented->view()->removeFromSuperview();
            presented->setView(nullptr);
            if (self->m_showingInterstitial) {
                self->dropShowingInterstitial();
                self->preloadInterstitials();
            }
        });
    }
    // While the presentation is still under way, this retries every 0.5 seconds. Each retry
    // re-checks every condition above.
    if (controller->isBeingPresented()) {
        platform::DelayedWork::after(kDismissRetryDelay, [self = self()] {
            platform::Log::line("AD can't be dismissed, retrying in 0.5 seconds.");
            self->hideIntersitial();
        });
    }
}

void K4IADHandler::interstitialAdWillLoad(platform::InterstitialAd&)
{
    logMethod("interstitialAdWillLoad:");
}

void K4IADHandler::interstitialAdDidLoad(platform::InterstitialAd& ad)
{
    logMethod("interstitialAdDidLoad:");
    // Only ads in the loading list move to the loaded list. Ownership is taken before the erase.
    if (!contains(m_loadingInterstitials, &ad))
        return;
    auto held = ad.shared_from_this();
    removeFrom(m_loadingInterstitials, &ad);
    m_loadedInterstitials.push_back(std::move(held));
}

void K4IADHandler::interstitialAdDidFail(platform::InterstitialAd& ad, const platform::AdError& error)
{
    logMethod("interstitialAd:didFailWithError:");
    platform::Log::line("K4IADHandler Interstitial ERROR: " + error.text());
    // A failure is handled exactly like an unload: detach, drop, then reload after the delay.
    interstitialAdDidUnload(ad);
}

void K4IADHandler::interstitialAdDidUnload(platform::InterstitialAd& ad)
{
    logMethod("interstitialAdDidUnload:");
    // Kept for this call: the lists below may hold its last reference.
    const auto keep = ad.shared_from_this();
    ad.setDelegate(nullptr);
    // The showing ad is not dropped here; the dismissal's completion drops it. Ads that are not
    // showing are looked up in the loaded list first, then in the loading list.
    if (m_showingInterstitial.get() == &ad) {
        if (m_interstitialActionInProgress) {
            ad.cancelAction();
            // The action's end will never be reported: without this the
            // closing would not be announced and the game would stay paused.
            m_interstitialActionInProgress = false;
        }
        hideIntersitial();
    } else if (!removeFrom(m_loadedInterstitials, &ad)) {
        removeFrom(m_loadingInterstitials, &ad);
    }
    platform::DelayedWork::after(kReloadDelay, [self = self()] { self->preloadInterstitials(); });
}

bool K4IADHandler::interstitialAdActionShouldBegin(platform::InterstitialAd&, bool)
{
    logMethod("interstitialAdActionShouldBegin:willLeaveApplication:");
    // Read by the appear, disappear and unload handlers.
    m_interstitialActionInProgress = true;
    return true;
}

void K4IADHandler::interstitialAdActionDidFinish(platform::InterstitialAd&)
{
    logMethod("interstitialAdActionDidFinish:");
    m_interstitialActionInProgress = false;
}

void K4IADHandler::viewWillAppear(bool)
{
    // An appearance while an ad action runs is not announced.
    if (!m_interstitialActionInProgress && m_showingInterstitial && interstitialControllerIsPresented())
        post(InterstitialWillAppear());
}

void K4IADHandler::viewDidDisappear(bool)
{
    // A disappearance while the controller is still presented by the root is not treated as a
    // closing.
    if (!m_showingInterstitial || interstitialControllerIsPresented())
        return;
    // The advertisement is closed with its action open (the close button
    // stays on top of it): the action ends with the advertisement, whose
    // delegate is let go of next, so its finish would never be heard, and
    // the game, paused for the advertisement, would not hear it close.
    if (m_interstitialActionInProgress) {
        m_showingInterstitial->cancelAction();
        m_interstitialActionInProgress = false;
    }
    post(InterstitialDidHide());
}

const BXClass& K4IADHandler::classRecord()
{
    // Exposes these members to scripts under the selector-style names given here. The allocator
    // lets scripts create instances.
    static const BXClass record("K4IADHandler", &BXObject::classRecord(), BXAlloc<K4IADHandler>, {
        BXInstanceMethod<&K4IADHandler::init>("init"),
        BXInstanceMethod<&K4IADHandler::hasBannerAvailable>("hasBannerAvailable"),
        BXInstanceMethod<&K4IADHandler::isDisplayingBanner>("isDisplayingBanner"),
        BXInstanceMethod<&K4IADHandler::displayBannerAD>("displayBannerAD"),
        BXInstanceMethod<&K4IADHandler::hideBannerAD>("hideBannerAD"),
        BXInstanceMethod<&K4IADHandler::preloadBanners>("preloadBanners"),
        BXInstanceMethod<&K4IADHandler::hasInterstitialAvailable>("hasInterstitialAvailable"),
        BXInstanceMethod<&K4IADHandler::isDisplayingInterstitial>("isDisplayingInterstitial"),
        BXInstanceMethod<&K4IADHandler::preloadInterstitials>("preloadInterstitials"),
        BXInstanceMethod<&K4IADHandler::displayInterstitial>("displayInterstitial"),
        BXInstanceMethod<&K4IADHandler::hideIntersitial>("hideIntersitial"),
        BXInstanceMethod<&K4IADHandler::viewWillAppear>("viewWillAppear:"),
        BXInstanceMethod<&K4IADHandler::viewDidDisappear>("viewDidDisappear:"),
        BXClassMethod<&K4IADHandler::BannerWillExpand>("BannerWillExpand"),
        BXClassMethod<&K4IADHandler::BannerDidHide>("BannerDidHide"),
        BXClassMethod<&K4IADHandler::InterstitialWillAppear>("InterstitialWillAppear"),
        BXClassMethod<&K4IADHandler::InterstitialDidHide>("InterstitialDidHide"),
    });
    return record;
}
