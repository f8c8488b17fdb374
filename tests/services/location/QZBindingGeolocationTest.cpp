#include "services/location/QZBindingGeolocation.h"

#include "host/QZBindingBase.h"
#include "host/scripts/QZBootstrapScript.h"
#include "platform/location/LocationManager.h"
#include "platform/location/LocationService.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "support/ScriptViewFixture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using platform::LocationError;
using platform::LocationManager;
using platform::LocationService;

// Each function records what it is given under its name.
const char* kHarness = R"(
var heard = [];
var geo = new Quazel.Geolocation();
function ok(name) {
    return function (p) {
        heard.push(name + ' ' + p.coords.latitude + ',' + p.coords.longitude + ' h' + p.coords.heading);
    };
}
function fail(name) {
    return function (e) { heard.push(name + ' error ' + e.code + ' ' + e.message); };
}
)";

platform::Location at(double latitude, double longitude)
{
    platform::Location location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.altitude = 12.5;
    location.horizontalAccuracy = 65;
    location.verticalAccuracy = 10;
    location.speed = 1.5;
    location.timestamp = 1700000000.25;
    return location;
}

class QZBindingGeolocationTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        LocationService::shared().setSimulated(true);
        LocationService::shared().forgetLocation();
        makeView();
        eval(kHarness);
    }

    void TearDown() override
    {
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
        ScriptViewFixture::TearDown();
        LocationService::shared().setSimulated(true);
        LocationService::shared().forgetLocation();
    }

    static void settle()
    {
        for (int i = 0; i < 100 && platform::RunLoop::main().iterate(false); ++i) {
        }
    }

    void deliver(double latitude, double longitude)
    {
        LocationService::shared().injectLocation(at(latitude, longitude));
        settle();
    }

    void heading(double degrees)
    {
        LocationService::shared().injectHeading({degrees, degrees + 2, 1700000001});
        settle();
    }

    void failWith(int code)
    {
        LocationService::shared().injectError({code, "simulated"});
        settle();
    }

    QZBindingGeolocation& geolocation()
    {
        auto* binding = QZBindingBase::fromValueAs<QZBindingGeolocation>(context(), view_->evaluateScript("geo"));
        EXPECT_NE(binding, nullptr);
        return *binding;
    }

    bool updating() { return geolocation().locationManager()->isUpdatingLocation(); }

    // No bus to reach the desktop location service by: the next start finds
    // it gone.
    void loseDesktopService()
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + resourceDir_ + "/no-bus").c_str(), 1);
        LocationService::shared().setSimulated(false);
    }

    // The run loop as in a real run, refreshing on the fixed-step clock,
    // until done() holds; false when it still does not after a minute of
    // real time.
    static bool runUntil(const std::function<bool()>& done)
    {
        platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::FixedStep);
        return platform::RunLoop::main().runUntil(done, 60);
    }

    // False when the refreshes stopped coming.
    static bool runRefreshes(int count)
    {
        const uint64_t end = platform::DisplayRefresh::shared().refreshCount() + static_cast<uint64_t>(count);
        return runUntil([end] { return platform::DisplayRefresh::shared().refreshCount() >= end; });
    }

    std::string heard() { return eval("heard.join('|')"); }
};

TEST_F(QZBindingGeolocationTest, APositionCarriesEveryFieldOfTheFix)
{
    eval("var got; geo.getCurrentPosition(function (p) { got = p; });");
    heading(90);
    deliver(52.5, 13.25);
    EXPECT_EQ(eval("JSON.stringify(got.coords)"),
              R"({"accuracy":65,"altitude":12.5,"altitudeAccuracy":10,"heading":90,"latitude":52.5,"longitude":13.25,"speed":1.5})");
    EXPECT_TRUE(evalBool("got.timestamp instanceof Date && got.timestamp.getTime() === 1700000000250"));
    EXPECT_EQ(eval("[geo.PERMISSION_DENIED, geo.POSITION_UNAVAILABLE, geo.TIMEOUT].join()"), "1,2,3");
}

TEST_F(QZBindingGeolocationTest, TwoRequestsBeforeTheFirstFixShareOneUpdateAndThenUpdatesStop)
{
    eval("geo.getCurrentPosition(ok('a')); geo.getCurrentPosition(ok('b'));");
    EXPECT_TRUE(updating());
    deliver(1, 2);
    EXPECT_EQ(heard(), "a 1,2 h0|b 1,2 h0");
    EXPECT_FALSE(updating());
    EXPECT_FALSE(geolocation().locationManager()->isUpdatingHeading());
    deliver(3, 4);
    EXPECT_EQ(heard(), "a 1,2 h0|b 1,2 h0");
}

TEST_F(QZBindingGeolocationTest, IdsCountUpAcrossBothKindsAndWatchesLast)
{
    eval("geo.getCurrentPosition(ok('once'));");
    EXPECT_EQ(eval("geo.watchPosition(ok('w'))"), "2");
    EXPECT_EQ(eval("geo.watchPosition(ok('v'), fail('v'), {ignored: true})"), "3");
    deliver(1, 1);
    deliver(2, 2);
    EXPECT_EQ(heard(), "once 1,1 h0|w 1,1 h0|v 1,1 h0|w 2,2 h0|v 2,2 h0");
    eval("geo.clearWatch(2.9); geo.clearWatch(3);");
    EXPECT_FALSE(updating());
    EXPECT_EQ(eval("geo.watchPosition(ok('x'))"), "4");
}

TEST_F(QZBindingGeolocationTest, ANewRequestGetsTheLastKnownPositionAfresh)
{
    deliver(7, 8);
    eval("geo.getCurrentPosition(ok('late'));");
    settle();
    EXPECT_EQ(heard(), "late 7,8 h0");
}

TEST_F(QZBindingGeolocationTest, ClearWatchCancelsAPendingOneShotRequest)
{
    eval("geo.getCurrentPosition(ok('a'), fail('a'));");
    eval("geo.clearWatch(1);");
    EXPECT_FALSE(updating());
    EXPECT_EQ(geolocation().registeredCount(), 0u);
    deliver(1, 1);
    EXPECT_EQ(heard(), "");
}

TEST_F(QZBindingGeolocationTest, AHeadingWithoutALocationDeliversNothing)
{
    eval("geo.watchPosition(ok('w'));");
    heading(45);
    EXPECT_EQ(heard(), "");
    deliver(1, 1);
    heading(180);
    EXPECT_EQ(heard(), "w 1,1 h45|w 1,1 h180");
}

TEST_F(QZBindingGeolocationTest, ErrorsByCode)
{
    eval("geo.watchPosition(ok('w'), fail('w')); geo.getCurrentPosition(ok('once'), fail('once'));"
         "geo.getCurrentPosition(ok('silent'));");
    failWith(LocationError::kLocationUnknown);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(geolocation().registeredCount(), 3u);
    failWith(LocationError::kDenied);
    EXPECT_EQ(heard(), "w error 1 Denied|once error 1 Denied");
    // One-shot requests went, with or without an error function; the watch stays.
    EXPECT_EQ(geolocation().registeredCount(), 1u);
    failWith(LocationError::kNetwork);
    failWith(17);
    EXPECT_EQ(heard(), "w error 1 Denied|once error 1 Denied|w error 2 Unknown Error|w error 2 Unknown Error");
    EXPECT_TRUE(updating());
}

// A failure repeated with nothing in between reaches each watch once; a
// position the watch had not heard, or another failure, lets it through
// again. The last position again is no news. A watch made later hears it.
TEST_F(QZBindingGeolocationTest, ARepeatedFailureIsHeardOnceUntilNewsComesBetween)
{
    struct Step {
        const char* script;
        std::optional<int> failure;
        std::optional<double> latitude;
        const char* heard;
    };
    const Step steps[] = {
        {"geo.watchPosition(ok('w'), fail('w'));", LocationError::kDenied, {}, "w error 1 Denied"},
        {"", LocationError::kDenied, {}, ""},
        {"", LocationError::kNetwork, {}, "w error 2 Unknown Error"},
        {"", LocationError::kDenied, {}, "w error 1 Denied"},
        {"geo.watchPosition(ok('v'), fail('v'));", LocationError::kDenied, {}, "v error 1 Denied"},
        {"", {}, 1, "w 1,2 h0|v 1,2 h0"},
        {"", LocationError::kDenied, {}, "w error 1 Denied|v error 1 Denied"},
        {"", {}, 1, "w 1,2 h0|v 1,2 h0"},
        {"", LocationError::kDenied, {}, ""},
        {"", {}, 3, "w 3,2 h0|v 3,2 h0"},
        {"", LocationError::kDenied, {}, "w error 1 Denied|v error 1 Denied"},
    };
    for (const Step& step : steps) {
        eval("heard = [];");
        eval(step.script);
        settle();
        if (step.latitude)
            deliver(*step.latitude, 2);
        if (step.failure)
            failWith(*step.failure);
        EXPECT_EQ(heard(), step.heard) << &step - steps;
    }
}

TEST_F(QZBindingGeolocationTest, CallsWithoutASuccessFunctionDoNothing)
{
    EXPECT_EQ(eval("String(geo.getCurrentPosition())"), "undefined");
    EXPECT_EQ(eval("String(geo.watchPosition('text', fail('e')))"), "undefined");
    EXPECT_EQ(eval("String(geo.clearWatch())"), "undefined");
    EXPECT_EQ(geolocation().registeredCount(), 0u);
    EXPECT_FALSE(updating());
    EXPECT_EQ(eval("geo.watchPosition(ok('w'))"), "1");
}

TEST_F(QZBindingGeolocationTest, AccuracyTurnsBestAndNeverGoesBack)
{
    auto manager = geolocation().locationManager();
    EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyKilometer);
    eval("geo.getCurrentPosition(ok('a'), null, {enableHighAccuracy: false});");
    EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyKilometer);
    // Argument 2 is no function, yet the options count.
    eval("geo.getCurrentPosition(ok('b'), null, {enableHighAccuracy: true});");
    EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyBest);
    eval("geo.getCurrentPosition(ok('c'));");
    deliver(1, 1);
    EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyBest);
}

TEST_F(QZBindingGeolocationTest, AThrowingFunctionIsLoggedAndDeliveryGoesOn)
{
    eval("geo.watchPosition(function () { throw new Error('boom'); }); geo.watchPosition(ok('next'));");
    deliver(1, 1);
    EXPECT_NE(logText().find("boom"), std::string::npos);
    EXPECT_EQ(heard(), "next 1,1 h0");
}

// Changes made by functions during a round: a watch cleared inside its own
// function is not called again, one cleared by an earlier function is
// skipped, a new one waits for the next delivery (here the fresh one its
// registration asks for).
TEST_F(QZBindingGeolocationTest, ChangesDuringARoundKeepTheRoundSound)
{
    eval(R"(
var added = false;
var self = geo.watchPosition(function (p) { heard.push('self'); geo.clearWatch(self); });
var killer = geo.watchPosition(function (p) {
    heard.push('killer');
    if (added)
        return;
    added = true;
    geo.clearWatch(victim);
    geo.clearWatch(5);
    geo.watchPosition(ok('added'));
});
var victim = geo.watchPosition(ok('victim'));
geo.getCurrentPosition(ok('once-before'));
geo.getCurrentPosition(ok('once-cleared'));
)");
    deliver(1, 1);
    EXPECT_EQ(heard(), "self|killer|once-before 1,1 h0|killer|added 1,1 h0");
    eval("heard = [];");
    deliver(2, 2);
    EXPECT_EQ(heard(), "killer|added 2,2 h0");
    EXPECT_EQ(geolocation().registeredCount(), 2u);
}

TEST_F(QZBindingGeolocationTest, AOneShotRequestMadeInsideARoundIsAnsweredByTheNextDelivery)
{
    eval("geo.getCurrentPosition(function (p) { heard.push('first'); geo.getCurrentPosition(ok('second')); });");
    deliver(1, 1);
    EXPECT_EQ(heard(), "first|second 1,1 h0");
    EXPECT_FALSE(updating());
}

TEST_F(QZBindingGeolocationTest, TeardownStopsUpdatesAndAReportAfterReachesNothing)
{
    eval("geo.watchPosition(ok('w'));");
    std::shared_ptr<LocationManager> manager = geolocation().locationManager();
    destroyView();
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_EQ(manager->delegate(), nullptr);
    LocationService::shared().injectLocation(at(1, 1));
    settle();
}

TEST_F(QZBindingGeolocationTest, NavigatorGeolocationIsOneBindingMadeAtTheFirstRead)
{
    ASSERT_NE(QZBootstrapScript::evaluate(*view_), nullptr) << logText();
    EXPECT_TRUE(evalBool("navigator.geolocation instanceof Quazel.Geolocation"
                         " && navigator.geolocation === navigator.geolocation && navigator.geolocation !== geo"));
    EXPECT_EQ(eval("navigator.geolocation.watchPosition(ok('n'))"), "1");
    deliver(3, 4);
    EXPECT_EQ(heard(), "n 3,4 h0");
}

// Registering restarts updates, and clearing the last request stops them:
// neither looks at the other managers, however many there are, so a
// script that watches and clears in a loop pays the same for each call.
TEST_F(QZBindingGeolocationTest, WatchingAndClearingLookAtNoOtherManager)
{
    std::vector<std::shared_ptr<LocationManager>> others;
    for (int i = 0; i < 300; ++i) {
        others.push_back(LocationManager::create());
        if (i % 2)
            others.back()->startUpdatingLocation();
    }
    const size_t visited = LocationService::shared().managersVisited();
    eval("var ids = []; for (var i = 0; i < 3000; ++i) ids.push(geo.watchPosition(ok('w')));"
         "for (var i = 0; i < 3000; ++i) geo.clearWatch(ids[i]);"
         "for (var i = 0; i < 3000; ++i) geo.clearWatch(geo.watchPosition(ok('x')));");
    EXPECT_EQ(LocationService::shared().managersVisited(), visited);
    EXPECT_EQ(geolocation().registeredCount(), 0u);
    EXPECT_FALSE(updating());
    for (const auto& other : others)
        other->stopUpdatingLocation();
}

// Each registration asks for the last known position afresh; those made
// before it arrives share one delivery, so a storm of watches hears it once
// each, not once per later watch.
TEST_F(QZBindingGeolocationTest, WatchesMadeTogetherShareOneFreshDelivery)
{
    deliver(7, 8);
    eval("var calls = 0; for (var i = 0; i < 2000; ++i) geo.watchPosition(function () { ++calls; });");
    settle();
    EXPECT_EQ(evalNumber("calls"), 2000);
    // A later one asks again, and every watch hears it.
    eval("geo.watchPosition(function () { ++calls; });");
    settle();
    EXPECT_EQ(evalNumber("calls"), 4001);
    deliver(1, 2);
    EXPECT_EQ(evalNumber("calls"), 6002);
}

// With no desktop location service to answer, the watch hears so; it stays
// with the simulation: one warning, and injected fixes still arrive.
TEST_F(QZBindingGeolocationTest, WithoutTheDesktopServiceTheSimulationServes)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + resourceDir_ + "/no-bus").c_str(), 1);
    LocationService::shared().setSimulated(false);
    eval("geo.watchPosition(ok('w'), fail('w'));");
    const std::string warning = "Warning: no desktop location service";
    for (int i = 0; i < 2000 && logText().find(warning) == std::string::npos; ++i) {
        platform::RunLoop::main().iterate(false);
        usleep(1000);
    }
    EXPECT_NE(logText().find(warning), std::string::npos);
    settle();
    deliver(5, 6);
    EXPECT_EQ(heard(), "w error 2 Unknown Error|w 5,6 h0");
    LocationService::shared().setSimulated(true);
}

// A message bus of the test's own, on which nobody offers the location
// service.
class BusWithoutLocationService {
public:
    explicit BusWithoutLocationService(const std::string& folder) : address_("unix:path=" + folder + "/bus")
    {
        const std::string option = "--address=" + address_;
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", option.c_str(), nullptr};
        if (posix_spawnp(&daemon_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            daemon_ = 0;
        // Up once a client gets through: the socket file comes a moment
        // before the daemon listens.
        for (int i = 0; daemon_ > 0 && i < 5000 && !ready_; ++i) {
            GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
                address_.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            ready_ = connection != nullptr;
            if (connection)
                g_object_unref(connection);
            else
                usleep(1000);
        }
    }
    ~BusWithoutLocationService()
    {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
    }
    BusWithoutLocationService(const BusWithoutLocationService&) = delete;
    BusWithoutLocationService& operator=(const BusWithoutLocationService&) = delete;

    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t daemon_ = 0;
    bool ready_ = false;
};

// No bus, or a bus without the service: every request waiting hears an
// error once, one-shot requests go with their functions, the watch stays;
// a request made later hears the same at once.
TEST_F(QZBindingGeolocationTest, WithoutAnAnsweringServiceEveryRequestHearsAnError)
{
    for (const bool withBus : {false, true}) {
        SCOPED_TRACE(withBus ? "a bus without the service" : "no bus");
        const std::string folder = resourceDir_ + (withBus ? "/bus" : "/nobus");
        std::filesystem::create_directories(folder);
        std::optional<BusWithoutLocationService> bus;
        if (withBus) {
            bus.emplace(folder);
            ASSERT_TRUE(bus->ready());
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", (withBus ? bus->address() : "unix:path=" + folder + "/none").c_str(), 1);
        clearLog();
        eval("heard = []; var watch = geo.watchPosition(ok('w'), fail('w'));"
             "geo.getCurrentPosition(ok('once'), fail('once')); geo.getCurrentPosition(ok('quiet'));");
        LocationService::shared().setSimulated(false);
        for (int i = 0; i < 5000 && heard().find("once") == std::string::npos; ++i) {
            platform::RunLoop::main().iterate(false);
            usleep(1000);
        }
        settle();
        EXPECT_EQ(heard(), "w error 2 Unknown Error|once error 2 Unknown Error");
        EXPECT_EQ(geolocation().registeredCount(), 1u);
        // One warning; on the bus, it is the service that did not answer.
        const std::string log = logText();
        const size_t warning = log.find("Warning: no desktop location service");
        ASSERT_NE(warning, std::string::npos) << log;
        EXPECT_EQ(log.find("Warning: no desktop location service", warning + 1), std::string::npos) << log;
        EXPECT_EQ(log.find("GeoClue2", warning) < log.find('\n', warning), withBus) << log;

        // The watch heard this failure already.
        eval("heard = []; geo.getCurrentPosition(ok('later'), fail('later'));");
        settle();
        EXPECT_EQ(heard(), "later error 2 Unknown Error");
        EXPECT_EQ(geolocation().registeredCount(), 1u);

        // Requests made together hear it once each.
        eval("heard = []; var errors = 0; var storm = [];"
             "for (var i = 0; i < 2000; ++i) storm.push(geo.watchPosition(ok('s'), function () { ++errors; }));");
        settle();
        EXPECT_EQ(evalNumber("errors"), 2000);
        EXPECT_EQ(heard(), "");
        eval("storm.forEach(function (id) { geo.clearWatch(id); });");
        EXPECT_EQ(geolocation().registeredCount(), 1u);
        eval("geo.clearWatch(watch);");
        EXPECT_FALSE(updating());
        LocationService::shared().setSimulated(true);
    }
}

// Error functions that register another watch, with no desktop location
// service: each registration restarts the service, which reports its
// failure again. Every watch hears that failure once, whether it was made
// before the failure was known or after; a watch made later hears it too;
// a position in between lets the failure through once more; and the frames
// go on all the while.
struct Storm {
    const char* name;
    bool madeBeforeTheFailure;
    int watches;
};

void PrintTo(const Storm& storm, std::ostream* out)
{
    *out << storm.name;
}

class QZBindingGeolocationStormTest : public QZBindingGeolocationTest, public ::testing::WithParamInterface<Storm> {};

TEST_P(QZBindingGeolocationStormTest, EveryWatchHearsTheServiceFailureOnce)
{
    const Storm& storm = GetParam();
    const int frames = 120;
    const std::string makeStorm = "var hits = []; function fn() {}"
                                  "for (var i = 0; i < " + std::to_string(storm.watches) + "; ++i) (function (i) {"
                                  "    hits.push(0);"
                                  "    geo.watchPosition(fn, function () { ++hits[i]; geo.watchPosition(fn); });"
                                  "})(i);";
    auto hitsAre = [this](int count) {
        return evalBool("hits.every(function (h) { return h === " + std::to_string(count) + "; })");
    };
    const size_t watches = static_cast<size_t>(storm.watches);
    loseDesktopService();
    eval(storm.madeBeforeTheFailure ? makeStorm : "geo.getCurrentPosition(ok('first'), fail('first'));");
    const std::string warning = "Warning: no desktop location service";
    ASSERT_TRUE(runUntil([&] { return logText().find(warning) != std::string::npos; })) << logText();
    if (!storm.madeBeforeTheFailure) {
        ASSERT_TRUE(runRefreshes(1));
        EXPECT_EQ(heard(), "first error 2 Unknown Error");
        eval(makeStorm);
    }
    ASSERT_TRUE(runRefreshes(frames));
    EXPECT_TRUE(hitsAre(1)) << eval("hits.slice(0, 10)");
    // The watches the error functions made heard it too, with no function
    // to call.
    EXPECT_EQ(geolocation().registeredCount(), 2 * watches);

    eval("var later = 0; geo.watchPosition(fn, function () { ++later; });");
    ASSERT_TRUE(runRefreshes(frames));
    EXPECT_EQ(evalNumber("later"), 1);
    EXPECT_TRUE(hitsAre(1));

    // A position, then a restart: the failure comes once more to each.
    LocationService::shared().injectLocation(at(1, 2));
    ASSERT_TRUE(runRefreshes(frames));
    eval("geo.watchPosition(fn);");
    ASSERT_TRUE(runRefreshes(frames));
    EXPECT_EQ(evalNumber("later"), 2);
    EXPECT_TRUE(hitsAre(2)) << eval("hits.slice(0, 10)");
    EXPECT_EQ(geolocation().registeredCount(), 3 * watches + 2);
}

INSTANTIATE_TEST_SUITE_P(Storms, QZBindingGeolocationStormTest,
                         ::testing::Values(Storm{"MadeBeforeTheFailure", true, 100}, Storm{"MadeAfterIt", false, 100},
                                           Storm{"TwentyThousandMadeAfterIt", false, 20000}),
                         [](const ::testing::TestParamInfo<Storm>& info) { return std::string(info.param.name); });

} // namespace
