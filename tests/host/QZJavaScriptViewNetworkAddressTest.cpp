// An address with a NUL, or with anything else no address holds, is refused
// by whatever takes it, with one line: libcurl, FFmpeg and the desktop's
// opener read an address only up to its NUL, so "ok.txt<NUL>.png" would
// fetch "ok.txt" instead, and one would escape a line break onto the wire
// where another hands it on raw. So is a credential with a NUL. A server
// that records every request it gets shows what reached the wire.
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

// Sounds, fonts, scripts and modules are files of the application folder,
// whatever their text looks like: no address of theirs reaches the network,
// and a NUL names no file.
struct NulFileCase {
    const char* name;
    // Runs with `target` the server's address of "ok" with a NUL inside;
    // sets `result` once what it starts has ended.
    const char* script;
    const char* result;
    // The refusal, "{address}" standing for the address after its scheme
    // as a line shows it (password hidden, NUL as "?").
    const char* line;
};

const NulFileCase kNulFileCases[] = {
    {"Sound", "var a = new Quazel.Audio(target); a.oncanplaythrough = function () { result = String(a.duration); }; a.load();",
     "0", "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Font", "q.loadFont(target); result = 'asked';", "asked",
     "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Script", "result = String(q.include(target));", "false",
     "Error: Refused to read http://{address}: its path holds a NUL character"},
    {"Module", "var m = { exports: {} }; q.requireModule(target, m, m.exports); result = String(m.exports.inside);",
     "undefined", "Error: Refused to read http://{address}.js: its path holds a NUL character"},
};

// What no address holds, as a script string writes it and as the refusal
// names it.
struct RefusedCharacter {
    const char* name;
    const char* script;
    // As a line shows it.
    const char* shown;
    const char* holds;
};

const RefusedCharacter kRefusedCharacters[] = {
    {"NUL", "\\u0000", "?", "a NUL character"},
    {"line feed", "\\n", "?", "a control character"},
    {"carriage return", "\\r", "?", "a control character"},
    {"tab", "\\t", "?", "a control character"},
    {"space", " ", " ", "a space"},
    {"DEL", "\\u007f", "?", "a control character"},
    {"next line", "\\u0085", "?", "a control character"},
    {"control sequence introducer", "\\u009b", "?", "a control character"},
    {"line separator", "\\u2028", "?", "a line separator"},
    {"paragraph separator", "\\u2029", "?", "a paragraph separator"},
};

// Every taker of a network address: each sets `result` once what it starts
// has ended.
struct NetworkTaker {
    const char* name;
    const char* script;
    const char* result;
    // The scheme the address reaches this taker with.
    const char* scheme;
};

const NetworkTaker kNetworkTakers[] = {
    {"SynchronousRequest",
     "var s = new Quazel.HttpRequest(), seen = []; s.onerror = function () { seen.push('error'); };"
     "s.onload = function () { seen.push('load'); }; s.open('GET', target, false); s.send();"
     "result = s.status + ':' + seen.join();",
     "0:error", "http"},
    {"AsynchronousRequest",
     "var x = new Quazel.HttpRequest(), seen = []; x.onerror = function () { seen.push('error'); };"
     "x.onload = function () { seen.push('load'); }; x.onloadend = function () { result = x.status + ':' + seen.join(); };"
     "x.open('GET', target); x.send();",
     "0:error", "http"},
    {"ImageSource",
     "var img = new Quazel.Image(); img.onload = function () { result = 'load'; };"
     "img.onerror = function () { result = 'error'; }; img.src = target;",
     "error", "http"},
    {"WebSocket", "var w = new Quazel.WebSocket(target.replace('http:', 'ws:')); result = String(w.readyState);", "3",
     "ws"},
    {"Movie",
     "var v = new Quazel.Video(); v.addEventListener('ended', function () { result = 'ended'; });"
     "v.addEventListener('canplaythrough', function () { result = 'played'; }); v.src = target;",
     "ended", "http"},
    {"OpenedUrl", "q.openURL(target); result = 'asked';", "asked", "http"},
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
        server_.handle("/auth", [](const TestHttpServer::Request& request, TestHttpServer::Response& response) {
            if (request.header("Authorization")) {
                response.body = "welcome";
                return;
            }
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            response.body = "denied";
        });
    }

    // Runs the script until it sets `result`, and gives it.
    std::string resultOf(const std::string& script)
    {
        eval("var result = undefined;");
        eval(script);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { tick(1); return evalBool("result !== undefined"); }, kGenerousSeconds));
        return eval("String(result)");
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

TEST_F(QZJavaScriptViewNetworkAddressTest, AFileNameWithANulReadsNoFileAndReachesNoServer)
{
    makeView();
    eval("var q = new Quazel.QuazelCore();"
         "var target = 'http://user:secret@" + hostAndPort() + "/echo/ok.txt\\u0000.png';");
    const std::string shownAddress = "***@" + hostAndPort() + "/echo/ok.txt?.png";
    for (const NulFileCase& c : kNulFileCases) {
        SCOPED_TRACE(c.name);
        clearLog();
        EXPECT_EQ(resultOf(c.script), c.result);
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

// Whatever no address holds is refused by every taker alike, with one line
// that names it: none of them escapes it onto the wire, hands it on raw or
// reads the address only up to it. A movie's address with a line break is
// no exception.
TEST_F(QZJavaScriptViewNetworkAddressTest, EveryTakerRefusesWhatNoAddressHolds)
{
    makeView();
    eval("var q = new Quazel.QuazelCore();");
    for (const RefusedCharacter& character : kRefusedCharacters) {
        eval("var target = 'http://user:secret@" + hostAndPort() + "/echo/ok" + character.script + "x.mp4';");
        for (const NetworkTaker& taker : kNetworkTakers) {
            SCOPED_TRACE(std::string(character.name) + ", " + taker.name);
            clearLog();
            EXPECT_EQ(resultOf(taker.script), taker.result);
            const std::string line = std::string("Error: Refused the address ") + taker.scheme + "://***@" +
                                     hostAndPort() + "/echo/ok" + character.shown + "x.mp4: it holds " + character.holds;
            EXPECT_EQ(loggedCount(line), 1u) << logText();
            EXPECT_EQ(logText().find("secret"), std::string::npos) << logText();
        }
    }
    EXPECT_TRUE(URLOpener::shared().recordedURLs().empty());
    EXPECT_TRUE(server_.requests().empty());
}

// A user name or password with a NUL (or another control character) is
// refused as an address with one is, on every road a credential takes: the
// one a request offers when challenged, and the one its address carries.
// No credential cut short at the NUL reaches the server.
TEST_F(QZJavaScriptViewNetworkAddressTest, ACredentialWithANulIsRefused)
{
    makeView();
    const std::string address = "http://" + hostAndPort() + "/auth";
    struct Case {
        const char* name;
        std::string target;
        const char* credential; // the user and password arguments
        std::string shown;      // the address as the line shows it
        const char* holds;
    };
    const Case cases[] = {
        {"OfferedWithNuls", address, "'us\\u0000er', 'pa\\u0000ss'", address, "a NUL character"},
        {"OfferedPasswordWithANul", address, "'user', 'pa\\u0000ss'", address, "a NUL character"},
        {"OfferedWithALineBreak", address, "'user', 'pa\\r\\nX-Injected: 1'", address, "a control character"},
        {"InTheAddress", "http://us%00er:pa%00ss@" + hostAndPort() + "/auth", "",
         "http://***@" + hostAndPort() + "/auth", "a NUL character"},
    };
    for (const Case& c : cases) {
        for (const char* async : {"true", "false"}) {
            SCOPED_TRACE(std::string(c.name) + (std::string(async) == "true" ? ", asynchronous" : ", synchronous"));
            clearLog();
            const std::string open = "x.open('GET', '" + c.target + "', " + async +
                                     (*c.credential ? std::string(", ") + c.credential : std::string()) + ");";
            EXPECT_EQ(resultOf("var x = new Quazel.HttpRequest(), seen = [];"
                               "x.onerror = function () { seen.push('error'); };"
                               "x.onload = function () { seen.push('load'); };"
                               "x.onloadend = function () { result = x.status + ':' + seen.join(); };" +
                               open + "x.send();"),
                      "0:error");
            EXPECT_EQ(loggedCount("Error: Refused the credential for " + c.shown + ": it holds " + c.holds), 1u)
                << logText();
        }
    }
    for (const TestHttpServer::Request& request : server_.requests())
        EXPECT_FALSE(request.header("Authorization")) << *request.header("Authorization");

    // The same credential without its NUL does reach the server.
    EXPECT_EQ(resultOf("var y = new Quazel.HttpRequest(); y.onloadend = function () { result = y.status + ':' +"
                       " y.responseText; }; y.open('GET', '" + address + "', true, 'user', 'pass'); y.send();"),
              "200:welcome");
}

} // namespace
