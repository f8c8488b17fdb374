/*
 * Runs GeoClueClient against a private dbus-daemon that it reaches as the system bus, through
 * DBUS_SYSTEM_BUS_ADDRESS. The fixture's FakeGeoClue answers method calls and property reads on
 * the Manager, Client and Location objects and owns the GeoClue2 bus name. SetUp starts the
 * daemon, connects, registers the three objects and claims the name before any test builds its
 * client. The client's callbacks store the last location, error or unavailability reason, and
 * pumpUntil drives the default main context until one of them is set. The fields of FakeGeoClue
 * let a test refuse requests and see what the client did.
 */
#include "platform/location/GeoClueClient.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using platform::GeoClueClient;
using platform::Location;
using platform::LocationError;

// The interfaces are listed as Manager, Client, Location because registration pairs
// node_->interfaces[i] with paths[i] in that order.
const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg name="client" type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <method name="Start"/>
    <method name="Stop"/>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="DistanceThreshold" type="u" access="readwrite"/>
    <signal name="LocationUpdated"><arg name="old" type="o"/><arg name="new" type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
    <property name="Altitude" type="d" access="read"/>
    <property name="Speed" type="d" access="read"/>
    <property name="Heading" type="d" access="read"/>
    <property name="Timestamp" type="(tt)" access="read"/>
  </interface>
</node>
)xml";

// GetClient returns this path, and LocationUpdated is emitted from it.
constexpr const char* kClientPath = "/org/freedesktop/GeoClue2/Client/1";
// Passed as the new location in LocationUpdated; reads of its properties return the values in
// getProperty.
constexpr const char* kLocationPath = "/org/freedesktop/GeoClue2/Location/1";

// A stand-in of the desktop location service on a private bus that the
// client takes for the system bus.
class FakeGeoClue {
public:
    // Make Start, or GetClient, answer with an AccessDenied error.
    bool denyStart = false;
    bool denyClient = false;
    // Counts GetClient calls, refused ones included.
    int clientRequests = 0;
    // Set by Start and cleared by any other method, which here means Stop.
    bool started = false;
    std::string desktopId;
    // Owned by the fixture and released in TearDown.
    GDBusConnection* connection = nullptr;

    // One handler serves every object and dispatches on the method name alone, ignoring path and
    // interface.
    static void methodCall(GDBusConnection* connection, const char*, const char* path, const char* interface,
                           const char* method, GVariant*, GDBusMethodInvocation* invocation, void* data)
    {
        auto* self = static_cast<FakeGeoClue*>(data);
        const std::string name = method;
        if (name == "GetClient" && self->denyClient) {
            ++self->clientRequests;
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "not for you");
        } else if (name == "GetClient") {
            ++self->clientRequests;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kClientPath));
        } else if (name == "Start" && self->denyStart) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "not allowed");
        } else if (name == "Start") {
            self->started = true;
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // The reply is queued before the signal, so the client gets Start's success before the
            // update.
            g_dbus_connection_emit_signal(connection, nullptr, kClientPath, "org.freedesktop.GeoClue2.Client",
                                          "LocationUpdated", g_variant_new("(oo)", "/", kLocationPath), nullptr);
        } else {
            self->started = false;
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // Every object gets the same answers; names outside the Location list, such as
    // RequestedAccuracyLevel, get a uint32 0.
    static GVariant* getProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                 GError**, void*)
    {
        const std::string name = property;
        if (name == "Latitude")
            return g_variant_new_double(52.5);
        if (name == "Longitude")
            return g_variant_new_double(13.25);
        if (name == "Accuracy")
            return g_variant_new_double(30);
        if (name == "Altitude")
            return g_variant_new_double(-G_MAXDOUBLE);
        if (name == "Speed")
            return g_variant_new_double(2);
        if (name == "Heading")
            return g_variant_new_double(90);
        // The client is expected to combine this seconds and microseconds pair into 1700000000.5.
        if (name == "Timestamp")
            return g_variant_new("(tt)", static_cast<guint64>(1700000000), static_cast<guint64>(500000));
        return g_variant_new_uint32(0);
    }

    // Only DesktopId is recorded; every write is accepted.
    static gboolean setProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                GVariant* value, GError**, void* data)
    {
        if (std::string(property) == "DesktopId")
            static_cast<FakeGeoClue*>(data)->desktopId = g_variant_get_string(value, nullptr);
        return TRUE;
    }
};

class GeoClueClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tiku-geoclue-XXXXXX";
        // mkdtemp fills in the trailing Xs in place, so pattern then names the directory.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const std::string address = "unix:path=" + dir_ + "/bus";
        const std::string addressOption = "--address=" + address;
        // With --nofork the spawned process is the daemon itself, so daemon_ can be signalled and
        // reaped in TearDown.
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", addressOption.c_str(), nullptr};
        ASSERT_EQ(posix_spawnp(&daemon_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Waits up to 5000 rounds of 1 ms for the socket file.
        for (int i = 0; i < 5000 && !std::filesystem::exists(dir_ + "/bus"); ++i)
            usleep(1000);
        ASSERT_TRUE(std::filesystem::exists(dir_ + "/bus"));
        // Set before any client exists, because the client connects to the system bus.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);

        // The socket file appears when the daemon binds it, a moment before
        // it listens: a connection refused then is tried again.
        GError* error = nullptr;
        for (int i = 0; i < 5000 && !service_.connection; ++i) {
            g_clear_error(&error);
            // The message-bus flag makes the connection register with the daemon, which
            // RequestName needs.
            service_.connection = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (!service_.connection)
                usleep(1000);
        }
        ASSERT_NE(service_.connection, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        ASSERT_NE(node_, nullptr);
        // Static, because registrations keep pointing at the table after SetUp returns.
        static const GDBusInterfaceVTable vtable = {&FakeGeoClue::methodCall, &FakeGeoClue::getProperty,
                                                    &FakeGeoClue::setProperty, {}};
        const char* paths[] = {"/org/freedesktop/GeoClue2/Manager", kClientPath, kLocationPath};
        for (int i = 0; i < 3; ++i)
            g_dbus_connection_register_object(service_.connection, paths[i], node_->interfaces[i], &vtable, &service_,
                                              nullptr, nullptr);
        // Claims the GeoClue2 name, so calls the client makes to that name arrive at this
        // connection.
        GVariant* reply = g_dbus_connection_call_sync(
            service_.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.GeoClue2", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    void TearDown() override
    {
        // The client goes first, while the service connection and daemon it talks to still exist.
        client_.reset();
        if (service_.connection)
            g_object_unref(service_.connection);
        if (node_)
            g_dbus_node_info_unref(node_);
        // daemon_ is only positive after a successful spawn; waitpid reaps the process after
        // SIGTERM.
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Runs the default main context without blocking and sleeps 1 ms when nothing was dispatched.
    // It gives up after 5000 rounds without failing, so the assertions that follow report a
    // timeout.
    template <typename Done>
    void pumpUntil(Done done)
    {
        for (int i = 0; i < 5000 && !done(); ++i) {
            if (!g_main_context_iteration(nullptr, FALSE))
                usleep(1000);
        }
    }

    void makeClient()
    {
        // The desktop id given here is what the service must record as DesktopId.
        client_ = std::make_unique<GeoClueClient>(
            "com.example.game", [this](const Location& l) { location_ = l; },
            [this](const LocationError& e) { error_ = e; }, [this](const std::string& why) { unavailable_ = why; });
    }

    std::string dir_;
    pid_t daemon_ = 0;
    FakeGeoClue service_;
    GDBusNodeInfo* node_ = nullptr;
    std::unique_ptr<GeoClueClient> client_;
    std::optional<Location> location_;
    std::optional<LocationError> error_;
    std::optional<std::string> unavailable_;
};

TEST_F(GeoClueClientTest, AFixOfTheServiceArrivesWithEveryField)
{
    makeClient();
    client_->start();
    pumpUntil([&] { return location_ || error_ || unavailable_; });
    ASSERT_TRUE(location_) << (unavailable_ ? *unavailable_ : error_ ? error_->description : "nothing came");
    EXPECT_EQ(service_.desktopId, "com.example.game");
    EXPECT_TRUE(service_.started);
    EXPECT_EQ(location_->latitude, 52.5);
    EXPECT_EQ(location_->longitude, 13.25);
    EXPECT_EQ(location_->horizontalAccuracy, 30);
    // An altitude the service does not know reads as 0.
    EXPECT_EQ(location_->altitude, 0);
    EXPECT_EQ(location_->speed, 2);
    EXPECT_EQ(location_->course, 90);
    EXPECT_EQ(location_->timestamp, 1700000000.5);
    client_->stop();
    // Stop is asynchronous, so the loop runs until the service has seen it.
    pumpUntil([&] { return !service_.started; });
    EXPECT_FALSE(service_.started);
}

TEST_F(GeoClueClientTest, AStartRefusedByTheServiceIsAccessDenied)
{
    service_.denyStart = true;
    makeClient();
    client_->start();
    pumpUntil([&] { return location_ || error_ || unavailable_; });
    ASSERT_TRUE(error_);
    // An AccessDenied reply to Start maps to kDenied.
    EXPECT_EQ(error_->code, LocationError::kDenied);
    EXPECT_FALSE(location_);
}

// A service that refuses the client is there: access denied, not
// unavailable, and asked again at the next start.
TEST_F(GeoClueClientTest, AClientRefusedByTheServiceIsAccessDenied)
{
    service_.denyClient = true;
    makeClient();
    client_->start();
    pumpUntil([&] { return error_ || unavailable_; });
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->code, LocationError::kDenied);
    EXPECT_FALSE(unavailable_);
    EXPECT_FALSE(client_->isUnavailable());

    // Cleared so the next pump waits for the outcome of the second start, not the first.
    error_.reset();
    service_.denyClient = false;
    client_->stop();
    client_->start();
    pumpUntil([&] { return location_ || error_ || unavailable_; });
    EXPECT_TRUE(location_);
    // Two GetClient calls show the refusal was not cached.
    EXPECT_EQ(service_.clientRequests, 2);
}

} // namespace
