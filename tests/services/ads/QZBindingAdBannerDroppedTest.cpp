#include "support/DroppedElementsFixture.h"

#include "platform/ads/AdNetwork.h"

#include <gtest/gtest.h>

namespace {

using platform::AdNetwork;

class QZBindingAdBannerDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        AdNetwork::shared().setAutomatic(false);
        DroppedElementsFixture::SetUp();
    }
    void TearDown() override
    {
        DroppedElementsFixture::TearDown();
        AdNetwork::shared().setAutomatic(true);
    }
};

// Ten banners shown and dropped; the collector has judged them dead when
// the ad network's loads and failures arrive. The kept banner, last in
// line, hears its own and collects fully from its listener.
TEST_P(QZBindingAdBannerDroppedTest, LoadsAndFailuresOfDroppedBannersReachNothing)
{
    eval("var heard = []; var gone = [];"
         "function banner(name) {"
         "  var b = new Quazel.AdBanner();"
         "  b.addEventListener('load', function (e) { heard.push(name + ':load'); gc(); });"
         "  b.onerror = function (e) { heard.push(name + ':error'); gc(); };"
         "  b.show();"
         "  return b;"
         "}"
         "(function () { for (var i = 0; i < 10; ++i) gone.push(new WeakRef(banner('dropped'))); })();"
         "var kept = banner('kept');");
    collectLazily();
    AdNetwork::shared().loadBanners();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 1; }));
    AdNetwork::shared().failBanners({3, "No ad inventory"});
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.length") >= 2; }));
    runRefreshes(3);
    EXPECT_EQ(eval("heard.join('|')"), "kept:load|kept:error");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingAdBannerDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
