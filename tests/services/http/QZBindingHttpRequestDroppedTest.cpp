#include "support/DroppedElementsFixture.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class QZBindingHttpRequestDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        DroppedElementsFixture::SetUp();
        writeResource("App/data/a.json", "{\"a\": 1}");
        server_.handle("/slow", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.chunks = {"one ", "two ", "three"};
            response.chunkPauseSeconds = 0.02;
        });
    }

    TestHttpServer server_;
};

// Requests dropped while they run (files of the application folder, and a
// server that answers in pieces) stay protected until they end: each hears
// every report, with the collector forced at each, and goes after its end.
TEST_P(QZBindingHttpRequestDroppedTest, DroppedRequestsHearThemselvesOutAndGoAfterwards)
{
    // Listeners reach their request through `this`: one that held it in its
    // closure would keep it alive for good (listeners are protected).
    eval("var ends = 0; var loads = 0; var gone = [];"
         "function request(url) {"
         "  var x = new Quazel.HttpRequest();"
         "  x.onprogress = function (e) { gc(); };"
         "  x.addEventListener('readystatechange', function () { gc(); if (this.readyState === 4) ends++; });"
         "  x.onload = function () { if (this.status === 200 && this.responseText.length > 0) loads++; };"
         "  x.open('GET', url); x.send();"
         "  gone.push(new WeakRef(x));"
         "}"
         "(function () {"
         "  for (var i = 0; i < 6; ++i) request('data/a.json');"
         "  for (var i = 0; i < 4; ++i) request('" + server_.url("/slow") + "');"
         "})();");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("ends") >= 10; }));
    runRefreshes(3);
    EXPECT_EQ(evalNumber("loads"), 10);
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingHttpRequestDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
