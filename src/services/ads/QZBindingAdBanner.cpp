#include "services/ads/QZBindingAdBanner.h"

#include "host/QZJavaScriptView.h"
#include "platform/Log.h"
#include "platform/ads/AdBannerView.h"
#include "platform/ads/AdError.h"
#include "platform/system/Bundle.h"

namespace {

bool isLandscapeApplication()
{
    return platform::Bundle::main().infoValue("UIInterfaceOrientation").starts_with("UIInterfaceOrientationLandscape");
}

} // namespace

QZBindingAdBanner::~QZBindingAdBanner()
{
    releaseBanner();
}

void QZBindingAdBanner::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingEventedBase::createWithJSObject(object, view);
    isAtBottom = false;
    wantsToShow = false;
    isReady = false;
    banner = platform::AdBannerView::create(platform::Rect{});
    banner->setDelegate(this);
    banner->setHidden(true);
    using Size = platform::AdBannerView::ContentSize;
    if (isLandscapeApplication()) {
        banner->setRequiredContentSizes({Size::Landscape});
        banner->setCurrentContentSize(Size::Landscape);
    } else {
        banner->setRequiredContentSizes({Size::Portrait});
    }
    if (view)
        view->addSubview(banner);
    platform::Log::line("AdBanner: init at y " + std::to_string(banner->frame().y));
}

void QZBindingAdBanner::prepareGarbageCollection()
{
    releaseBanner();
    QZBindingEventedBase::prepareGarbageCollection();
}

// The ad network keeps banners it still has reports for; without its
// delegate a banner's late report reaches nothing.
void QZBindingAdBanner::releaseBanner()
{
    if (!banner)
        return;
    std::shared_ptr<platform::AdBannerView> released = std::move(banner);
    released->setDelegate(nullptr);
    released->removeFromSuperview();
}

void QZBindingAdBanner::bringBannerForward()
{
    // Added again, the banner goes above its siblings.
    if (platform::View* parent = banner->superview())
        parent->addSubview(banner);
    banner->setHidden(false);
}

// ---- Script members -------------------------------------------------------

JSValueRef QZBindingAdBanner::_func_show(JSContextRef, size_t, const JSValueRef[])
{
    wantsToShow = true;
    if (isReady && banner)
        bringBannerForward();
    return nullptr;
}

JSValueRef QZBindingAdBanner::_func_hide(JSContextRef, size_t, const JSValueRef[])
{
    if (banner)
        banner->setHidden(true);
    wantsToShow = false;
    return nullptr;
}

JSValueRef QZBindingAdBanner::_get_isReady(JSContextRef context)
{
    return JSValueMakeBoolean(context, isReady);
}

JSValueRef QZBindingAdBanner::_get_isAtBottom(JSContextRef context)
{
    return JSValueMakeBoolean(context, isAtBottom);
}

// Placed once, at the write: a later change of the view's size does not
// move the banner.
void QZBindingAdBanner::_set_isAtBottom(JSContextRef context, JSValueRef value)
{
    isAtBottom = JSValueToBoolean(context, value);
    if (!banner)
        return;
    platform::Rect frame = banner->frame();
    frame.y = (isAtBottom && scriptView) ? scriptView->bounds().height - frame.height : 0;
    banner->setFrame(frame);
}

// ---- Banner reports -------------------------------------------------------

void QZBindingAdBanner::bannerViewDidLoadAd(platform::AdBannerView& reporter)
{
    if (&reporter != banner.get())
        return;
    // The banner reaches this binding through a plain pointer; firing may
    // finalize the script object, and with it the last other owner.
    const std::shared_ptr<QZBindingBase> held = shared_from_this();
    platform::Log::line("AdBanner: Ad loaded");
    isReady = true;
    if (wantsToShow)
        bringBannerForward();
    triggerEvent("load");
}

void QZBindingAdBanner::bannerViewDidFailToReceiveAd(platform::AdBannerView& reporter, const platform::AdError& error)
{
    if (&reporter != banner.get())
        return;
    const std::shared_ptr<QZBindingBase> held = shared_from_this();
    platform::Log::line("AdBanner: Failed to receive Ad. Error: " + std::to_string(error.code) + " - " +
                        error.description);
    // A listener may let go of the banner (teardown); keep it for the hiding.
    const std::shared_ptr<platform::AdBannerView> kept = banner;
    triggerEvent("error");
    kept->setHidden(true);
}

namespace {
constexpr QZBindingMember kQZBindingAdBannerMembers[] = {
    QZFunction<&QZBindingAdBanner::_func_show>("show"),
    QZFunction<&QZBindingAdBanner::_func_hide>("hide"),
    QZReadOnlyProperty<&QZBindingAdBanner::_get_isReady>("isReady"),
    QZProperty<&QZBindingAdBanner::_get_isAtBottom, &QZBindingAdBanner::_set_isAtBottom>("isAtBottom"),
    QZEventCallback<"load">("onload"),
    QZEventCallback<"error">("onerror"),
};
} // namespace

const QZBindingClassInfo QZBindingAdBanner::classInfo = {"AdBanner", &QZBindingEventedBase::classInfo, kQZBindingAdBannerMembers,
                                                         &QZMakeBinding<QZBindingAdBanner>};
