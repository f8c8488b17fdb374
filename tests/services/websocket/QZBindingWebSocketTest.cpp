#include "services/websocket/QZBindingWebSocket.h"

#include "host/QZBindingBase.h"
#include "host/QZTypedArray.h"
#include "platform/net/WebSocketConnection.h"
#include "support/WebSocketTestServer.h"
#include "platform/runloop/RunLoop.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using platform::RunLoop;
using wstest::WebSocketTestServer;

namespace {

constexpr double kGenerousSeconds = 20.0;

const char* const kBlobMessage = "WebSocket Error: binaryType='blob' is not supported. Use 'arraybuffer' instead.";
const char* const kUnsendableMessage =
    "WebSocket Error: Can't send message that is neither String, ArrayBuffer or ArrayBufferView.";

// The tests' texts hold no quote or backslash.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Records every event of a socket with the readyState its listener sees.
// The listeners reach the socket through `this` only.
const char* kHarness = R"(
function describe(e) {
    if (e.type === 'message') {
        if (typeof e.data === 'string')
            return 'text ' + e.data;
        return 'buffer ' + (e.data instanceof ArrayBuffer) + ' ' + Array.prototype.join.call(new Uint8Array(e.data), '.');
    }
    if (e.type === 'close')
        return e.code + ' ' + JSON.stringify(e.reason) + ' ' + e.wasClean;
    return '';
}
function record(ws, log) {
    ['open', 'message', 'error', 'close'].forEach(function (t) {
        ws.addEventListener(t, function (e) {
            log.push(t + ':' + this.readyState + (e.target === this ? '' : ' (wrong target)') + (describe(e) ? ' ' + describe(e) : ''));
        });
    });
}
function socket() {
    var ws = arguments.length ? new Quazel.WebSocket(arguments[0]) : new Quazel.WebSocket();
    var s = { ws: ws, log: [], ended: false };
    record(ws, s.log);
    ws.addEventListener('error', function () { s.ended = true; });
    ws.addEventListener('close', function () { s.ended = true; });
    return s;
}
)";

class QZBindingWebSocketTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        server_ = std::make_unique<WebSocketTestServer>();
        makeView();
        eval(kHarness);
    }

    void TearDown() override
    {
        QZBindingWebSocket::maxArrayBufferBytes = kQZMaxTypedArrayBytes;
        ScriptViewFixture::TearDown();
        server_.reset();
    }

    std::string url(const std::string& path = "/") const { return server_->url("ws", "127.0.0.1", path); }

    void waitFor(const std::string& condition)
    {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return evalBool(condition); }, kGenerousSeconds))
            << condition << "\n" << logText();
    }

    // Every connection made so far has ended and its reports were handed
    // over: nothing is still on its way to a binding.
    void settle()
    {
        EXPECT_TRUE(wstest::waitOnOtherThreads([] { return platform::WebSocketConnection::liveCount() == 0; }));
        RunLoop::main().runUntil([] { return false; }, 0.05);
    }

    // Kept out of line so that no reference to the script object stays on
    // the caller's stack, where the collector would see it.
    __attribute__((noinline)) std::weak_ptr<QZBindingBase> watchBinding(const std::string& expression)
    {
        QZBindingBase* binding = QZBindingBase::fromValue(context(), view_->evaluateScript(expression, std::string("test.js")));
        if (!binding)
            return {};
        return binding->shared_from_this();
    }

    // Makes a watched binding's script object a global of that name.
    __attribute__((noinline)) bool exposeAs(const std::weak_ptr<QZBindingBase>& watch, const char* name)
    {
        auto binding = watch.lock();
        if (!binding || !binding->jsObject)
            return false;
        JSStringRef property = JSStringCreateWithUTF8CString(name);
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), property, binding->jsObject, 0, nullptr);
        JSStringRelease(property);
        return true;
    }

    __attribute__((noinline)) bool collectedAfterGarbageCollection(const std::weak_ptr<QZBindingBase>& watch)
    {
        for (int round = 0; round < 2; ++round) {
            collectGarbage();
            collectGarbage();
            tick(1);
        }
        return watch.expired();
    }

    std::unique_ptr<WebSocketTestServer> server_;
};

} // namespace

TEST_F(QZBindingWebSocketTest, Lifecycle)
{
    eval("var s = socket(" + quoted(url("/game?id=7")) + ");"
         "s.ws.onopen = function () {"
         "    this.send('hello');"
         "    var bytes = new Uint8Array([9, 8, 7, 6, 5]);"
         "    this.send(new Uint8Array(bytes.buffer, 1, 3));"
         "    this.send('mark');"
         "};"
         "s.ws.onmessage = function (e) {"
         "    if (e.data === 'mark') { this.binaryType = 'arraybuffer'; this.send('!binary 4'); this.send('after'); }"
         "    if (e.data === 'after') { this.binaryType = 'blob'; this.send('!binary 2'); this.send('!close 4000 done'); }"
         "};");
    EXPECT_EQ(eval("[s.ws.readyState, s.ws.url].join()"), "0," + url("/game?id=7"));
    waitFor("s.ended");
    EXPECT_EQ(eval("s.log.join('\\n')"),
              "open:1\n"
              "message:1 text hello\n"
              "message:1 text mark\n"
              "message:1 buffer true 0.1.2.3\n"
              "message:1 text after\n"
              "close:3 4000 \"done\" true");
    EXPECT_EQ(loggedCount(kBlobMessage), 2u);
    EXPECT_EQ(server_->lastTarget(), "/game?id=7");
    EXPECT_TRUE(server_->hasReceived("binary:080706"));
    EXPECT_EQ(eval("s.ws.readyState"), "3");
}

TEST_F(QZBindingWebSocketTest, ClosesFromEitherSide)
{
    struct Case {
        const char* name;
        const char* onopen; // runs as the "open" listener's body
        const char* closeEvent;
    };
    const Case cases[] = {
        {"client close", "this.close(); log.push('closing:' + this.readyState); this.close(); this.send('late');",
         "close:3 1000 \"\" true"},
        {"server close with reason", "this.send('!close 4001 bye now');", "close:3 4001 \"bye now\" true"},
        {"server close without reason", "this.send('!close 4002');", "close:3 4002 \"\" true"},
        {"dropped connection", "this.send('!drop');", "close:3 1006 \"\" false"},
        // The server ends TCP right after its close frame, without waiting
        // for the socket's: a clean close whenever the last bytes meet.
        {"server close and end", "this.send('!close-fin 4003 gone');", "close:3 4003 \"gone\" true"},
        // The close frame's code and reason, whatever ends TCP after it.
        {"server close and reset", "this.send('!close-reset 4004 reset');", "close:3 4004 \"reset\" false"},
    };
    for (const Case& c : cases) {
        eval("var s = socket(" + quoted(url()) + "); var log = s.log;"
             "s.ws.onopen = function () { " + std::string(c.onopen) + " };");
        waitFor("s.ended");
        EXPECT_EQ(eval("s.log.join('\\n')"), "open:1\n" + std::string(c.name == std::string("client close") ? "closing:2\n" : "") + c.closeEvent)
            << c.name;
    }
    settle();
    EXPECT_FALSE(server_->hasReceived("text:late"));
    EXPECT_TRUE(server_->hasReceived("closed:1000:"));
}

TEST_F(QZBindingWebSocketTest, SendIsIgnoredUntilOpenAndChecksWhatItSends)
{
    eval("var s = socket(" + quoted(url()) + ");"
         "s.ws.send('early'); s.ws.send(new Uint8Array(4));"
         "s.ws.onopen = function () {"
         "    this.send();"
         "    this.send(new Uint8Array(0));"
         "    this.send(new ArrayBuffer(0));"
         "    this.send({});"
         "    this.send(12);"
         "    this.send(null);"
         "    this.send(new DataView(new Uint8Array([1, 2, 3, 4]).buffer, 2, 2));"
         "    this.send(new Uint16Array([0x0201]).buffer);"
         "    this.send(new Float32Array(1));"
         "    this.send('done');"
         "};"
         "s.ws.onmessage = function (e) { if (e.data === 'done') this.close(); };");
    waitFor("s.ended");
    settle();
    EXPECT_EQ(loggedCount(kUnsendableMessage), 5u) << logText();
    EXPECT_EQ(server_->received(), (std::vector<std::string>{"binary:0304", "binary:0102", "binary:00000000", "text:done", "closed:1000:"}));
    EXPECT_EQ(eval("[s.ws.bufferedAmount, JSON.stringify(s.ws.extensions), JSON.stringify(s.ws.protocol)].join()"), "0,\"\",\"\"");
}

TEST_F(QZBindingWebSocketTest, CloseWhileConnectingNeverOpens)
{
    eval("var s = socket(" + quoted(url()) + "); s.ws.close(); var states = [s.ws.readyState]; s.ws.close(); states.push(s.ws.readyState);");
    waitFor("s.ended");
    settle();
    EXPECT_EQ(eval("states.join()"), "2,2");
    // The handshake may have finished on the network thread before the
    // close reached it; either way the socket ends with one close event.
    const std::string log = eval("s.log.join('\\n')");
    EXPECT_TRUE(log == "close:3 1006 \"\" false" || log == "close:3 1000 \"\" true") << log;
}

TEST_F(QZBindingWebSocketTest, ARefusedConnectionFiresErrorAndNoClose)
{
    const std::string refused = "ws://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
    eval("var s = socket(" + quoted(refused) + "); var onerrorCalls = 0; s.ws.onerror = function (e) { onerrorCalls++; };");
    waitFor("s.ended");
    settle();
    EXPECT_EQ(eval("s.log.join('\\n') + ' ' + onerrorCalls"), "error:3 1");
    bool loggedFailure = false;
    for (const auto& line : log_->lines())
        loggedFailure |= line.rfind("WebSocket Error: Could not connect to " + refused, 0) == 0;
    EXPECT_TRUE(loggedFailure) << logText();
}

// Neither the socket's own address nor one it carries shows a password in
// the line about its failure.
TEST_F(QZBindingWebSocketTest, AFailureLineShowsNoPassword)
{
    const std::string hostPort = "127.0.0.1:" + std::to_string(TestHttpServer::closedPort());
    const std::string addresses[] = {"ws://carol:hunter2@" + hostPort + "/",
                                     "ws://bob:p%40ss@secret@" + hostPort + "/chat",
                                     "ws://" + hostPort + "/?next=http://carol:hunter2@elsewhere/"};
    eval("var made = [];");
    for (const std::string& address : addresses)
        eval("made.push(socket(" + quoted(address) + "));");
    waitFor("made.every(function (s) { return s.ended; })");
    settle();
    EXPECT_EQ(log_->count("WebSocket Error: Could not connect to ws://" + hostPort + "/"), 3u) << logText();
    EXPECT_TRUE(log_->contains("ws://" + hostPort + "/?next=http://***@elsewhere/")) << logText();
    for (const char* secret : {"hunter2", "secret", "carol", "bob"})
        EXPECT_EQ(logText().find(secret), std::string::npos) << logText();
}

TEST_F(QZBindingWebSocketTest, UrlTable)
{
    struct Case {
        std::string argument; // script text; empty for no argument
        std::string url;      // what `url` reads
        int readyState;
    };
    const std::string port = std::to_string(server_->port());
    const Case cases[] = {
        {quoted(url()), url(), 0},
        {quoted("WS://127.0.0.1:" + port + "/x"), "WS://127.0.0.1:" + port + "/x", 0},
        {quoted("http://127.0.0.1:" + port + "/"), "http://127.0.0.1:" + port + "/", 0},
        {quoted("HTTPS://127.0.0.1:" + port + "/"), "HTTPS://127.0.0.1:" + port + "/", 0},
        {quoted("ws://user:hidden@127.0.0.1:" + port + "/"), "ws://user:hidden@127.0.0.1:" + port + "/", 0},
        {quoted("ftp://127.0.0.1/"), "ftp://127.0.0.1/", 3},
        {quoted("not a url"), "not a url", 3},
        {quoted("ws://"), "ws://", 3},
        {quoted("ws://pass:hidden@/"), "ws://pass:hidden@/", 3},
        {quoted(""), "", 3},
        {"'ws://a\\nb/'", "ws://a\nb/", 3},
        {"42", "42", 3},
        {"{ toString: function () { throw 1; } }", "", 3},
        {"", "", 3},
    };
    eval("var made = [];");
    for (const Case& c : cases) {
        eval("var s = socket(" + c.argument + "); made.push(s);");
        EXPECT_EQ(eval("s.ws.url"), c.url) << c.argument;
        EXPECT_EQ(evalNumber("s.ws.readyState"), c.readyState) << c.argument;
        EXPECT_EQ(eval("s.ws.close(); s.ws.readyState"), c.readyState == 0 ? "2" : "3") << c.argument;
    }
    waitFor("made.every(function (s) { return s.ws.readyState === 3; })");
    settle();
    // Sockets that never connected report nothing.
    EXPECT_EQ(eval("made.filter(function (s) { return s.log.length > 0; }).length"), "5");
    // A URL that is refused makes a closed socket without a word.
    EXPECT_EQ(logText().find("WebSocket"), std::string::npos) << logText();
}

TEST_F(QZBindingWebSocketTest, MembersAndBinaryType)
{
    eval("var ws = new Quazel.WebSocket();");
    EXPECT_EQ(eval("[ws.CONNECTING, ws.OPEN, ws.CLOSING, ws.CLOSED, ws.readyState, JSON.stringify(ws.url), ws instanceof Quazel.WebSocket].join()"),
              "0,1,2,3,3,\"\",true");
    // The states are on the class too, read-only.
    EXPECT_EQ(eval("var WS = Quazel.WebSocket; WS.OPEN = 9; delete WS.CLOSED; [WS.CONNECTING, WS.OPEN, WS.CLOSING, WS.CLOSED].join()"),
              "0,1,2,3");
    EXPECT_EQ(eval("var b = [ws.binaryType]; ws.binaryType = 'arraybuffer'; b.push(ws.binaryType);"
                   "ws.binaryType = 'ArrayBuffer'; b.push(ws.binaryType); ws.binaryType = 'bogus'; b.push(ws.binaryType);"
                   "ws.binaryType = 'blob'; b.push(ws.binaryType); b.join()"),
              "blob,arraybuffer,arraybuffer,arraybuffer,blob");
    EXPECT_EQ(eval("ws.readyState = 1; ws.url = 'x'; ws.bufferedAmount = 5; [ws.readyState, ws.url, ws.bufferedAmount].join()"), "3,,0");
    EXPECT_EQ(eval("var called = 0; ws.onclose = function () { called++; }; typeof ws.onclose"), "function");
    EXPECT_EQ(eval("ws.onclose = 5; typeof ws.onclose"), "undefined");
    eval("ws.close(); ws.send('x');");
    EXPECT_EQ(eval("ws.readyState"), "3");
}

TEST_F(QZBindingWebSocketTest, AReceivedBufferThatCannotBeMadeIsDropped)
{
    QZBindingWebSocket::maxArrayBufferBytes = 3;
    eval("var s = socket(" + quoted(url()) + "); s.ws.binaryType = 'arraybuffer';"
         "s.ws.onopen = function () { this.send('!binary 4'); this.send('!binary 3'); this.send('!close 1000'); };");
    waitFor("s.ended");
    EXPECT_EQ(eval("s.log.join('\\n')"), "open:1\nmessage:1 buffer true 0.1.2\nclose:3 1000 \"\" true");
    EXPECT_TRUE(logged("WebSocket Error: No ArrayBuffer of 4 bytes could be made; the message is dropped.")) << logText();
}

TEST_F(QZBindingWebSocketTest, ProtectedWhileConnectingAndCollectableAfterClose)
{
    eval("var opened = false, closed = false; var held = new Quazel.WebSocket(" + quoted(url()) + ");"
         "held.onopen = function () { opened = true; }; held.onclose = function () { closed = true; };");
    auto watch = watchBinding("held");
    ASSERT_FALSE(watch.expired());
    eval("held = null;");
    EXPECT_FALSE(collectedAfterGarbageCollection(watch));
    waitFor("opened");
    EXPECT_FALSE(collectedAfterGarbageCollection(watch));
    // Only the binding knows its script object now: reach it to close it.
    ASSERT_TRUE(exposeAs(watch, "again"));
    eval("again.close(); again = null;");
    waitFor("closed");
    settle();
    EXPECT_TRUE(collectedAfterGarbageCollection(watch));

    // A socket that never connects is never protected.
    eval("var never = new Quazel.WebSocket('ftp://x/');");
    auto neverWatch = watchBinding("never");
    eval("never = null;");
    EXPECT_TRUE(collectedAfterGarbageCollection(neverWatch));
}

TEST_F(QZBindingWebSocketTest, DestroyedWhileTheServerFloodsIt)
{
    eval("var s = socket(" + quoted(url()) + "); var count = 0;"
         "s.ws.onopen = function () { this.send('!flood'); };"
         "s.ws.onmessage = function () { count++; };");
    waitFor("count >= 50");
    const size_t flooded = server_->floodSent();
    // The script view goes with its context: the binding is collected while
    // reports are still queued for it and more are being read.
    destroyView();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return server_->floodSent() > flooded + 50 || server_->liveSessions() == 0; },
                                         kGenerousSeconds));
    settle();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return server_->liveSessions() == 0; }, kGenerousSeconds));
}
