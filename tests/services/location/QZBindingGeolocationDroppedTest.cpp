/*
 * Registers watches and one-shot requests on ten Geolocation objects that the script drops and on
 * one that it keeps. It then injects a simulated fix, a heading and a denial, and checks under
 * both run clocks that only the kept object is heard and that the dropped ones are collected.
 * SetUp switches the shared location service to simulation and forgets its last fix before the
 * fixture starts, so no earlier position answers the new requests at registration.
 */
#include "support/DroppedElementsFixture.h"

#include "platform/location/Location.h"
#include "platform/location/LocationService.h"

#include <gtest/gtest.h>

namespace {

using platform::LocationService;

class QZBindingGeolocationDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        LocationService::shared().setSimulated(true);
        LocationService::shared().forgetLocation();
        DroppedElementsFixture::SetUp();
    }
    void TearDown() override
    {
        DroppedElementsFixture::TearDown();
        // Forgetting once the fixture is gone means the next test starts with no known position.
        LocationService::shared().forgetLocation();
    }

    static platform::Location at(double latitude, double longitude)
    {
        platform::Location location;
        location.latitude = latitude;
        location.longitude = longitude;
        // A fixed timestamp gives every run the same fix.
        location.timestamp = 1700000000;
        return location;
    }
};

// Geolocation objects dropped with requests and watches registered; the
// collector has judged them dead when the fixes, headings and errors
// arrive. The kept one, made last, hears each and collects fully.
TEST_P(QZBindingGeolocationDroppedTest, FixesAndErrorsOfDroppedObjectsReachNothing)
{
    eval("var heard = []; var gone = [];"
         "function geolocation(name) {"
         "  var g = new Quazel.Geolocation();"
         "  var ok = function (p) { heard.push(name + ':' + p.coords.latitude); gc(); };"
         "  var fail = function (e) { heard.push(name + ':error ' + e.code); gc(); };"
         "  g.watchPosition(ok, fail);"
         "  g.getCurrentPosition(ok, fail);"
         "  return g;"
         "}"
         "(function () { for (var i = 0; i < 10; ++i) gone.push(new WeakRef(geolocation('dropped'))); })();"
         "var kept = geolocation('kept');");
    collectLazily();
    LocationService::shared().injectLocation(at(48.5, 9));
    // The fix answers the kept object's watch and its one-shot request, which makes two entries.
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 2; }));
    LocationService::shared().injectHeading({90, 92, 1700000001});
    // The heading sends the last fix again, and only to the watch, since the one-shot request was
    // answered and went.
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 3; }));
    LocationService::shared().injectError({platform::LocationError::kDenied, "denied"});
    // The denial reaches the kept watch as code 1.
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 4; }));
    // A few more refreshes let the collector finish with the dropped objects before allCollected
    // looks.
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:48.5|kept:48.5|kept:48.5|kept:error 1");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingGeolocationDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
