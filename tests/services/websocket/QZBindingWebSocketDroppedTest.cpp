#include "support/DroppedElementsFixture.h"
#include "support/TestHttpServer.h"
#include "support/WebSocketTestServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class QZBindingWebSocketDroppedTest : public DroppedElementsFixture {
protected:
    wstest::WebSocketTestServer server_;
};

// Sockets dropped while connecting stay protected until they close: each
// hears its opening, its echoes and its close, with the collector forced at
// each report, and goes after the close. So do sockets that cannot connect,
// until their failure.
TEST_P(QZBindingWebSocketDroppedTest, DroppedSocketsHearThemselvesOutAndGoAfterwards)
{
    // Listeners reach their socket through `this`: one that held it in its
    // closure would keep it alive for good (listeners are protected).
    eval("var heard = { open: 0, message: 0, close: 0, error: 0 }; var gone = [];"
         "function socket(url) {"
         "  var s = new Quazel.WebSocket(url); s.binaryType = 'arraybuffer';"
         "  s.onopen = function () { gc(); this.send('hello'); this.send(new Uint8Array([1, 2, 3])); };"
         "  s.addEventListener('message', function (e) {"
         "    gc(); heard.message++; if (typeof e.data !== 'string') this.send('!close 4000 done'); });"
         "  s.addEventListener('open', function () { heard.open++; });"
         "  s.onclose = function (e) { gc(); if (e.code === 4000) heard.close++; };"
         "  s.onerror = function () { gc(); heard.error++; };"
         "  gone.push(new WeakRef(s));"
         "}"
         "(function () {"
         "  for (var i = 0; i < 8; ++i) socket('" + server_.url() + "');"
         "  for (var i = 0; i < 2; ++i) socket('ws://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/');"
         "})();");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard.close + heard.error") >= 10; }));
    runRefreshes(3);
    EXPECT_EQ(eval("JSON.stringify(heard)"), "{\"open\":8,\"message\":16,\"close\":8,\"error\":2}");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingWebSocketDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
