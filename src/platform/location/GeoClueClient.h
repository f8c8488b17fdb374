#pragma once

#include "platform/location/Location.h"

#include <functional>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GObject GObject;
typedef struct _GVariant GVariant;

namespace platform {

// A client of the desktop's location service (GeoClue, on the system bus),
// driven from the main run loop's GLib context. Every step is
// asynchronous; letting go of the client cancels what is under way, and no
// report comes after. Main thread only.
class GeoClueClient {
public:
    using LocationHandler = std::function<void(const Location&)>;
    using ErrorHandler = std::function<void(const LocationError&)>;
    // Called once when the service does not answer (no bus, no service).
    using UnavailableHandler = std::function<void(const std::string& why)>;

    GeoClueClient(std::string desktopId, LocationHandler onLocation, ErrorHandler onError,
                  UnavailableHandler onUnavailable);
    ~GeoClueClient();
    GeoClueClient(const GeoClueClient&) = delete;
    GeoClueClient& operator=(const GeoClueClient&) = delete;

    void start();
    void stop();
    bool isUnavailable() const { return unavailable_; }

private:
    static void gotBus(GObject* source, GAsyncResult* result, void* self);
    static void gotClient(GObject* source, GAsyncResult* result, void* self);
    static void didStart(GObject* source, GAsyncResult* result, void* self);
    static void gotLocation(GObject* source, GAsyncResult* result, void* self);
    static void locationUpdated(GDBusConnection* connection, const char* sender, const char* path,
                                const char* interface, const char* signal, GVariant* parameters, void* self);

    void configureClient();
    void sendStart();
    void fail(const std::string& why);

    std::string desktopId_;
    LocationHandler onLocation_;
    ErrorHandler onError_;
    UnavailableHandler onUnavailable_;
    GCancellable* cancellable_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::string clientPath_;
    unsigned subscription_ = 0;
    bool wanted_ = false;
    bool started_ = false;
    bool connecting_ = false;
    bool unavailable_ = false;
};

} // namespace platform
