#include "services/http/QZBindingHttpRequest.h"

#include "host/QZBindingBase.h"
#include "host/QZJSString.h"
#include "host/QZTypedArray.h"
#include "platform/runloop/RunLoop.h"
#include "platform/net/UrlSession.h"
#include "platform/text/TextDecoder.h"
#include "support/ScriptViewFixture.h"
#include "support/TestCompression.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using platform::RunLoop;

namespace {

constexpr double kGenerousSeconds = 20.0;

// "/stream" sends this many ten-byte pieces, a twentieth of a second apart.
constexpr size_t kStreamPieces = 8;

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

void textReply(TestHttpServer::Response& response, const std::string& contentType, const std::string& body)
{
    response.headers.emplace_back("Content-Type", contentType);
    response.body = body;
}

// Records every event with the readyState its listeners see. Listeners are
// kept protected, and so is everything in their scope: they reach the
// request through `this` only and are made where it is not in scope.
const char* kHarness = R"(
var kTypes = ['loadstart', 'progress', 'readystatechange', 'load', 'error', 'abort', 'timeout', 'loadend'];
function makeRecorder(t, log) {
    return function () { log.push(t + ':' + this.readyState); };
}
function record(x, log) {
    kTypes.forEach(function (t) { x.addEventListener(t, makeRecorder(t, log)); });
}
function request(args, setup) {
    var x = new Quazel.HttpRequest();
    var r = { x: x, log: [], done: false };
    record(x, r.log);
    x.addEventListener('loadend', function () { r.done = true; });
    x.open.apply(x, args);
    if (setup)
        setup(x);
    x.send();
    r.log.push('sent:' + x.readyState);
    return r;
}
)";

class QZBindingHttpRequestTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        server_ = std::make_unique<TestHttpServer>();
        addRoutes();
        writeResource("App/data/hello.txt", "hello file");
        writeResource("App/data/empty.txt", "");
        writeResource("App/data/my file.txt", "spaced");
        writeResource("App/data/a.json", "{\"name\": \"menu\", \"items\": [1, 2, 3]}");
        writeResource("App/resources/gui/menu.json", "{\"menu\": true}");
        makeView();
        eval(kHarness);
    }

    void TearDown() override
    {
        QZBindingHttpRequest::maxArrayBufferBytes = kQZMaxTypedArrayBytes;
        ScriptViewFixture::TearDown();
        server_.reset();
    }

    void addRoutes()
    {
        server_->handle("/ok", [](const auto&, auto& response) {
            textReply(response, "text/plain", "hello");
            response.headers.emplace_back("X-Custom", "yes");
        });
        server_->handle("/slow", [](const auto&, auto& response) {
            response.delaySeconds = 0.3;
            textReply(response, "text/plain", "slow");
        });
        server_->handle("/never", [](const auto&, auto& response) { response.delaySeconds = 60; });
        server_->handle("/auth", [](const auto& request, auto& response) {
            if (request.header("Authorization") == TestHttpServer::basicAuthorization("user", "secret")) {
                textReply(response, "text/plain", "welcome");
                return;
            }
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            textReply(response, "text/plain", "denied");
        });
        server_->handle("/echo", [](const auto& request, auto& response) {
            std::string headers;
            for (const auto& [name, value] : request.headers)
                headers += (headers.empty() ? "" : ",") + scriptStringLiteral(name) + ":" + scriptStringLiteral(value);
            const auto length = request.header("Content-Length");
            textReply(response, "application/json; charset=utf-8",
                      "{\"method\":" + scriptStringLiteral(request.method) + ",\"body\":" + scriptStringLiteral(hex(request.body)) +
                          ",\"length\":" + (length ? scriptStringLiteral(*length) : std::string("null")) + ",\"headers\":{" +
                          headers + "}}");
        });
        server_->handle("/empty", [](const auto&, auto& response) { textReply(response, "text/plain", ""); });
        server_->handle("/utf8", [](const auto&, auto& response) { textReply(response, "text/plain; charset=UTF-8", "caf\xC3\xA9"); });
        server_->handle("/latin1", [](const auto&, auto& response) { textReply(response, "text/plain; charset=ISO-8859-1", "caf\xE9"); });
        server_->handle("/nocharset", [](const auto&, auto& response) { textReply(response, "text/plain", "caf\xE9"); });
        server_->handle("/unknowncharset", [](const auto&, auto& response) { textReply(response, "text/plain; charset=x-nope", "plain \xE2\x82\xAC"); });
        server_->handle("/utf8nocharset", [](const auto&, auto& response) { textReply(response, "text/plain", "caf\xC3\xA9 \xE2\x82\xAC"); });
        server_->handle("/json", [](const auto&, auto& response) { textReply(response, "application/json; charset=utf-8", "{\"a\": [1, 2]}"); });
        server_->handle("/badjson", [](const auto&, auto& response) { textReply(response, "application/json; charset=utf-8", "{bad json"); });
        server_->handle("/bytes", [](const auto&, auto& response) {
            textReply(response, "application/octet-stream", std::string("\x00\x01\x7F\x80\xFF", 5));
        });
        server_->handle("/chunked", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
            response.chunks = {"alpha,", "beta,", "gamma"};
            response.chunkPauseSeconds = 0.02;
        });
        server_->handle("/stream", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Type", "text/plain");
            response.chunks.assign(kStreamPieces, "0123456789");
            response.chunkPauseSeconds = 0.05;
        });
        // The connection ends five bytes into a hundred.
        server_->handle("/cut", [](const auto&, auto& response) {
            textReply(response, "text/plain", "short");
            response.headers.emplace_back("Content-Length", "100");
            response.headers.emplace_back("X-Custom", "yes");
        });
        // The head and a first piece, then silence.
        server_->handle("/stall", [](const auto&, auto& response) {
            response.headers.emplace_back("Content-Type", "text/plain");
            response.headers.emplace_back("X-Custom", "yes");
            response.chunks = {"first", "never sent"};
            response.chunkPauseSeconds = 60;
        });
    }

    std::string url(const std::string& path) const { return server_->url(path); }

    void waitFor(const std::string& condition)
    {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return evalBool(condition); }, kGenerousSeconds))
            << condition << "\n" << logText();
    }

    // As waitFor, with a display refresh at every turn of the run loop, so
    // that data progress held back for the next refresh fires.
    void waitWithRefreshes(const std::string& condition)
    {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { tick(1); return evalBool(condition); }, kGenerousSeconds))
            << condition << "\n" << logText();
    }

    // The UTF-16 units of the string an expression gives, lone surrogates
    // and all; none for anything that is not a string.
    std::optional<std::u16string> scriptUnits(const std::string& expression)
    {
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        if (!value || !JSValueIsString(context(), value))
            return std::nullopt;
        JSStringRef string = JSValueToStringCopy(context(), value, nullptr);
        std::u16string units(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string)), JSStringGetLength(string));
        JSStringRelease(string);
        return units;
    }

    // Lets every report queued so far reach its binding: a later request is
    // answered after anything an earlier one still had in the queue.
    void fence()
    {
        eval("var fenced = request(['GET', 'data/hello.txt']);");
        waitFor("fenced.done");
        RunLoop::main().runUntil([] { return platform::UrlSession::shared().pendingReportCount() == 0; }, kGenerousSeconds);
    }

    // The binding of a script value, watched without holding it. Kept out
    // of line so that no reference to the script object stays on the stack
    // of the caller, where the collector would see it.
    __attribute__((noinline)) std::weak_ptr<QZBindingBase> watchBinding(const std::string& expression)
    {
        QZBindingBase* binding = QZBindingBase::fromValue(context(), view_->evaluateScript(expression, std::string("test.js")));
        if (!binding)
            return {};
        return binding->shared_from_this();
    }

    // Event objects protect their target until they are finalized; their
    // unprotects wait for the next frame. Two rounds of collection with a
    // frame between them free everything that nothing holds.
    __attribute__((noinline)) bool collectedAfterGarbageCollection(const std::weak_ptr<QZBindingBase>& watch)
    {
        collectGarbage();
        collectGarbage();
        tick(1);
        collectGarbage();
        collectGarbage();
        tick(1);
        return watch.expired();
    }

    std::unique_ptr<TestHttpServer> server_;
};

// ---- One table of event orders ----------------------------------------------

enum class Target { LocalFile, MissingFile, Ok, NotFound, Refused, Never, Auth };

struct EventOrderCase {
    const char* name;
    bool async;
    Target target;
    const char* extraOpenArguments; // after method, URL and async
    int timeoutMs;
    const char* events;
    int status;
};

void PrintTo(const EventOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kAsyncLoad =
    "loadstart:1,sent:3,progress:2,readystatechange:2,progress:3,readystatechange:3,load:4,loadend:4,readystatechange:4";
constexpr const char* kSyncLoad = "loadstart:1,load:4,loadend:4,readystatechange:4,sent:4";

const EventOrderCase kEventOrderCases[] = {
    {"AsyncLocalFile", true, Target::LocalFile, "", 0, kAsyncLoad, 200},
    {"AsyncMissingFile", true, Target::MissingFile, "", 0, "loadstart:1,sent:3,error:4,loadend:4,readystatechange:4", 0},
    {"Async200", true, Target::Ok, "", 0, kAsyncLoad, 200},
    {"Async404", true, Target::NotFound, "", 0, kAsyncLoad, 404},
    {"AsyncRefusedPort", true, Target::Refused, "", 0, "loadstart:1,sent:3,error:4,loadend:4,readystatechange:4", 0},
    {"AsyncTimeout", true, Target::Never, "", 200, "loadstart:1,sent:3,timeout:4,loadend:4,readystatechange:4", 0},
    {"AsyncRightCredential", true, Target::Auth, ", 'user', 'secret'", 0, kAsyncLoad, 200},
    {"AsyncWrongCredential", true, Target::Auth, ", 'user', 'wrong'", 0,
     "loadstart:1,sent:3,abort:4,error:4,loadend:4,readystatechange:4", 0},
    {"AsyncUserWithoutPassword", true, Target::Auth, ", 'user'", 0, kAsyncLoad, 401},
    {"AsyncUndefinedPassword", true, Target::Auth, ", 'user', undefined", 0, kAsyncLoad, 401},
    {"Sync200", false, Target::Ok, "", 0, kSyncLoad, 200},
    {"Sync404", false, Target::NotFound, "", 0, "loadstart:1,loadend:4,readystatechange:4,sent:4", 404},
    {"SyncLocalFile", false, Target::LocalFile, "", 0, kSyncLoad, 200},
    {"SyncMissingFile", false, Target::MissingFile, "", 0, "loadstart:1,error:4,loadend:4,readystatechange:4,sent:4", 0},
    {"SyncRefusedPort", false, Target::Refused, "", 0, "loadstart:1,error:4,loadend:4,readystatechange:4,sent:4", 0},
    {"SyncTimeout", false, Target::Never, "", 200, "loadstart:1,timeout:4,loadend:4,readystatechange:4,sent:4", 0},
    {"SyncRightCredential", false, Target::Auth, ", 'user', 'secret'", 0, kSyncLoad, 200},
    {"SyncWrongCredential", false, Target::Auth, ", 'user', 'wrong'", 0,
     "loadstart:1,abort:4,error:4,loadend:4,readystatechange:4,sent:4", 0},
    {"SyncUserWithoutPassword", false, Target::Auth, ", 'user'", 0, "loadstart:1,loadend:4,readystatechange:4,sent:4", 401},
};

class QZBindingHttpRequestEventOrderTest : public QZBindingHttpRequestTest,
                                           public ::testing::WithParamInterface<EventOrderCase> {
protected:
    std::string targetUrl(Target target) const
    {
        switch (target) {
        case Target::LocalFile:
            return "data/hello.txt";
        case Target::MissingFile:
            return "data/none.txt";
        case Target::Ok:
            return url("/ok");
        case Target::NotFound:
            return url("/nothing-here");
        case Target::Refused:
            return "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
        case Target::Never:
            return url("/never");
        case Target::Auth:
            return url("/auth");
        }
        return {};
    }
};

TEST_P(QZBindingHttpRequestEventOrderTest, EventsReadyStatesAndStatus)
{
    const EventOrderCase& c = GetParam();
    eval("var r = request(['GET', " + quoted(targetUrl(c.target)) + ", " + (c.async ? "true" : "false") +
         c.extraOpenArguments + "], function (x) { x.timeout = " + std::to_string(c.timeoutMs) + "; });");
    waitFor("r.done");
    EXPECT_EQ(eval("r.log.join()"), c.events);
    EXPECT_EQ(evalNumber("r.x.status"), c.status);
    EXPECT_EQ(eval("typeof r.x.statusText"), "string");
    // A failed request reads as one that got no response.
    const std::string events = c.events;
    if (events.find("error:4") != std::string::npos || events.find("timeout:4") != std::string::npos) {
        EXPECT_EQ(eval("r.x.statusText"), "");
        EXPECT_EQ(eval("r.x.getAllResponseHeaders() === '' && r.x.getResponseHeader('Content-Type') === null"), "true");
    } else {
        EXPECT_EQ(eval("r.x.statusText"), std::to_string(c.status));
    }
    // Nothing more arrives later.
    fence();
    EXPECT_EQ(eval("r.log.join()"), c.events);
}

INSTANTIATE_TEST_SUITE_P(Table, QZBindingHttpRequestEventOrderTest, ::testing::ValuesIn(kEventOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Members ----------------------------------------------------------------

TEST_F(QZBindingHttpRequestTest, TooFewArgumentsAndAFreshSendDoNothing)
{
    eval("var x = new Quazel.HttpRequest(); var log = []; record(x, log);"
         "x.open('GET'); x.send(); x.abort(); x.setRequestHeader('A');");
    EXPECT_EQ(evalNumber("x.readyState"), 0);
    EXPECT_EQ(eval("log.length"), "0");
    EXPECT_EQ(logText().find("XHR:"), std::string::npos) << logText();
    EXPECT_EQ(eval("typeof x.getResponseHeader()"), "undefined");
    EXPECT_EQ(eval("typeof x.getAllResponseHeaders()"), "undefined");
    EXPECT_EQ(eval("x.response === null && x.responseText === ''"), "true");
    EXPECT_EQ(eval("x.status + ' ' + x.statusText + ' ' + x.timeout + ' [' + x.responseType + ']'"), "0 0 0 []");
    EXPECT_EQ(eval("typeof x.overrideMimeType('application/json')"), "undefined");
}

TEST_F(QZBindingHttpRequestTest, ConstantsAreReadOnlyOnEveryInstance)
{
    EXPECT_EQ(eval("var x = new Quazel.HttpRequest(); x.DONE = 9; [x.UNSENT, x.OPENED, x.HEADERS_RECEIVED, x.LOADING, x.DONE].join()"),
              "0,1,2,3,4");
}

TEST_F(QZBindingHttpRequestTest, OpenSetsOpenedAndFiresNothing)
{
    eval("var x = new Quazel.HttpRequest(); var log = []; record(x, log); x.open('GET', 'data/hello.txt');");
    EXPECT_EQ(evalNumber("x.readyState"), 1);
    EXPECT_EQ(eval("log.length"), "0");
}

TEST_F(QZBindingHttpRequestTest, OnCallbacksCoverEveryEvent)
{
    eval("var x = new Quazel.HttpRequest(); var seen = [];"
         "['readystatechange', 'loadend', 'load', 'error', 'abort', 'progress', 'loadstart', 'timeout'].forEach(function (t) {"
         "  x['on' + t] = function (e) { seen.push(e.type); };"
         "});"
         "x.open('GET', 'data/hello.txt'); x.send();");
    waitFor("seen.indexOf('loadend') >= 0");
    EXPECT_EQ(eval("seen.join()"), "loadstart,progress,readystatechange,progress,readystatechange,load,loadend,readystatechange");
    EXPECT_EQ(eval("typeof x.onload + typeof x.ontimeout"), "functionfunction");
    eval("x.onload = null;");
    EXPECT_EQ(eval("typeof x.onload"), "undefined");
}

TEST_F(QZBindingHttpRequestTest, LocalFilesComeFromTheApplicationFolderWithoutHeaders)
{
    struct Case {
        const char* url;
        const char* text;
    };
    const Case cases[] = {
        {"resources/gui/menu.json", "{\"menu\": true}"},
        {"data/hello.txt?version=2#top", "hello file"},
        {"data/my%20file.txt", "spaced"},
        {"data/my file.txt", "spaced"},
        {"file:///data/hello.txt", "hello file"},
        {"/data/hello.txt", "hello file"},
    };
    for (const Case& c : cases) {
        eval(std::string("var r = request(['GET', ") + quoted(c.url) + "]);");
        waitFor("r.done");
        EXPECT_EQ(eval("r.x.responseText"), c.text) << c.url;
        EXPECT_EQ(eval("r.x.status + '/' + r.x.statusText"), "200/200") << c.url;
        EXPECT_EQ(eval("typeof r.x.getAllResponseHeaders() + typeof r.x.getResponseHeader('Content-Type')"), "undefinedundefined");
    }
    EXPECT_TRUE(logged("XHR: GET resources/gui/menu.json")) << logText();
}

TEST_F(QZBindingHttpRequestTest, AnEmptyLocalFileHasAnEmptyResponseBothWays)
{
    eval("var r = request(['GET', 'data/empty.txt']);");
    waitFor("r.done");
    EXPECT_EQ(eval("r.x.response === '' && r.x.responseText === '' && r.x.status === 200"), "true");
    eval("var s = request(['GET', 'data/empty.txt', false]);");
    EXPECT_EQ(eval("s.x.responseText === '' && s.x.response === ''"), "true");
    eval("s.x.responseType = 'arraybuffer';");
    EXPECT_EQ(eval("s.x.response instanceof ArrayBuffer && s.x.response.byteLength === 0"), "true");
}

TEST_F(QZBindingHttpRequestTest, HttpHeadersAreReadable)
{
    eval("var r = request(['GET', " + quoted(url("/ok")) + "]);");
    waitFor("r.done");
    EXPECT_EQ(eval("r.x.getResponseHeader('X-Custom')"), "yes");
    EXPECT_EQ(eval("r.x.getResponseHeader('x-custom')"), "yes");
    EXPECT_EQ(eval("typeof r.x.getResponseHeader('X-Missing')"), "undefined");
    const std::string all = eval("r.x.getAllResponseHeaders()");
    EXPECT_NE(all.find("X-Custom: yes\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Content-Type: text/plain\n"), std::string::npos) << all;
    EXPECT_EQ(all.back(), '\n');
}

TEST_F(QZBindingHttpRequestTest, ResponseTypeComparesExactly)
{
    eval("var x = new Quazel.HttpRequest();");
    const char* steps[][2] = {
        {"json", "json"}, {"JSON", "json"}, {"arraybuffer", "arraybuffer"}, {"bogus", "arraybuffer"},
        {"blob", "blob"}, {"document", "document"}, {"text", "text"}, {"", ""},
    };
    for (const auto& step : steps) {
        eval(std::string("x.responseType = ") + quoted(step[0]) + ";");
        EXPECT_EQ(eval("x.responseType"), step[1]) << step[0];
    }
}

TEST_F(QZBindingHttpRequestTest, TimeoutUsesTheCheckedConversion)
{
    const char* cases[][2] = {
        {"250", "250"},           {"'250'", "250"},          {"1.9", "1"},
        {"-1.9", "-1"},           {"NaN", "0"},              {"undefined", "0"},
        {"true", "1"},            {"1e20", "2147483647"},    {"-1e20", "-2147483648"},
        {"Infinity", "2147483647"}, {"-Infinity", "-2147483648"}, {"4294967296", "2147483647"},
    };
    eval("var x = new Quazel.HttpRequest();");
    for (const auto& c : cases) {
        eval(std::string("x.timeout = ") + c[0] + ";");
        EXPECT_EQ(eval("String(x.timeout)"), c[1]) << c[0];
    }
}

TEST_F(QZBindingHttpRequestTest, ANegativeTimeoutIsIgnoredWithALogLine)
{
    eval("var r = request(['GET', " + quoted(url("/ok")) + "], function (x) { x.timeout = -5; });");
    waitFor("r.done");
    EXPECT_EQ(eval("r.x.responseText"), "hello");
    EXPECT_TRUE(logged("XHR: Ignoring the negative timeout -5")) << logText();
}

TEST_F(QZBindingHttpRequestTest, HeadEndsWithLoadAndTheHeaders)
{
    eval("var r = request(['HEAD', " + quoted(url("/ok")) + "], function (x) { x.timeout = 15000; });");
    waitFor("r.done");
    EXPECT_EQ(eval("r.log.join()"), "loadstart:1,sent:3,progress:2,readystatechange:2,load:4,loadend:4,readystatechange:4");
    EXPECT_EQ(eval("r.x.getResponseHeader('Content-Length')"), "5");
    EXPECT_EQ(eval("r.x.responseText === '' && r.x.response === ''"), "true");
}

// ---- What goes out ----------------------------------------------------------

TEST_F(QZBindingHttpRequestTest, BodiesAreTheUtf8OfTheArgumentsStringConversion)
{
    struct Case {
        const char* name;
        const char* sendArguments;
        const char* bodyHex;
        const char* length;
    };
    const Case cases[] = {
        {"no argument", "", "", "null"},
        {"null", "null", "6e756c6c", "4"},
        {"undefined", "undefined", "756e646566696e6564", "9"},
        {"accented letter", "'\\u00e9'", "c3a9", "2"},
        {"empty text", "''", "", "0"},
        {"number", "12.5", "31322e35", "4"},
    };
    for (const Case& c : cases) {
        eval("var x = new Quazel.HttpRequest(); var done = false; x.onloadend = function () { done = true; };"
             "x.open('POST', " + quoted(url("/echo")) + "); x.send(" + c.sendArguments + ");");
        waitFor("done");
        EXPECT_EQ(eval("var e = JSON.parse(x.responseText); e.method + ' ' + e.body + ' ' + e.length"),
                  std::string("POST ") + c.bodyHex + " " + c.length) << c.name;
    }
}

TEST_F(QZBindingHttpRequestTest, RequestHeadersOutliveOpenAndReplaceByExactName)
{
    eval("var x = new Quazel.HttpRequest(); var done = 0; x.onloadend = function () { done++; };"
         "x.setRequestHeader('X-Before-Open', 'early');"
         "x.open('get', " + quoted(url("/echo")) + ");"
         "x.setRequestHeader('X-Twice', 'first'); x.setRequestHeader('X-Twice', 'second');"
         "x.setRequestHeader('X-Number', 7);"
         "x.send();");
    waitFor("done === 1");
    EXPECT_EQ(eval("var e = JSON.parse(x.responseText); [e.method, e.headers['X-Before-Open'], e.headers['X-Twice'], e.headers['X-Number']].join()"),
              "get,early,second,7") << logText();
    eval("x.open('GET', " + quoted(url("/echo")) + "); x.send();");
    waitFor("done === 2");
    EXPECT_EQ(eval("JSON.parse(x.responseText).headers['X-Before-Open']"), "early");
}

TEST_F(QZBindingHttpRequestTest, LogLinesHideUserAndPassword)
{
    const std::string withSecret = "http://user:secret@127.0.0.1:" + std::to_string(server_->port()) + "/auth";
    eval("var r = request(['GET', " + quoted(withSecret) + "]);");
    waitFor("r.done");
    EXPECT_EQ(eval("r.x.responseText"), "welcome");
    eval("var w = request(['GET', " + quoted("http://user:bad@127.0.0.1:" + std::to_string(server_->port()) + "/auth") +
         ", true, 'user', 'wrong']);");
    waitFor("w.done");
    const std::string shown = "http://***@127.0.0.1:" + std::to_string(server_->port()) + "/auth";
    EXPECT_TRUE(logged("XHR: GET " + shown)) << logText();
    EXPECT_TRUE(logged("XHR: Aborting Request " + shown + " - wrong credentials")) << logText();
    EXPECT_EQ(logText().find("secret"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("bad@"), std::string::npos) << logText();
}

// A password with a space, a line break, an escape or a second "@" is
// hidden as whole as a plain one, in every line the request writes.
TEST_F(QZBindingHttpRequestTest, LogLinesHidePasswordsWhateverTheyHold)
{
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(server_->port()) + "/ok";
    const std::string userInfos[] = {"bob:top secret", "bob:top\nsecret", "bob:p%40ss%0Asecret", "bob:a@secret"};
    int count = 0;
    for (const std::string& userInfo : userInfos) {
        SCOPED_TRACE(userInfo);
        const std::string name = "r" + std::to_string(count++);
        eval("var " + name + " = request(['GET', " + scriptStringLiteral("http://" + userInfo + "@" + hostAndPath) + "]);");
        waitFor(name + ".done");
        EXPECT_TRUE(logged("XHR: GET http://***@" + hostAndPath)) << logText();
    }
    EXPECT_EQ(logText().find("secret"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("bob"), std::string::npos) << logText();
}

TEST_F(QZBindingHttpRequestTest, TlsToAServerThatSpeaksNoneFails)
{
    eval("var r = request(['GET', " + quoted("https://127.0.0.1:" + std::to_string(server_->port()) + "/ok") + "]);");
    waitFor("r.done");
    EXPECT_EQ(eval("r.log.join()"), "loadstart:1,sent:3,error:4,loadend:4,readystatechange:4");
}

// ---- What comes back --------------------------------------------------------

TEST_F(QZBindingHttpRequestTest, TextIsDecodedByTheDeclaredCharsetAndAsUtf8WithoutOne)
{
    struct Case {
        const char* path;
        const char* check;
    };
    const Case cases[] = {
        {"/utf8", "r.x.responseText === 'caf\\u00e9' && r.x.response === 'caf\\u00e9'"},
        {"/latin1", "r.x.responseText === 'caf\\u00e9'"},
        {"/nocharset", "r.x.responseText === 'caf\\ufffd' && r.x.response === 'caf\\ufffd'"},
        {"/utf8nocharset", "r.x.responseText === 'caf\\u00e9 \\u20ac'"},
        {"/unknowncharset", "r.x.responseText === 'plain \\u20ac'"},
        {"data/utf8.txt", "r.x.responseText === 'caf\\u00e9 \\u20ac \\ufffd.'"},
        {"/empty", "r.x.responseText === '' && r.x.response === ''"},
    };
    writeResource("App/data/utf8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC \xE2\x82.");
    for (const Case& c : cases) {
        const std::string target = c.path[0] == '/' ? url(c.path) : c.path;
        eval("var r = request(['GET', " + quoted(target) + "]);");
        waitFor("r.done");
        EXPECT_EQ(eval(c.check), "true") << c.path << ": " << eval("JSON.stringify(r.x.responseText)");
    }
}

TEST_F(QZBindingHttpRequestTest, JsonResponses)
{
    eval("var good = request(['GET', " + quoted(url("/json")) + "], function (x) { x.responseType = 'json'; });"
         "var bad = request(['GET', " + quoted(url("/badjson")) + "], function (x) { x.responseType = 'json'; });"
         "var local = request(['GET', 'data/a.json'], function (x) { x.overrideMimeType('application/json'); x.responseType = 'json'; });");
    waitFor("good.done && bad.done && local.done");
    EXPECT_EQ(eval("good.x.response.a[1]"), "2");
    EXPECT_EQ(eval("typeof bad.x.response"), "undefined");
    EXPECT_EQ(eval("bad.x.responseText"), "{bad json");
    EXPECT_EQ(eval("local.x.response.items.length + local.x.response.name"), "3menu");
}

TEST_F(QZBindingHttpRequestTest, OtherResponseTypesGiveText)
{
    for (const char* type : {"blob", "document", "text", ""}) {
        eval(std::string("var r = request(['GET', ") + quoted(url("/ok")) + "], function (x) { x.responseType = " + quoted(type) + "; });");
        waitFor("r.done");
        EXPECT_EQ(eval("typeof r.x.response + ':' + r.x.response"), "string:hello") << type;
    }
}

TEST_F(QZBindingHttpRequestTest, EachArrayBufferReadMakesANewCopy)
{
    eval("var r = request(['GET', " + quoted(url("/bytes")) + "], function (x) { x.responseType = 'arraybuffer'; });");
    waitFor("r.done");
    EXPECT_EQ(eval("var a = r.x.response, b = r.x.response; (a instanceof ArrayBuffer) + ',' + (a !== b)"), "true,true");
    EXPECT_EQ(eval("Array.prototype.join.call(new Uint8Array(a))"), "0,1,127,128,255");
    EXPECT_EQ(eval("new Uint8Array(a)[0] = 9; Array.prototype.join.call(new Uint8Array(b))"), "0,1,127,128,255");
    EXPECT_EQ(eval("Array.prototype.join.call(new Uint8Array(r.x.response))"), "0,1,127,128,255");
}

TEST_F(QZBindingHttpRequestTest, AnArrayBufferThatCannotBeMadeIsNeverWrittenThrough)
{
    eval("var r = request(['GET', " + quoted(url("/ok")) + "], function (x) { x.responseType = 'arraybuffer'; });");
    waitFor("r.done");
    QZBindingHttpRequest::maxArrayBufferBytes = 4;
    EXPECT_EQ(eval("typeof r.x.response"), "undefined");
    EXPECT_TRUE(logged("XHR: No ArrayBuffer of 5 bytes could be made for " + url("/ok"))) << logText();
    QZBindingHttpRequest::maxArrayBufferBytes = kQZMaxTypedArrayBytes;
    EXPECT_EQ(eval("r.x.response.byteLength"), "5");
    // An empty body gives an empty buffer (and copies nothing).
    eval("var s = request(['GET', " + quoted(url("/empty")) + ", false], function (x) { x.responseType = 'arraybuffer'; });");
    EXPECT_EQ(eval("s.x.response.byteLength"), "0");
}

TEST_F(QZBindingHttpRequestTest, AChunkedReplyOfUnknownLengthReportsProgressWithoutATotal)
{
    eval("var r = request(['GET', " + quoted(url("/chunked")) + "]); var progress = [];"
         "r.x.addEventListener('progress', function (e) { progress.push([e.lengthComputable, e.total, e.loaded].join('/')); });");
    waitFor("r.done");
    EXPECT_EQ(eval("r.x.responseText"), "alpha,beta,gamma");
    EXPECT_EQ(eval("progress[0]"), "false/-1/0");
    EXPECT_EQ(eval("progress[progress.length - 1]"), "false/-1/16");
    // Each piece adds to what was loaded.
    EXPECT_EQ(eval("progress.map(function (p) { return +p.split('/')[2]; })"
                   ".every(function (n, i, all) { return i === 0 || n > all[i - 1]; })"),
              "true");
}

TEST_F(QZBindingHttpRequestTest, StreamedDataReachesTheScriptAtMostOncePerRefresh)
{
    // `refresh` numbers the display refreshes; the test sets it before each.
    eval("var refresh = 0, seen = [];"
         "var r = request(['GET', " + quoted(url("/stream")) + "]);"
         "r.x.addEventListener('progress', function (e) { seen.push('p' + this.readyState + '@' + refresh + ':' + e.loaded); });"
         "r.x.addEventListener('readystatechange', function () { seen.push('r' + this.readyState + '@' + refresh); });"
         "r.x.addEventListener('load', function () { seen.push('load@' + refresh); });");
    // Without a refresh the pieces wait: only the response was reported.
    waitFor("(r.x.responseText || '').length >= 30");
    EXPECT_EQ(eval("seen.join()"), "p2@0:0,r2@0");
    // The next refresh reports everything that came so far, once.
    const std::string loadedBefore = eval("r.x.responseText.length");
    eval("refresh = 1;");
    tick(1);
    EXPECT_EQ(eval("seen.slice(2).join()"), "p3@1:" + loadedBefore + ",r3@1");

    // A refresh after each new piece, till the end.
    for (int refresh = 2; !evalBool("r.done"); ++refresh) {
        const std::string length = eval("r.x.responseText.length");
        RunLoop::main().runUntil([&] { return evalBool("r.done || r.x.responseText.length !== " + length); }, kGenerousSeconds);
        eval("refresh = " + std::to_string(refresh) + ";");
        tick(1);
    }
    fence();
    // Data progress fires at most once per refresh; only the one that
    // reports the whole body just before "load" may share its refresh.
    EXPECT_EQ(eval("var perRefresh = {};"
                   "seen.forEach(function (s, i) {"
                   "  if (s.indexOf('p3@') !== 0 || seen[i + 2].indexOf('load@') === 0) return;"
                   "  var k = s.split('@')[1].split(':')[0]; perRefresh[k] = (perRefresh[k] || 0) + 1;"
                   "});"
                   "Object.keys(perRefresh).filter(function (k) { return perRefresh[k] > 1; }).join()"),
              "") << eval("seen.join()");
    const std::string whole = std::to_string(10 * kStreamPieces);
    EXPECT_EQ(eval("var last = seen.filter(function (s) { return s.indexOf('p3@') === 0; }).pop(); last.split(':')[1]"), whole);
    EXPECT_EQ(eval("seen[seen.length - 2].split('@')[0] + ',' + seen[seen.length - 1].split('@')[0]"), "load,r4");
    EXPECT_EQ(eval("r.x.responseText.length"), whole);
}

// A gzip stream of zeros about a thousand times smaller than what it
// decodes to, and endless: each piece stands for a mebibyte or more.
TEST_F(QZBindingHttpRequestTest, AnEndlessCompressedStreamComesInBoundedSlicesPerRefresh)
{
    server_->handle("/endless-gzip", [](const auto&, auto& response) {
        response.headers.emplace_back("Content-Encoding", "gzip");
        response.nextChunk = TestCompression::endlessZerosChunks(16);
    });
    eval("var loaded = [0]; var r = request(['GET', " + quoted(url("/endless-gzip")) + "], function (x) {"
         "  x.addEventListener('progress', function (e) { loaded.push(e.loaded); });"
         "});");
    // A refresh after every iteration of the loop, as the frame loop makes
    // them when the work between frames is short.
    const double wanted = 48.0 * TestCompression::kDecodedBytesPerBlock;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { tick(1); return evalNumber("loaded[loaded.length - 1]") >= wanted; },
                                         kGenerousSeconds))
        << eval("loaded.length + ' refreshes, ' + loaded[loaded.length - 1] + ' bytes'");
    // An iteration hands on two turns' worth at most (see the URL session's
    // tests), so no refresh reports more.
    const double most = 2.0 * platform::UrlSession::kBodyBytesPerTurn;
    EXPECT_EQ(eval("loaded.filter(function (n, i) { return i > 0 && n - loaded[i - 1] > " + std::to_string(most) + "; }).join()"), "");
    EXPECT_EQ(eval("r.x.readyState + ' ' + r.done"), "3 false");
    eval("r.x.abort();");
    EXPECT_EQ(platform::UrlSession::shared().activeTransferCount(), 0u);
    EXPECT_EQ(eval("r.log[r.log.length - 1]"), "abort:3");
}

// ---- Many requests at once -------------------------------------------------

// Bodies handed over to their requests cost the script as much as they hold
// (the text made for it, its "load" handlers): however many end together,
// the bodies handed over in one iteration of the loop stay within a turn's
// allowance, one body at least, and every request still ends in order.
enum class ManyRoad { Server, LocalFile };

void PrintTo(ManyRoad road, std::ostream* os)
{
    *os << (road == ManyRoad::Server ? "Server" : "LocalFile");
}

class QZBindingHttpRequestManyTest : public QZBindingHttpRequestTest, public ::testing::WithParamInterface<ManyRoad> {
protected:
    static constexpr int kRequests = 256;
    static constexpr size_t kBodyBytes = 96 * 1024;
};

TEST_P(QZBindingHttpRequestManyTest, BodiesHandedOverPerIterationStayBoundedAndEveryRequestLoads)
{
    const std::string body(kBodyBytes, 'm');
    server_->handle("/many", [body](const auto&, auto& response) { textReply(response, "text/plain", body); });
    writeResource("App/data/many.txt", body);
    const std::string target = GetParam() == ManyRoad::Server ? url("/many") : "data/many.txt";
    eval("var handed = 0, all = [];"
         "function countLoad() { handed += this.responseText.length; }"
         "for (var i = 0; i < " + std::to_string(kRequests) + "; ++i) {"
         "  all.push(request(['GET', " + quoted(target) + "], function (x) { x.addEventListener('load', countLoad); }));"
         "}");
    // A refresh after every iteration, as the frame loop makes them when
    // the work between frames is short.
    double before = 0;
    double most = 0;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            tick(1);
            const double now = evalNumber("handed");
            most = std::max(most, now - before);
            before = now;
            return evalBool("all.every(function (r) { return r.done; })");
        },
        kGenerousSeconds))
        << eval("all.filter(function (r) { return r.done; }).length") << " requests ended";
    EXPECT_LE(most, static_cast<double>(std::max(platform::UrlSession::kBodyBytesPerTurn, kBodyBytes)));
    EXPECT_EQ(evalNumber("handed"), static_cast<double>(kRequests * kBodyBytes));
    // Data progress may fire at several refreshes; everything else comes
    // once, in order.
    EXPECT_EQ(eval("all.map(function (r) {"
                   "  return r.log.join().replace(/(,progress:3,readystatechange:3)+/, ',progress:3,readystatechange:3');"
                   "}).filter(function (log) { return log !== " + quoted(kAsyncLoad) + "; }).join(' | ')"),
              "");
    EXPECT_EQ(eval("all.filter(function (r) { return r.x.status !== 200 || r.x.responseText.length !== " +
                   std::to_string(kBodyBytes) + "; }).length"),
              "0");
}

INSTANTIATE_TEST_SUITE_P(Roads, QZBindingHttpRequestManyTest, ::testing::Values(ManyRoad::Server, ManyRoad::LocalFile),
                         [](const auto& info) { return info.param == ManyRoad::Server ? "Server" : "LocalFile"; });

TEST_F(QZBindingHttpRequestTest, ACompressedResponseReadsDecoded)
{
    const std::string text = "{\"packed\": \"" + std::string(5000, 'z') + "\"}";
    server_->handle("/packed", [text](const auto&, auto& response) {
        response.headers.emplace_back("Content-Type", "application/json");
        response.headers.emplace_back("Content-Encoding", "gzip");
        response.body = TestCompression::compress(text, TestCompression::Wrapper::Gzip);
    });
    for (const char* async : {"true", "false"}) {
        eval("var r = request(['GET', " + quoted(url("/packed")) + ", " + async + "], function (x) { x.responseType = 'json'; });");
        waitWithRefreshes("r.done");
        EXPECT_EQ(eval("r.x.status + ' ' + r.x.response.packed.length"), "200 5000") << async;
    }
}

// Coded bodies that do not end where their streams do: each one ends, and
// in the same way whether the request is synchronous or not. A body cut
// short, or with bytes after its coded data that are not another gzip
// member, fails as an undecodable one does (status 0, empty text).
struct CodedBodyCase {
    const char* name;
    const char* contentEncoding;
    std::function<void(TestHttpServer::Response&)> fill;
    // "status text" after the request ended, and its last two events.
    const char* outcome;
    const char* lastEvents;
};

void PrintTo(const CodedBodyCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string gzipped(const std::string& text)
{
    return TestCompression::compress(text, TestCompression::Wrapper::Gzip);
}

std::string longText()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "entry " + std::to_string(i) + ";";
    return text;
}

const CodedBodyCase kCodedBodyCases[] = {
    {"TwoGzipMembers", "gzip",
     [](auto& response) { response.body = gzipped("first member;") + gzipped("second member"); },
     "200 first member;second member", "load:4,loadend:4"},
    {"ZerosWithoutEndAfterTheMember", "gzip",
     [](auto& response) {
         response.nextChunk = [first = true]() mutable {
             std::string chunk = first ? gzipped("first member;") : std::string();
             first = false;
             return chunk + std::string(64 * 1024, '\0');
         };
     },
     "0 ", "error:4,loadend:4"},
    {"TextAfterTheMember", "gzip", [](auto& response) { response.body = gzipped("first member;") + "trailing bytes"; },
     "0 ", "error:4,loadend:4"},
    {"BytesAfterAZlibStream", "deflate",
     [](auto& response) {
         response.body = TestCompression::compress("zlib stream", TestCompression::Wrapper::Zlib) + gzipped("more");
     },
     "0 ", "error:4,loadend:4"},
    {"InnerMemberEndsBeforeTheOuterStream", "gzip, gzip",
     [](auto& response) { response.nextChunk = TestCompression::endlessZerosChunksAfter(gzipped("inner member;"), 4); },
     "0 ", "error:4,loadend:4"},
    {"CutInsideItsDeflateData", "gzip",
     [](auto& response) {
         const std::string whole = gzipped(longText());
         response.body = whole.substr(0, whole.size() / 2);
     },
     "0 ", "error:4,loadend:4"},
    {"CutInsideItsTrailer", "gzip",
     [](auto& response) {
         const std::string whole = gzipped("all but the length");
         response.body = whole.substr(0, whole.size() - 2);
     },
     "0 ", "error:4,loadend:4"},
};

class QZBindingHttpRequestCodedBodyTest : public QZBindingHttpRequestTest,
                                          public ::testing::WithParamInterface<CodedBodyCase> {};

TEST_P(QZBindingHttpRequestCodedBodyTest, EndsTheSameWayBothWays)
{
    const CodedBodyCase& c = GetParam();
    server_->handle("/coded", [&c](const auto&, auto& response) {
        response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        response.headers.emplace_back("Content-Encoding", c.contentEncoding);
        c.fill(response);
    });
    for (const char* async : {"true", "false"}) {
        SCOPED_TRACE(std::string("async ") + async);
        eval("var r = request(['GET', " + quoted(url("/coded")) + ", " + async + "]);");
        waitWithRefreshes("r.done");
        // A cut text would be long: its start tells enough.
        EXPECT_EQ(eval("r.x.status + ' ' + r.x.responseText.slice(0, 60)"), c.outcome);
        EXPECT_EQ(eval("r.log.filter(function (e) { return /^(load|error|loadend):/.test(e); }).join()"), c.lastEvents);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QZBindingHttpRequestCodedBodyTest, ::testing::ValuesIn(kCodedBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingHttpRequestTest, AFailedRequestHasAnEmptyResponse)
{
    struct Case {
        bool async;
        const char* events;
    };
    const Case cases[] = {
        {true, "loadstart:1,sent:3,progress:2,readystatechange:2,progress:3,readystatechange:3,error:4,loadend:4,readystatechange:4"},
        {false, "loadstart:1,error:4,loadend:4,readystatechange:4,sent:4"},
    };
    for (const Case& c : cases) {
        eval("var atError = null; var r = request(['GET', " + quoted(url("/cut")) + ", " + (c.async ? "true" : "false") +
             "], function (x) { x.addEventListener('error', function () { atError = JSON.stringify(this.responseText); }); });");
        waitFor("r.done");
        EXPECT_EQ(eval("r.log.join()"), c.events) << c.async;
        EXPECT_EQ(eval("atError"), "\"\"") << c.async;
        EXPECT_EQ(eval("JSON.stringify([r.x.responseText, r.x.response])"), "[\"\",\"\"]") << c.async;
        EXPECT_EQ(eval("r.x.responseType = 'arraybuffer'; r.x.response.byteLength"), "0") << c.async;
    }
}

// A response cut short or timed out after its head came reads, from the
// failure on, as no response at all: the usual `status == 200` test must
// not take a broken download for an empty success.
TEST_F(QZBindingHttpRequestTest, AFailedOrTimedOutRequestHasNoStatusAndNoHeaders)
{
    struct Case {
        const char* name;
        const char* path;
        bool async;
        int timeoutMs;
        const char* failure;
    };
    const Case cases[] = {
        {"async cut short", "/cut", true, 0, "error"},
        {"sync cut short", "/cut", false, 0, "error"},
        {"async timed out", "/stall", true, 300, "timeout"},
        {"sync timed out", "/stall", false, 300, "timeout"},
    };
    // What a listener sees: status, status text, all headers, one header.
    eval("function snapshot(x) {"
         "  return JSON.stringify([x.readyState, x.status, x.statusText, x.getAllResponseHeaders(), x.getResponseHeader('X-Custom')]);"
         "}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eval("var seen = {}; var sawHead = false; var r = request(['GET', " + quoted(url(c.path)) + ", " +
             (c.async ? "true" : "false") + "], function (x) {"
             "  x.timeout = " + std::to_string(c.timeoutMs) + ";"
             "  x.addEventListener('readystatechange', function () {"
             "    if (this.readyState === 2) sawHead = this.status === 200 && this.getResponseHeader('X-Custom') === 'yes';"
             "    if (this.readyState === 4) seen.done = snapshot(this);"
             "  });"
             "  ['error', 'timeout', 'loadend'].forEach(function (t) { x.addEventListener(t, function () { seen[t] = snapshot(this); }); });"
             "});");
        waitFor("r.done && seen.done !== undefined");
        if (c.async) {
            EXPECT_EQ(eval("sawHead"), "true");
        }
        const std::string none = "[4,0,\"\",\"\",null]";
        EXPECT_EQ(eval("seen['" + std::string(c.failure) + "']"), none);
        EXPECT_EQ(eval("seen.loadend"), none);
        EXPECT_EQ(eval("seen.done"), none);
        EXPECT_EQ(eval("snapshot(r.x)"), none);
        EXPECT_EQ(eval("r.x.responseText"), "");
    }
    // A new request on the same object starts over.
    eval("r.x.open('GET', " + quoted(url("/ok")) + "); r.x.send(); var again = false; r.x.onload = function () { again = true; };");
    waitFor("again");
    EXPECT_EQ(eval("r.x.status + ' ' + r.x.statusText + ' ' + r.x.getResponseHeader('X-Custom')"), "200 200 yes");
}

// ---- One text for both modes ------------------------------------------------

// Where a request ends, and what it reads as then. The same case run
// synchronously and asynchronously reads the same under every response
// type, and `responseText` is always a string.
struct EndingCase {
    const char* name;
    // "/path" on the test server; "closed" a port nothing listens on; else
    // the URL as a script gives it.
    const char* target;
    const char* extraOpenArguments; // after method, URL and async
    const char* method;
    int timeoutMs;
    // "status responseText" with the text as JSON.
    const char* outcome;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

const EndingCase kEndingCases[] = {
    {"Success", "/ok", "", "GET", 0, "200 \"hello\""},
    {"EmptyBody", "/empty", "", "GET", 0, "200 \"\""},
    {"Head", "/ok", "", "HEAD", 0, "200 \"\""},
    {"CodedBody", "/gzip-text", "", "GET", 0, "200 \"packed text\""},
    {"CodedEmptyBody", "/gzip-empty", "", "GET", 0, "200 \"\""},
    {"CodedBodyCutShort", "/gzip-cut", "", "GET", 0, "0 \"\""},
    {"CodedBodyWithTrailingBytes", "/gzip-trailing", "", "GET", 0, "0 \"\""},
    {"UnknownCoding", "/brotli", "", "GET", 0, "0 \"\""},
    {"TextThatDoesNotDecodeInItsCharset", "/bad-utf8", "", "GET", 0, "200 \"\""},
    {"ChallengeWithoutCredential", "/auth", "", "GET", 0, "401 \"denied\""},
    {"ChallengeWithTheRightCredential", "/auth", ", 'user', 'secret'", "GET", 0, "200 \"welcome\""},
    {"ChallengeWithAWrongCredential", "/auth", ", 'user', 'wrong'", "GET", 0, "0 \"\""},
    {"ChallengeWithACodedBodyAndTrailingBytes", "/auth-gzip-trailing", "", "GET", 0, "0 \"\""},
    {"ProxyChallenge", "/proxy-auth", "", "GET", 0, "407 \"proxy\""},
    {"Redirect", "/redirect", "", "GET", 0, "200 \"hello\""},
    {"TimedOut", "/never", "", "GET", 200, "0 \"\""},
    {"RefusedConnection", "closed", "", "GET", 0, "0 \"\""},
    {"LocalFile", "data/hello.txt", "", "GET", 0, "200 \"hello file\""},
    {"EmptyLocalFile", "data/empty.txt", "", "GET", 0, "200 \"\""},
    {"MissingLocalFile", "data/none.txt", "", "GET", 0, "0 \"\""},
    // Without a host it names a file of the application folder.
    {"DataUri", "data:text/plain,hello", "", "GET", 0, "0 \"\""},
};

class QZBindingHttpRequestEndingTest : public QZBindingHttpRequestTest,
                                       public ::testing::WithParamInterface<EndingCase> {
protected:
    void SetUp() override
    {
        QZBindingHttpRequestTest::SetUp();
        auto gzipReply = [](const std::string& body) {
            return [body](const auto&, auto& response) {
                textReply(response, "text/plain", body);
                response.headers.emplace_back("Content-Encoding", "gzip");
            };
        };
        const std::string packed = TestCompression::compress("packed text", TestCompression::Wrapper::Gzip);
        server_->handle("/gzip-text", gzipReply(packed));
        server_->handle("/gzip-empty", gzipReply(""));
        server_->handle("/gzip-cut", gzipReply(packed.substr(0, packed.size() - 3)));
        server_->handle("/gzip-trailing", gzipReply(packed + "trailing bytes"));
        server_->handle("/brotli", [](const auto&, auto& response) {
            textReply(response, "text/plain", "not really brotli");
            response.headers.emplace_back("Content-Encoding", "br");
        });
        server_->handle("/bad-utf8", [](const auto&, auto& response) { textReply(response, "text/plain; charset=utf-8", "ok \xFF"); });
        server_->handle("/auth-gzip-trailing", [packed](const auto&, auto& response) {
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            textReply(response, "text/plain", packed + "trailing bytes");
            response.headers.emplace_back("Content-Encoding", "gzip");
        });
        server_->handle("/proxy-auth", [](const auto&, auto& response) {
            response.status = 407;
            response.reason = "Proxy Authentication Required";
            response.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"test\"");
            textReply(response, "text/plain", "proxy");
        });
        server_->handle("/redirect", [](const auto&, auto& response) {
            response.status = 302;
            response.reason = "Found";
            response.headers.emplace_back("Location", "/ok");
        });
        // What the request reads as, under each response type; the type is
        // put back after.
        eval("function readings(x) {"
             "  var kept = x.responseType;"
             "  var shown = ['', 'text', 'blob', 'document', 'json', 'arraybuffer'].map(function (t) {"
             "    x.responseType = t;"
             "    var r = x.response;"
             "    return t + ': ' + typeof x.responseText + ' ' + JSON.stringify(x.responseText) + ' / ' +"
             "      (r instanceof ArrayBuffer ? 'buffer of ' + r.byteLength : r === undefined ? 'undefined' : JSON.stringify(r));"
             "  });"
             "  x.responseType = kept;"
             "  return x.status + ' ' + shown.join(' | ');"
             "}");
    }

    std::string targetUrl(const char* target) const
    {
        if (target[0] == '/')
            return url(target);
        if (std::string_view(target) == "closed")
            return "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
        return target;
    }
};

TEST_P(QZBindingHttpRequestEndingTest, ReadsTheSameBothWays)
{
    const EndingCase& c = GetParam();
    std::string readings[2];
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        eval("var atEnd = null; var r = request([" + quoted(c.method) + ", " + quoted(targetUrl(c.target)) + ", " +
             (async ? "true" : "false") + c.extraOpenArguments + "], function (x) {"
             "  x.timeout = " + std::to_string(c.timeoutMs) + ";"
             "  x.addEventListener('loadend', function () { atEnd = readings(this); });"
             "});");
        waitWithRefreshes("r.done");
        EXPECT_EQ(eval("r.x.status + ' ' + JSON.stringify(r.x.responseText)"), c.outcome);
        // Nothing changes once the request ended.
        readings[async] = eval("atEnd");
        EXPECT_EQ(eval("readings(r.x)"), readings[async]);
        EXPECT_EQ(readings[async].find(": object"), std::string::npos) << readings[async];
    }
    EXPECT_EQ(readings[true], readings[false]);
}

INSTANTIATE_TEST_SUITE_P(Table, QZBindingHttpRequestEndingTest, ::testing::ValuesIn(kEndingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first byte, and once the request is gone, there is no text:
// it reads as empty, never as null, as in a browser.
TEST_F(QZBindingHttpRequestTest, TheTextIsAStringInEveryState)
{
    eval("function shown(x) { return x.readyState + ' ' + typeof x.responseText + ' ' + JSON.stringify(x.responseText); }"
         "var x = new Quazel.HttpRequest(); var seen = [shown(x)];"
         "x.open('GET', " + quoted(url("/chunked")) + "); seen.push(shown(x));"
         "x.onreadystatechange = function () { seen.push(shown(this)); };"
         "x.send(); seen.push(shown(x));");
    waitWithRefreshes("x.readyState === 4");
    EXPECT_EQ(eval("seen.slice(0, 4).join()"), "0 string \"\",1 string \"\",3 string \"\",2 string \"\"");
    EXPECT_EQ(eval("seen[seen.length - 1]"), "4 string \"alpha,beta,gamma\"");
    // The texts while loading are the body so far.
    EXPECT_EQ(eval("seen.slice(4, -1).filter(function (s) { return !/^3 string \"(alpha,(beta,(gamma)?)?)?\"$/.test(s); }).join()"), "");
    // Opened again, and aborted while loading.
    eval("x.onreadystatechange = null; x.open('GET', " + quoted(url("/slow")) + "); seen = [shown(x)];"
         "x.send(); x.abort(); seen.push(shown(x));");
    EXPECT_EQ(eval("seen.join()"), "1 string \"\",3 string \"\"");
}

// ---- Text read while it streams ----------------------------------------------

struct StreamedTextCase {
    const char* name;
    const char* charset; // none: the response declares none
    std::vector<std::string> chunks;
};

void PrintTo(const StreamedTextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Pieces that end inside characters, with invalid bytes among them.
const StreamedTextCase kStreamedTextCases[] = {
    {"TwoByteCharacterSplit", nullptr, {"caf\xC3", "\xA9 ok"}},
    {"ThreeByteCharacterInThreePieces", nullptr, {"\xE2", "\x82", "\xAC!"}},
    {"FourByteCharacterSplitTwice", nullptr, {"a\xF0\x9F", "\x98", "\x80z"}},
    {"InvalidBytesAcrossPieces", nullptr, {"\xFF\xC3", "(\xED\xA0", "\x80 \xF4\x90", "\x80\x80\xE2\x82"}},
    {"CutOffAtTheEnd", nullptr, {"end \xF0\x9F\x98"}},
    {"ByteOrderMarkSplit", nullptr, {"\xEF", "\xBB", "\xBF" "mark \xC3", "\xA9"}},
    {"NotAByteOrderMark", nullptr, {"\xEF\xBB", "A"}},
    {"UnknownCharsetReadsAsUtf8", "x-nope", {"\xE2\x82", "\xAC"}},
    {"DeclaredUtf8Split", "utf-8", {"caf\xC3", "\xA9 \xE2\x82", "\xAC"}},
    {"DeclaredUtf8Invalid", "utf-8", {"ok ", "\xFF", " more"}},
    {"ShiftJisSplit", "Shift_JIS", {"a\x82", "\xA0\x82", "\xA2"}},
    {"Gb18030FourByteSplit", "GB18030", {"a\x94\x39", "\xFC", "\x36\xA4\xA2"}},
    {"Utf16MarkAndSurrogatesSplit", "UTF-16", {"\xFF", "\xFE" "a", std::string("\x00\x3D", 2), std::string("\xD8\x00", 2), "\xDE"}},
    {"Latin1", "ISO-8859-1", {"caf", "\xE9"}},
};

// The text of a body decoded whole, by the rules the request follows.
std::optional<std::u16string> decodedAtOnce(std::string_view bytes, const char* charset)
{
    if (charset && platform::TextDecoder::isKnownEncoding(charset))
        return platform::TextDecoder::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), charset);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return QZUTF8ToUTF16(bytes);
}

class QZBindingHttpRequestStreamedTextTest : public QZBindingHttpRequestTest,
                                             public ::testing::WithParamInterface<StreamedTextCase> {};

TEST_P(QZBindingHttpRequestStreamedTextTest, EachReadIsTheBodySoFarDecodedAtOnce)
{
    const StreamedTextCase& c = GetParam();
    server_->handle("/streamed", [c](const auto&, auto& response) {
        response.headers.emplace_back("Content-Type", c.charset ? std::string("text/plain; charset=") + c.charset : "text/plain");
        response.chunks = c.chunks;
        response.chunkPauseSeconds = 0.03;
    });
    eval("var reads = []; var r = request(['GET', " + quoted(url("/streamed")) + "], function (x) {"
         "  x.addEventListener('progress', function (e) { reads.push({loaded: e.loaded, text: this.responseText, response: this.response}); });"
         "});");
    waitWithRefreshes("r.done");
    std::string body;
    for (const std::string& chunk : c.chunks)
        body += chunk;
    const int count = static_cast<int>(evalNumber("reads.length"));
    ASSERT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
        const std::string read = "reads[" + std::to_string(i) + "]";
        const auto loaded = static_cast<size_t>(evalNumber(read + ".loaded"));
        // Before the first byte there is no body, not an empty one: no
        // response, and an empty text, as where the bytes do not decode.
        const std::optional<std::u16string> expected =
            loaded == 0 ? std::nullopt : decodedAtOnce(std::string_view(body).substr(0, loaded), c.charset);
        EXPECT_EQ(scriptUnits(read + ".text"), expected.value_or(u"")) << "after " << loaded << " bytes";
        EXPECT_EQ(scriptUnits(read + ".response"), expected) << "after " << loaded << " bytes";
    }
    EXPECT_EQ(eval("reads[reads.length - 1].loaded"), std::to_string(body.size()));
    EXPECT_EQ(scriptUnits("r.x.responseText"), decodedAtOnce(body, c.charset).value_or(u""));
}

INSTANTIATE_TEST_SUITE_P(Table, QZBindingHttpRequestStreamedTextTest, ::testing::ValuesIn(kStreamedTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZBindingHttpRequestTest, ReadingAgainWithNothingNewGivesTheSameString)
{
    eval("var seen = []; var r = request(['GET', " + quoted(url("/chunked")) + "], function (x) {"
         "  x.addEventListener('progress', function () { seen.push(this.responseText); });"
         "});");
    waitWithRefreshes("seen.length >= 2 && seen[seen.length - 1] !== null");
    JSValueRef during = view_->evaluateScript(std::string("r.x.responseText"), std::string("test.js"));
    EXPECT_EQ(view_->evaluateScript(std::string("r.x.responseText"), std::string("test.js")), during);
    waitWithRefreshes("r.done");
    JSValueRef first = view_->evaluateScript(std::string("r.x.responseText"), std::string("test.js"));
    ASSERT_TRUE(first && JSValueIsString(context(), first));
    // Kept while cached, also when the script holds it nowhere.
    eval("seen = null;");
    collectGarbage();
    EXPECT_EQ(view_->evaluateScript(std::string("r.x.responseText"), std::string("test.js")), first);
    // The response as text is that string too.
    EXPECT_EQ(view_->evaluateScript(std::string("r.x.response"), std::string("test.js")), first);
    EXPECT_EQ(eval("r.x.responseText"), "alpha,beta,gamma");
}

TEST_F(QZBindingHttpRequestTest, AStreamThatFailsLeavesNoTextOfWhatWasRead)
{
    server_->handle("/broken", [](const auto&, auto& response) {
        response.headers.emplace_back("Content-Type", "text/plain");
        response.chunks = {"caf\xC3", "never sent"};
        response.chunkPauseSeconds = 60;
    });
    eval("var atError = null; var reads = []; var r = request(['GET', " + quoted(url("/broken")) + "], function (x) {"
         "  x.addEventListener('progress', function () { reads.push(this.responseText); });"
         "  x.addEventListener('error', function () { atError = JSON.stringify([this.responseText, this.response]); });"
         "});");
    waitWithRefreshes("reads.indexOf('caf\\ufffd') >= 0");
    // Stopping the server ends the connection inside the chunked body.
    server_.reset();
    waitWithRefreshes("r.done");
    EXPECT_EQ(eval("r.log[r.log.length - 3]"), "error:4");
    EXPECT_EQ(eval("atError"), "[\"\",\"\"]");
    EXPECT_EQ(eval("JSON.stringify([r.x.responseText, r.x.response])"), "[\"\",\"\"]");
}

TEST_F(QZBindingHttpRequestTest, ACharsetThatHoldsItsLastLetterBackGivesItAtTheEnd)
{
    struct Case {
        const char* charset;
        std::vector<std::string> chunks;
        const char* text; // a script string literal
    };
    const Case cases[] = {
        {"windows-1255", {"abc\xE0"}, "'abc\\u05d0'"},
        {"windows-1255", {"ab", "c\xE0", "\xC8"}, "'abc\\ufb2f'"},
        {"windows-1258", {"Viet ", "A"}, "'Viet A'"},
    };
    for (const Case& c : cases) {
        for (const bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.charset) + (async ? " async" : " sync"));
            server_->handle("/held", [c](const auto&, auto& response) {
                response.headers.emplace_back("Content-Type", std::string("text/plain; charset=") + c.charset);
                response.chunks = c.chunks;
                response.chunkPauseSeconds = 0.02;
            });
            eval("var atLoad = null; var r = request(['GET', " + quoted(url("/held")) + ", " + (async ? "true" : "false") +
                 "], function (x) {"
                 "  x.addEventListener('progress', function () { this.responseText; });"
                 "  x.addEventListener('load', function () { atLoad = this.responseText; });"
                 "});");
            waitWithRefreshes("r.done");
            EXPECT_EQ(eval("atLoad === " + std::string(c.text)), "true") << eval("JSON.stringify(atLoad)");
            EXPECT_EQ(eval("r.x.responseText === " + std::string(c.text) + " && r.x.response === r.x.responseText"), "true")
                << eval("JSON.stringify(r.x.responseText)");
        }
    }
}

TEST_F(QZBindingHttpRequestTest, KnownLengthsAreComputable)
{
    eval("var r = request(['GET', 'data/hello.txt']); var progress = [];"
         "r.x.addEventListener('progress', function (e) { progress.push([e.lengthComputable, e.total, e.loaded].join('/')); });");
    waitFor("r.done");
    EXPECT_EQ(eval("progress.join()"), "true/10/0,true/10/10");
}

// ---- Lifecycle --------------------------------------------------------------

TEST_F(QZBindingHttpRequestTest, AbortFiresOnlyDuringARequest)
{
    eval("var x = new Quazel.HttpRequest(); var log = []; record(x, log); x.open('GET', 'data/hello.txt'); x.abort();");
    EXPECT_EQ(eval("log.length"), "0");
    eval("var r = request(['GET', 'data/hello.txt']);");
    waitFor("r.done");
    eval("r.x.abort();");
    EXPECT_EQ(eval("r.log[r.log.length - 1]"), "readystatechange:4");
    EXPECT_EQ(eval("r.x.responseText"), "hello file");
}

TEST_F(QZBindingHttpRequestTest, AbortInsideProgressFiresOnlyAbortAndLeavesTheBindingCollectable)
{
    eval("var log = []; var held = new Quazel.HttpRequest(); record(held, log);"
         "held.onprogress = function () { this.abort(); };"
         "held.open('GET', " + quoted(url("/slow")) + "); held.send();");
    waitFor("log.length >= 3");
    fence();
    EXPECT_EQ(eval("log.join()"), "loadstart:1,progress:2,abort:2");
    EXPECT_EQ(eval("held.response === null && held.status === 0"), "true");
    auto watch = watchBinding("held");
    ASSERT_FALSE(watch.expired());
    eval("held = null;");
    EXPECT_TRUE(collectedAfterGarbageCollection(watch));
}

TEST_F(QZBindingHttpRequestTest, AnAsynchronousRequestKeepsItsBindingUntilItEnds)
{
    eval("var loaded = false; var held = new Quazel.HttpRequest();"
         "held.onload = function () { loaded = this.responseText; };"
         "held.open('GET', " + quoted(url("/slow")) + "); held.send();");
    auto watch = watchBinding("held");
    eval("held = null;");
    EXPECT_FALSE(collectedAfterGarbageCollection(watch));
    waitFor("loaded === 'slow'");
    fence();
    EXPECT_TRUE(collectedAfterGarbageCollection(watch));
}

TEST_F(QZBindingHttpRequestTest, RestartedAndCancelledRequestsLetGoOfTheirProtection)
{
    struct Case {
        const char* name;
        std::string script; // works on `held`
        bool waitForEnd;
    };
    const std::string slow = quoted(url("/slow"));
    const std::string ok = quoted(url("/ok"));
    const Case cases[] = {
        {"send then abort", "held.open('GET', " + slow + "); held.send(); held.abort();", false},
        {"send then open", "held.open('GET', " + slow + "); held.send(); held.open('GET', " + ok + ");", false},
        {"three sends", "held.open('GET', " + slow + "); held.send(); held.send(); held.send();", true},
        {"send, abort, send", "held.open('GET', " + ok + "); held.send(); held.abort(); held.send();", true},
        {"open and send from onload", "held.onload = function () { if (!this.again) { this.again = true; this.open('GET', " + ok +
                                          "); this.send(); } }; held.open('GET', " + ok + "); held.send();", true},
    };
    for (const Case& c : cases) {
        eval("var ended = 0; var held = new Quazel.HttpRequest(); held.onloadend = function () { ended++; };");
        eval(c.script);
        if (c.waitForEnd)
            waitFor("ended > 0 && held.readyState === 4");
        fence();
        auto watch = watchBinding("held");
        eval("held = null;");
        EXPECT_TRUE(collectedAfterGarbageCollection(watch)) << c.name;
    }
}

TEST_F(QZBindingHttpRequestTest, ALoadstartListenerThatSendsAgainLeavesOneConnection)
{
    eval("var starts = 0, loads = 0, ended = false; var x = new Quazel.HttpRequest();"
         "x.addEventListener('loadstart', function () {"
         "  if (++starts === 1) { this.open('GET', " + quoted(url("/echo")) + "); this.send(); }"
         "});"
         "x.addEventListener('load', function () { loads++; });"
         "x.addEventListener('loadend', function () { ended = true; });"
         "x.open('GET', " + quoted(url("/slow")) + "); x.send();");
    waitFor("ended");
    fence();
    EXPECT_EQ(eval("starts + ',' + loads + ',' + JSON.parse(x.responseText).method"), "2,1,GET");
    EXPECT_EQ(server_->requestCount("/slow"), 0u);
    EXPECT_EQ(server_->requestCount("/echo"), 1u);
    EXPECT_EQ(platform::UrlSession::shared().activeTransferCount(), 0u);
}

TEST_F(QZBindingHttpRequestTest, AListenerThatStartsOverEndsTheOldRequestsEvents)
{
    eval("var log = []; var x = new Quazel.HttpRequest(); record(x, log);"
         "x.addEventListener('load', function () { if (!this.again) { this.again = true; this.open('GET', 'data/hello.txt'); this.send(); } });"
         "x.open('GET', " + quoted(url("/ok")) + "); x.send();");
    waitFor("log.filter(function (e) { return e === 'loadend:4'; }).length === 1");
    fence();
    // The first request's "loadend" and last "readystatechange" would have
    // shown the second request's state.
    EXPECT_EQ(eval("log.join()"),
              "loadstart:1,progress:2,readystatechange:2,progress:3,readystatechange:3,load:4,"
              "loadstart:1,progress:2,readystatechange:2,progress:3,readystatechange:3,load:4,loadend:4,readystatechange:4");
    EXPECT_EQ(eval("x.responseText"), "hello file");
}

TEST_F(QZBindingHttpRequestTest, ReadyStateIsThreeRightAfterAnAsynchronousSend)
{
    eval("var r = request(['GET', " + quoted(url("/slow")) + "]);");
    EXPECT_EQ(evalNumber("r.x.readyState"), 3);
    waitFor("r.done");
    EXPECT_EQ(eval("r.log[3]"), "readystatechange:2");
}

TEST_F(QZBindingHttpRequestTest, TheViewMayGoWithARequestInFlight)
{
    eval("var r = request(['GET', " + quoted(url("/slow")) + "]);");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server_->requestCount("/slow") == 1; }, kGenerousSeconds));
    EXPECT_EQ(platform::UrlSession::shared().activeTransferCount(), 1u);
    // Letting go of the context finalizes the protected binding, which
    // cancels its connection.
    destroyView();
    EXPECT_EQ(platform::UrlSession::shared().activeTransferCount(), 0u);
    RunLoop::main().runUntil([] { return platform::UrlSession::shared().pendingReportCount() == 0; }, kGenerousSeconds);
}

} // namespace
