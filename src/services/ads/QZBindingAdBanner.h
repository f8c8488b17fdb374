#pragma once

#include "host/QZBindingEventedBase.h"
#include "platform/ads/AdBannerViewDelegate.h"

#include <memory>

namespace platform {
class AdBannerView;
}

// The script's banner advertisement: a banner view over the script view,
// placed at its top or bottom, shown once an ad has loaded while the script
// wants it. Fires "load" and "error". The banner is the binding's from the
// script object's creation until the binding goes; once the binding lets go
// of it, no late report of the ad network reaches the binding. Main thread.
class QZBindingAdBanner : public QZBindingEventedBase, public platform::AdBannerViewDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    ~QZBindingAdBanner() override;
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    JSValueRef _func_show(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_hide(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_isReady(JSContextRef context);
    JSValueRef _get_isAtBottom(JSContextRef context);
    void _set_isAtBottom(JSContextRef context, JSValueRef value);

    // The banner's reports (platform::AdBannerViewDelegate).
    void bannerViewDidLoadAd(platform::AdBannerView& banner) override;
    void bannerViewDidFailToReceiveAd(platform::AdBannerView& banner, const platform::AdError& error) override;

    const std::shared_ptr<platform::AdBannerView>& bannerView() const { return banner; }

private:
    void bringBannerForward();
    void releaseBanner();

    std::shared_ptr<platform::AdBannerView> banner;
    bool isAtBottom = false;
    bool wantsToShow = false;
    bool isReady = false;
};
