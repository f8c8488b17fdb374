/*
 * Drives the desktop location service over D-Bus as a chain of asynchronous steps. start gets the
 * system bus, then asks the manager for a client object, then configures that client and
 * subscribes to its LocationUpdated signal, then calls Start. Each callback records its result
 * and, while wanted_ is still set, goes on to the next step, so a later start resumes wherever the
 * chain stopped. connecting_ marks a step in flight, started_ a running service, and unavailable_
 * ends the chain for good. Each location signal leads to a GetAll on the new location object,
 * whose properties become a Location.
 */
#include "platform/location/GeoClueClient.h"

#include "platform/runloop/Clock.h"

#include <gio/gio.h>

namespace platform {

namespace {

// Names of the GeoClue2 service, its manager object, its client and location interfaces, and the
// standard properties interface.
constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The service's "exact" accuracy level.
constexpr guint32 kAccuracyExact = 8;
// Each call that waits for a reply waits at most ten seconds.
constexpr int kTimeoutMs = 10000;

// Only a cancellation counts here; a null error gives false.
bool wasCancelled(const GError* error)
{
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A finished call: its reply, or none with why. A cancelled call belongs to
// a client that is gone and must touch nothing of it.
struct CallResult {
    // The caller owns reply and unrefs it; it is null when the call failed.
    GVariant* reply = nullptr;
    bool cancelled = false;
    bool denied = false;
    std::string message;
};

CallResult finishCall(GObject* source, GAsyncResult* result)
{
    CallResult finished;
    GError* error = nullptr;
    finished.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // The error is copied into flags and a message and freed here, so callers never handle the
    // GError.
    if (error) {
        finished.cancelled = wasCancelled(error);
        finished.denied = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED);
        finished.message = error->message;
        g_error_free(error);
    }
    return finished;
}

// The fallback is returned when the key is absent. For example, a fix with no "Speed" entry
// reports -1.
double number(GVariant* dictionary, const char* key, double fallback)
{
    double value = fallback;
    if (!g_variant_lookup(dictionary, key, "d", &value))
        return fallback;
    return value;
}

} // namespace

GeoClueClient::GeoClueClient(std::string desktopId, LocationHandler onLocation, ErrorHandler onError,
                             UnavailableHandler onUnavailable)
    : desktopId_(std::move(desktopId)),
      onLocation_(std::move(onLocation)),
      onError_(std::move(onError)),
      onUnavailable_(std::move(onUnavailable)),
      cancellable_(g_cancellable_new())
{
}

GeoClueClient::~GeoClueClient()
{
    // Cancelled steps still call back, with the cancelled error only: they
    // touch nothing of this object then.
    g_cancellable_cancel(cancellable_);
    // The signal is unsubscribed before the bus reference is dropped, since its callback is given
    // this object.
    if (bus_ && subscription_)
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    // A running service is told to stop with no callback and no cancellable, so once sent that
    // call needs nothing of this object.
    if (bus_ && started_ && !clientPath_.empty())
        g_dbus_connection_call(bus_, kService, clientPath_.c_str(), kClientInterface, "Stop", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr, nullptr);
    if (bus_)
        g_object_unref(bus_);
    g_object_unref(cancellable_);
}

void GeoClueClient::start()
{
    // wanted_ is set first, so a step already in flight carries on to Start when it finishes.
    wanted_ = true;
    // Once unavailable, the client stays so. A start during a pending step simply waits for that
    // step's callback.
    if (unavailable_ || started_ || connecting_)
        return;
    if (!bus_) {
        connecting_ = true;
        g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, &GeoClueClient::gotBus, this);
        return;
    }
    if (clientPath_.empty()) {
        connecting_ = true;
        g_dbus_connection_call(bus_, kService, kManagerPath, kManagerInterface, "GetClient", nullptr,
                               G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, cancellable_,
                               &GeoClueClient::gotClient, this);
        return;
    }
    // The bus and the client object both exist, so only Start remains.
    sendStart();
}

void GeoClueClient::stop()
{
    wanted_ = false;
    // With no running service, nothing is sent. A Start still in flight is stopped by didStart,
    // which sees wanted_ cleared.
    if (!started_ || !bus_)
        return;
    started_ = false;
    // No reply is waited for and no error is reported.
    g_dbus_connection_call(bus_, kService, clientPath_.c_str(), kClientInterface, "Stop", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr, nullptr);
}

// connecting_ is cleared and unavailability is reported at most once; later failures go
// unreported.
void GeoClueClient::fail(const std::string& why)
{
    connecting_ = false;
    if (unavailable_)
        return;
    unavailable_ = true;
    if (onUnavailable_)
        onUnavailable_(why);
}

void GeoClueClient::gotBus(GObject*, GAsyncResult* result, void* data)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    // A cancelled call may belong to a destroyed client, so data is cast only after this check.
    if (wasCancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<GeoClueClient*>(data);
    if (!bus) {
        // A fixed message is used when the null bus came without an error.
        self->fail(error ? error->message : "no system bus");
        g_clear_error(&error);
        return;
    }
    self->bus_ = bus;
    // connecting_ is cleared before start is called again, or start would return at once.
    self->connecting_ = false;
    if (self->wanted_)
        self->start();
}

void GeoClueClient::gotClient(GObject* source, GAsyncResult* result, void* data)
{
    CallResult finished = finishCall(source, result);
    if (finished.cancelled)
        return;
    auto* self = static_cast<GeoClueClient*>(data);
    // A denied GetClient is reported as an error but does not make the service unavailable, so a
    // later start asks for a client again.
    if (!finished.reply && finished.denied) {
        // There, but refusing: asked again at the next start.
        self->connecting_ = false;
        if (self->onError_)
            self->onError_({LocationError::kDenied, finished.message});
        return;
    }
    // Any other failure, a timeout included, makes the service unavailable.
    if (!finished.reply) {
        self->fail(finished.message);
        return;
    }
    const char* path = nullptr;
    // "&o" borrows the string from the reply, so it is copied into clientPath_ before the reply is
    // unreferenced.
    g_variant_get(finished.reply, "(&o)", &path);
    self->clientPath_ = path;
    g_variant_unref(finished.reply);
    self->connecting_ = false;
    // Configuration is sent even when start is no longer wanted, so a later start only needs
    // sendStart.
    self->configureClient();
    if (self->wanted_)
        self->sendStart();
}

void GeoClueClient::configureClient()
{
    // Each property is set without waiting for or reading its reply.
    auto set = [this](const char* name, GVariant* value) {
        g_dbus_connection_call(bus_, kService, clientPath_.c_str(), kProperties, "Set",
                               g_variant_new("(ssv)", kClientInterface, name, value), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               kTimeoutMs, nullptr, nullptr, nullptr);
    };
    set("DesktopId", g_variant_new_string(desktopId_.c_str()));
    set("RequestedAccuracyLevel", g_variant_new_uint32(kAccuracyExact));
    set("DistanceThreshold", g_variant_new_uint32(0));
    // The subscription filters on this client's object path and passes this object as user data.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kService, kClientInterface, "LocationUpdated",
                                                       clientPath_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &GeoClueClient::locationUpdated, this, nullptr);
}

void GeoClueClient::sendStart()
{
    // This prevents a second Start while one is pending or the service already runs.
    if (started_ || connecting_)
        return;
    connecting_ = true;
    g_dbus_connection_call(bus_, kService, clientPath_.c_str(), kClientInterface, "Start", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, cancellable_, &GeoClueClient::didStart, this);
}

void GeoClueClient::didStart(GObject* source, GAsyncResult* result, void* data)
{
    CallResult finished = finishCall(source, result);
    if (finished.cancelled)
        return;
    auto* self = static_cast<GeoClueClient*>(data);
    // Any reply, failure or not, ends the pending step.
    self->connecting_ = false;
    // A failed Start reports access denied as kDenied and anything else as kNetwork. The service
    // is left unstarted, so the next start sends Start again.
    if (!finished.reply) {
        if (self->onError_)
            self->onError_({finished.denied ? LocationError::kDenied : LocationError::kNetwork, finished.message});
        return;
    }
    g_variant_unref(finished.reply);
    self->started_ = true;
    // stop was called while Start was pending and found started_ false, so it sent nothing; the
    // Stop is sent now.
    if (!self->wanted_)
        self->stop();
}

void GeoClueClient::locationUpdated(GDBusConnection* connection, const char*, const char*, const char*, const char*,
                                    GVariant* parameters, void* data)
{
    auto* self = static_cast<GeoClueClient*>(data);
    // The signal carries the previous and the new location object paths; only the new one is read.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)")))
        return;
    const char* oldPath = nullptr;
    const char* newPath = nullptr;
    g_variant_get(parameters, "(&o&o)", &oldPath, &newPath);
    // The fetch uses this client's cancellable, so a reply after destruction comes back as
    // cancelled and is dropped.
    g_dbus_connection_call(connection, kService, newPath, kProperties, "GetAll",
                           g_variant_new("(s)", kLocationInterface), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, self->cancellable_, &GeoClueClient::gotLocation, self);
}

void GeoClueClient::gotLocation(GObject* source, GAsyncResult* result, void* data)
{
    CallResult finished = finishCall(source, result);
    if (finished.cancelled || !finished.reply)
        return;
    auto* self = static_cast<GeoClueClient*>(data);
    GVariant* reply = finished.reply;
    GVariant* properties = g_variant_get_child_value(reply, 0);
    Location location;
    location.latitude = number(properties, "Latitude", 0);
    location.longitude = number(properties, "Longitude", 0);
    // Missing values keep the unknown markers of Location: accuracy, speed and course are -1.
    // verticalAccuracy is never read and stays -1.
    location.horizontalAccuracy = number(properties, "Accuracy", -1);
    // The service gives the lowest double for an altitude it does not know.
    const double altitude = number(properties, "Altitude", -G_MAXDOUBLE);
    // Anything at or below -1e300 is taken as that marker and becomes 0.
    location.altitude = altitude > -1e300 ? altitude : 0;
    location.speed = number(properties, "Speed", -1);
    location.course = number(properties, "Heading", -1);
    guint64 seconds = 0;
    guint64 micros = 0;
    // The timestamp is seconds and microseconds since 1970; for example, (1000, 250000) gives
    // 1000.25. Without it, the current wall time is used.
    if (g_variant_lookup(properties, "Timestamp", "(tt)", &seconds, &micros))
        location.timestamp = static_cast<double>(seconds) + static_cast<double>(micros) / 1e6;
    else
        location.timestamp = Clock::wallTime();
    g_variant_unref(properties);
    g_variant_unref(reply);
    // A fix that arrives after stop is dropped, because stop clears started_.
    if (self->started_ && self->onLocation_)
        self->onLocation_(location);
}

} // namespace platform
