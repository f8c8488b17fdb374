#pragma once

#include "host/QZBindingBase.h"
#include "platform/location/LocationManagerDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QZGeolocationCallback;
namespace platform {
class LocationManager;
}

// The script's `navigator.geolocation`: one-shot position requests and
// watches over the platform's location manager, which runs while at least
// one request is registered. Requests get ids from 1, never reused. Main
// thread only.
class QZBindingGeolocation : public QZBindingBase, public platform::LocationManagerDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingGeolocation();
    ~QZBindingGeolocation() override;
    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    JSValueRef _func_getCurrentPosition(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_watchPosition(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clearWatch(JSContextRef context, size_t argc, const JSValueRef argv[]);

    // Functions and flag; the new id, or 0 when no id is left.
    int32_t addCallback(JSValueRef callback, JSValueRef errback, bool oneShot);
    void invokeCallbacksWithLocation(const platform::Location* location, const platform::Heading* heading);
    // One round to the error or success functions of the requests that
    // take what it reports (`takes` also notes it in their records).
    void invokeCallbacksWithError(bool error, size_t argc, const JSValueRef argv[],
                                  const std::function<bool(QZGeolocationCallback&)>& takes);

    // The location manager's reports (platform::LocationManagerDelegate).
    void locationManagerDidUpdateLocations(platform::LocationManager& manager,
                                           const std::vector<platform::Location>& locations) override;
    void locationManagerDidUpdateHeading(platform::LocationManager& manager, const platform::Heading& heading) override;
    void locationManagerDidFail(platform::LocationManager& manager, const platform::LocationError& error) override;

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return manager; }
    size_t registeredCount() const { return callbacks.size(); }

private:
    void startUpdates();
    void stopUpdates();
    void removeCallback(int32_t id);
    void stopUpdatesWhenIdle();

    std::shared_ptr<platform::LocationManager> manager;
    // In id order, which is the order of delivery.
    std::map<int32_t, std::shared_ptr<QZGeolocationCallback>> callbacks;
    int32_t currentIndex = 0;
};
