// An address with a NUL is refused by whatever takes it, with one line:
// libcurl and the desktop's opener read an address only up to its NUL, so
// "ok.txt<NUL>.png" would fetch "ok.txt" instead. A server that records
// every request it gets shows what reached the wire.
#include "platform/runloop/RunLoop.h"
#include "platform/system/URLOpener.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"

#include <string>
#include <vector>

namespace {

using platform::RunLoop;
using platform::URLOpener;

constexpr double kGenerousSeconds = 30;

struct NulAddressCase {
    const char* name;
    // Runs with `target` the server's address of "ok" with a NUL inside;
    // sets `result` once what it starts has ended.
    const char* script;
    const char* result;
    // The refusal, "{address}" standing for the address after its scheme
    // as a line shows it (password hidden, NUL as "?").
    const char* line;
};

const NulAddressCase kNulAddressCases[] = {
    {"SynchronousRequest",
     "var s = new Quazel.HttpRequest(), seen = []; s.onerror = function () { seen.push('error'); };"
     "s.onload = function () { seen.push('load'); }; s.open('GET', target, false); s.send();"
     "result = s.status + ':' + seen.join();",
     "0:error", "Error: Refused the address http://{address}: it holds a NUL character"},
    {"AsynchronousRequest",
     "var x = new Quazel.HttpRequest(), seen = []; x.onerror = function () { seen.push('error'); };"
     "x.onload = function () { seen.push('load'); }; x.onloadend = function () { result = x.status + ':' + seen.join(); };"
     "x.open('GET', target); x.send();",
     "0:error", "Error: Refused the address http://{address}: it holds a NUL character"},
    {"ImageSource",
     "var img = new Quazel.Image(); img.onload = function () { result = 'load'; };"
     "img.onerror = function () { result = 'error'; }; img.src = target;",
     "error", "Error: Refused the address http://{address}: it holds a NUL character"},
    {"WebSocket", "var w = new Quazel.WebSocket(target.replace('http:', 'ws:')); result = String(w.readyState);", "3",
     "Error: Refused the address ws://{address}: it holds a NUL character"},
    {"OpenedUrl", "q.openURL(target); result = 'asked';", "asked",
     "Error: Refused the address http://{address}: it holds a NUL character"},
    // Sounds, fonts, scripts and modules are files of the application
    // folder, whatever their text looks like: no address of theirs reaches
    // the network, and a NUL names no file.
    {"Sound", "var a = new Quazel.Audio(target); a.oncanplaythrough = function () { result = String(a.duration); }; a.load();",
     "0", "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Font", "q.loadFont(target); result = 'asked';", "asked",
     "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Script", "result = String(q.include(target));", "false",
     "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Module", "var m = { exports: {} }; q.requireModule(target, m, m.exports); result = String(m.exports.inside);",
     "undefined", "Error: Refused to read http://{address}.js: its path holds a NUL character"},
};

class QZJavaScriptViewNetworkAddressTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        wasRecordingOnly_ = URLOpener::shared().recordOnly();
        URLOpener::shared().setRecordOnly(true);
        URLOpener::shared().clearRecordedURLs();
        server_.handle("/echo/ok.txt", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.headers.emplace_back("Content-Type", "text/plain");
            response.body = "ok";
        });
    }

    void TearDown() override
    {
        URLOpener::shared().clearRecordedURLs();
        URLOpener::shared().setRecordOnly(wasRecordingOnly_);
        ScriptViewFixture::TearDown();
    }

    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    TestHttpServer server_;
    bool wasRecordingOnly_ = false;
};

TEST_F(QZJavaScriptViewNetworkAddressTest, AnAddressWithANulReachesNoServerAndFails)
{
    makeView();
    eval("var q = new Quazel.QuazelCore();"
         "var target = 'http://user:secret@" + hostAndPort() + "/echo/ok.txt\\u0000.png';");
    const std::string shownAddress = "***@" + hostAndPort() + "/echo/ok.txt?.png";
    for (const NulAddressCase& c : kNulAddressCases) {
        SCOPED_TRACE(c.name);
        clearLog();
        eval("var result = undefined;");
        eval(c.script);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { tick(1); return evalBool("result !== undefined"); }, kGenerousSeconds));
        EXPECT_EQ(eval("result"), c.result);
        std::string line = c.line;
        line.replace(line.find("{address}"), 9, shownAddress);
        EXPECT_EQ(loggedCount(line), 1u) << logText();
    }
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty());

    // The same address without its NUL does reach the server, and is the
    // only request it ever got.
    eval("var plain = new Quazel.HttpRequest(); plain.open('GET', target.split('\\u0000')[0], false); plain.send();");
    EXPECT_EQ(eval("plain.status + ':' + plain.responseText"), "200:ok");
    const std::vector<TestHttpServer::Request> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/echo/ok.txt");
}

} // namespace
