/*
 * Connects script geolocation requests to the platform location manager. Each request is a
 * QZGeolocationCallback stored in an id-ordered map, and each registration restarts the manager's
 * location and heading updates. Location, heading and failure reports go through a delivery scope
 * into invokeCallbacksWithError. That method walks a snapshot of the ids, calls each request's
 * success or error function, removes the one-shot requests it visited, and stops updates once the
 * map is empty. prepareGarbageCollection detaches and drops the manager and releases every record,
 * after which the script functions do nothing.
 */
#include "services/location/QZBindingGeolocation.h"

#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/Value.h"
#include "platform/location/LocationManager.h"
#include "services/location/QZGeolocationCallback.h"

#include <functional>
#include <limits>
#include <vector>

namespace {

// Checks index against argc first, so a script that passes fewer arguments than expected gets
// false instead of a read past argv.
bool isObject(JSContextRef context, size_t argc, const JSValueRef argv[], size_t index)
{
    return index < argc && JSValueIsObject(context, argv[index]);
}

// Whether an options object asks for high accuracy.
bool wantsHighAccuracy(JSContextRef context, JSValueRef options)
{
    // The property name is released on every path. A thrown getter or a missing value reads as
    // false, so only a truthy enableHighAccuracy turns the accuracy up.
    JSStringRef name = JSStringCreateWithUTF8CString("enableHighAccuracy");
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, const_cast<JSObjectRef>(options), name, &exception);
    JSStringRelease(name);
    return !exception && value && JSValueToBoolean(context, value);
}

// Builds the position shape the script receives: {coords: {...}, timestamp}. Without a heading,
// heading is reported as 0.
platform::Value positionValue(const platform::Location& location, const platform::Heading* heading)
{
    platform::Value::Dictionary coords = {
        {"latitude", platform::Value::number(location.latitude)},
        {"longitude", platform::Value::number(location.longitude)},
        {"altitude", platform::Value::number(location.altitude)},
        {"accuracy", platform::Value::number(location.horizontalAccuracy)},
        {"altitudeAccuracy", platform::Value::number(location.verticalAccuracy)},
        {"heading", platform::Value::number(heading ? heading->trueHeading : 0)},
        {"speed", platform::Value::number(location.speed)},
    };
    return platform::Value::dictionary({
        {"coords", platform::Value::dictionary(std::move(coords))},
        {"timestamp", platform::Value::date(location.timestamp)},
    });
}

} // namespace

// Starts at kilometer accuracy. _func_getCurrentPosition with enableHighAccuracy, or
// _func_watchPosition, raises it to best.
QZBindingGeolocation::QZBindingGeolocation() : manager(platform::LocationManager::create())
{
    manager->setDelegate(this);
    manager->setDesiredAccuracy(platform::LocationManager::kAccuracyKilometer);
}

QZBindingGeolocation::~QZBindingGeolocation()
{
    // manager is null after prepareGarbageCollection, which has already stopped and detached it.
    // Here the delegate is cleared before stopping.
    if (manager) {
        manager->setDelegate(nullptr);
        stopUpdates();
    }
}

void QZBindingGeolocation::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    watchScriptObject();
}

void QZBindingGeolocation::prepareGarbageCollection()
{
    if (manager) {
        stopUpdates();
        manager->setDelegate(nullptr);
        manager.reset();
    }
    // Taken out first: nothing a release does can reach a half-emptied map.
    auto dropped = std::move(callbacks);
    // A moved-from map is valid but its contents are unspecified, so it is cleared to be sure no
    // record stays registered.
    callbacks.clear();
    for (auto& [id, record] : dropped)
        record->release(scriptContext());
    QZBindingBase::prepareGarbageCollection();
}

// ---- Registry -------------------------------------------------------------

void QZBindingGeolocation::startUpdates()
{
    manager->startUpdatingLocation();
    manager->startUpdatingHeading();
}

void QZBindingGeolocation::stopUpdates()
{
    manager->stopUpdatingLocation();
    manager->stopUpdatingHeading();
}

void QZBindingGeolocation::stopUpdatesWhenIdle()
{
    if (callbacks.empty() && manager)
        stopUpdates();
}

int32_t QZBindingGeolocation::addCallback(JSValueRef callback, JSValueRef errback, bool oneShot)
{
    // Once manager is gone, no request is registered and 0 is returned, the value callers treat as
    // failure.
    if (!manager)
        return 0;
    // Ids never wrap. At INT32_MAX every later request returns 0, and no id is ever 0, because
    // currentIndex is incremented before use: the first id is 1.
    if (currentIndex == std::numeric_limits<int32_t>::max()) {
        platform::Log::line("Warning: Geolocation has no request id left; the request is dropped.");
        return 0;
    }
    // Restarting makes a new request wait for a fresh delivery.
    stopUpdates();
    startUpdates();
    ++currentIndex;
    // Ids only grow: the new one goes last, without a search.
    callbacks.emplace_hint(callbacks.end(), currentIndex,
                           std::make_shared<QZGeolocationCallback>(scriptView, callback, errback, oneShot));
    return currentIndex;
}

void QZBindingGeolocation::removeCallback(int32_t id)
{
    // Unknown or already-removed ids are a no-op. The record is erased from the map before release
    // runs. Callers decide when to stop updates.
    auto it = callbacks.find(id);
    if (it == callbacks.end())
        return;
    std::shared_ptr<QZGeolocationCallback> record = std::move(it->second);
    callbacks.erase(it);
    record->release(scriptContext());
}

// ---- Delivery -------------------------------------------------------------

void QZBindingGeolocation::invokeCallbacksWithLocation(const platform::Location* location,
                                                       const platform::Heading* heading)
{
    JSContextRef context = scriptContext();
    // A heading can arrive before any fix, leaving location null; no round runs then.
    if (callbacks.empty() || !location || !context)
        return;
    JSValueRef position = nativeObjectToScriptValue(context, positionValue(*location, heading));
    // Copied: a function of the round may run the loop, and the manager's
    // own location may change under it.
    invokeCallbacksWithError(false, 1, &position,
                             [fix = *location, trueHeading = heading ? heading->trueHeading : 0](QZGeolocationCallback& record) {
                                 record.hearPosition(fix, trueHeading);
                                 return true;
                             });
}

// Callbacks may register and clear requests while the round runs: the
// round walks the ids it began with, skips those removed meanwhile and
// leaves new ones for the next delivery. Each registration restarts the
// location service, which reports its standing failure again: a request
// that takes no repeat is passed over, as if it were not registered, or an
// error function that registers a watch would be called again at every
// turn of the run loop, each turn longer than the last.
void QZBindingGeolocation::invokeCallbacksWithError(bool error, size_t argc, const JSValueRef argv[],
                                                    const std::function<bool(QZGeolocationCallback&)>& takes)
{
    // Snapshot of the ids present at the start of the round; ids added during the round are not in
    // it.
    std::vector<int32_t> ids;
    ids.reserve(callbacks.size());
    for (const auto& [id, record] : callbacks)
        ids.push_back(id);
    std::vector<std::pair<int32_t, std::shared_ptr<QZGeolocationCallback>>> visitedOneShots;
    for (int32_t id : ids) {
        auto it = callbacks.find(id);
        if (it == callbacks.end())
            continue;
        // The shared_ptr copy keeps the record alive even if its own function clears it during the
        // call.
        std::shared_ptr<QZGeolocationCallback> record = it->second;
        if (!takes(*record))
            continue;
        // One-shots are removed only after the round, so a function removing other ids cannot
        // disturb this walk beyond the find above.
        if (record->oneShot())
            visitedOneShots.emplace_back(id, record);
        JSObjectRef function = error ? record->errback() : record->callback();
        if (function && scriptView)
            scriptView->invokeCallback(function, nullptr, argc, argv);
    }
    for (const auto& [id, record] : visitedOneShots) {
        auto it = callbacks.find(id);
        // Removed only if the id is still bound to the same record; one the function already
        // cleared is skipped.
        if (it != callbacks.end() && it->second == record)
            removeCallback(id);
    }
    stopUpdatesWhenIdle();
}

// ---- Location manager reports ---------------------------------------------

void QZBindingGeolocation::locationManagerDidUpdateLocations(platform::LocationManager& reporter,
                                                             const std::vector<platform::Location>& locations)
{
    // Reports from any manager but the current one are ignored. The last entry of the list is the
    // one delivered.
    if (&reporter != manager.get() || locations.empty())
        return;
    // Making the position, or a callback, may finalize the script object,
    // the last other owner of this binding.
    QZScriptDeliveryScope delivery(*this);
    if (!delivery.context())
        return;
    const auto& heading = reporter.heading();
    // heading() is optional, so a location without any heading yet is passed with a null heading.
    invokeCallbacksWithLocation(&locations.back(), heading ? &*heading : nullptr);
}

void QZBindingGeolocation::locationManagerDidUpdateHeading(platform::LocationManager& reporter,
                                                           const platform::Heading& heading)
{
    if (&reporter != manager.get())
        return;
    QZScriptDeliveryScope delivery(*this);
    if (!delivery.context())
        return;
    const auto& location = reporter.location();
    invokeCallbacksWithLocation(location ? &*location : nullptr, &heading);
}

void QZBindingGeolocation::locationManagerDidFail(platform::LocationManager& reporter,
                                                  const platform::LocationError& failure)
{
    // kLocationUnknown produces no error round at all. Every other code does.
    if (&reporter != manager.get() || failure.code == platform::LocationError::kLocationUnknown)
        return;
    QZScriptDeliveryScope delivery(*this);
    JSContextRef context = delivery.context();
    if (!context)
        return;
    // Denied maps to 1 (PERMISSION_DENIED) and every other failure to 2 (POSITION_UNAVAILABLE),
    // the constants listed in the members table.
    const bool denied = failure.code == platform::LocationError::kDenied;
    platform::Value errorObject = platform::Value::dictionary({
        {"code", platform::Value::number(denied ? 1 : 2)},
        {"message", platform::Value::string(denied ? "Denied" : "Unknown Error")},
    });
    JSValueRef argument = nativeObjectToScriptValue(context, errorObject);
    invokeCallbacksWithError(true, 1, &argument,
                             [&failure](QZGeolocationCallback& record) { return record.hearFailure(failure); });
}

// ---- Script functions -----------------------------------------------------

JSValueRef QZBindingGeolocation::_func_getCurrentPosition(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // The success function is required, and the error function and options are optional. Any
    // non-object in their place is ignored.
    if (!isObject(context, argc, argv, 0) || !manager)
        return nullptr;
    JSValueRef errback = isObject(context, argc, argv, 1) ? argv[1] : nullptr;
    if (isObject(context, argc, argv, 2) && wantsHighAccuracy(context, argv[2]))
        manager->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
    // A failed registration (id 0) is silent here, since the script gets no id from this call.
    addCallback(argv[0], errback, true);
    return nullptr;
}

JSValueRef QZBindingGeolocation::_func_watchPosition(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (!isObject(context, argc, argv, 0) || !manager)
        return nullptr;
    JSValueRef errback = isObject(context, argc, argv, 1) ? argv[1] : nullptr;
    // Watches always ask for best accuracy and every movement, whatever options were passed.
    manager->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
    manager->setDistanceFilter(platform::LocationManager::kDistanceFilterNone);
    const int32_t id = addCallback(argv[0], errback, false);
    // A watch id goes back to the script for clearWatch; when none is left, nullptr is returned in
    // its place.
    return id ? JSValueMakeNumber(context, id) : nullptr;
}

JSValueRef QZBindingGeolocation::_func_clearWatch(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // removeCallback does not stop updates itself, so clearing the last request is followed by the
    // idle check.
    removeCallback(QZCheckedInteger<int32_t>(JSValueToNumber(context, argv[0], nullptr)));
    stopUpdatesWhenIdle();
    return nullptr;
}

namespace {
// Members exposed to the script: three functions and the error-code constants.
constexpr QZBindingMember kQZBindingGeolocationMembers[] = {
    QZFunction<&QZBindingGeolocation::_func_getCurrentPosition>("getCurrentPosition"),
    QZFunction<&QZBindingGeolocation::_func_watchPosition>("watchPosition"),
    QZFunction<&QZBindingGeolocation::_func_clearWatch>("clearWatch"),
    QZConstant("PERMISSION_DENIED", 1),
    QZConstant("POSITION_UNAVAILABLE", 2),
    QZConstant("TIMEOUT", 3),
};
} // namespace

// Registers the class under the script name "Geolocation", deriving from the base binding, with
// QZMakeBinding as its factory.
const QZBindingClassInfo QZBindingGeolocation::classInfo = {"Geolocation", &QZBindingBase::classInfo, kQZBindingGeolocationMembers,
                                                            &QZMakeBinding<QZBindingGeolocation>};
