// The lines the host writes about what a script names (a path, an address)
// show the name on one line and without its password, however the name is
// written, through every binding that takes one; a script's own lines print
// as written.
#include "canvas/CanvasTestSupport.h"
#include "platform/gamenetwork/GameNetworkService.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "services/gamecenter/QZBindingGameCenter.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr double kGenerousSeconds = 30;

// A name as a script gives it and as a log line shows it: "FILE" stands for
// the file the binding is asked for, "HOST" for the test server.
struct GivenName {
    std::string label;
    std::string given;
    std::string shown;
    enum class Kind { Address, ControlCharacters, Nul } kind;
    // What the log must never show.
    std::string secret;
};

std::vector<GivenName> givenNames()
{
    std::vector<GivenName> names;
    // An address that holds another in its query, both with a password that
    // a rule ending the user information at a comma, a quote, a space or the
    // first "@" would show in part.
    for (const std::string password : {"sec,ret", "it's", "say\"hi\"", "a@b", "top secret"}) {
        const std::string userInformation = "user:" + password + "@";
        names.push_back({"password " + password,
                         "http://" + userInformation + "HOST/FILE?next=http://" + userInformation + "elsewhere/",
                         "http://***@HOST/FILE?next=http://***@elsewhere/", GivenName::Kind::Address, password});
    }
    names.push_back({"line feed", "FILE\nWarning: INJECTED", "FILE?Warning: INJECTED",
                     GivenName::Kind::ControlCharacters, ""});
    names.push_back({"carriage return and line feed", "FILE\r\nError: INJECTED", "FILE??Error: INJECTED",
                     GivenName::Kind::ControlCharacters, ""});
    // U+0085 (next line), U+009B (a terminal's control sequence
    // introducer), the line and paragraph separators and a bidirectional
    // override: one "?" each.
    names.push_back({"C1 controls", "FILE\xC2\x85Warning: INJECTED\xC2\x9B" "2K", "FILE?Warning: INJECTED?2K",
                     GivenName::Kind::ControlCharacters, ""});
    names.push_back({"separators", "FILE\xE2\x80\xA8" "Error: INJECTED\xE2\x80\xA9\xE2\x80\xAE" "x",
                     "FILE?Error: INJECTED??x", GivenName::Kind::ControlCharacters, ""});
    names.push_back({"NUL", std::string("FILE\0.x", 7), "FILE?.x", GivenName::Kind::Nul, ""});
    return names;
}

// What stands in the application folder under a name with control
// characters (a file name cannot hold a NUL).
enum class There { Nothing, LargeImage, Folder };

struct Binding {
    const char* label;
    const char* file;
    There there;
    // Gives NAME (a script string) to the binding and sets `done` once what
    // it started has ended.
    const char* script;
    // The line that shows the name (SHOWN), by the kind of name; "APP" is
    // the application folder. Empty: no line names it. Null: the binding
    // is not given such a name here.
    const char* addressLine;
    const char* controlLine;
    const char* nulLine;
    // Whether a name gets as far as the line; null: every name does.
    bool (*reachesTheLine)(std::string_view given) = nullptr;
};

const Binding kBindings[] = {
    {"script", "nothing.js", There::Nothing, "q.include(NAME); done = true;",
     "Error: The script SHOWN does not exist or appears to be empty.",
     "Error: The script SHOWN does not exist or appears to be empty.",
     "Error: The script SHOWN does not exist or appears to be empty."},
    {"module", "nothing", There::Nothing,
     "var m = { exports: {} }; q.requireModule(NAME, m, m.exports); done = true;",
     "Error: Can't Find Module SHOWN", "Error: Can't Find Module SHOWN", "Error: Can't Find Module SHOWN"},
    {"image", "img.png", There::Nothing,
     "var img = new Quazel.Image(); img.onload = img.onerror = function () { done = true; }; img.src = NAME;",
     "Error Loading image from URL: SHOWN", "Loading Image (lazy): SHOWN", "Loading Image (lazy): SHOWN"},
    // The file, where it can be there, is too large for a texture; its size
    // is asked for.
    {"texture", "big.png", There::LargeImage,
     "var img = new Quazel.Image();"
     " img.onload = img.onerror = function () { void img.width; done = true; }; img.src = NAME;",
     "Warning: Image SHOWN larger than MAX_TEXTURE_SIZE (16384)",
     "Warning: Image APP/SHOWN larger than MAX_TEXTURE_SIZE (16384)", "Loading Image (lazy): SHOWN",
     // No transfer starts for an address with a space or a second "@" in
     // its user information (one "@" ends each of its two).
     [](std::string_view given) {
         return given.find(' ') == std::string_view::npos && std::count(given.begin(), given.end(), '@') == 2;
     }},
    {"font outside the folder", "f.ttf", There::Nothing, "q.loadFont('../' + NAME); done = true;",
     "Error: Refused to read ../SHOWN: it lies outside the application folder",
     "Error: Refused to read ../SHOWN: it lies outside the application folder",
     "Error: Refused to read ../SHOWN: its path holds a NUL character"},
    // The file, where it can be there, is a folder.
    {"font", "f.ttf", There::Folder, "q.loadFont(NAME); done = true;", nullptr,
     "Error: Cannot read APP/SHOWN: it is a folder.", "Error: Refused to read SHOWN: its path holds a NUL character"},
    {"sound", "tone.wav", There::Nothing,
     "var a = new Quazel.Audio(NAME); a.oncanplaythrough = function () { done = true; }; a.load();",
     "Loading Sound(OpenAL): SHOWN", "Loading Sound(OpenAL): SHOWN", "Loading Sound(OpenAL): SHOWN"},
    {"request", "ok.txt", There::Nothing,
     "var x = new Quazel.HttpRequest(); x.onloadend = function () { done = true; }; x.open('GET', NAME); x.send();",
     "XHR: GET SHOWN", "XHR: GET SHOWN", "XHR: GET SHOWN"},
    {"synchronous request", "ok.txt", There::Nothing,
     "var s = new Quazel.HttpRequest(); s.open('GET', NAME, false); s.send(); done = true;", "XHR: GET SHOWN",
     "XHR: GET SHOWN", "XHR: GET SHOWN"},
    {"movie", "missing.mp4", There::Nothing,
     "var v = new Quazel.Video(); v.addEventListener('ended', function () { done = true; }); v.src = NAME;",
     "MoviePlayer: cannot play SHOWN: ", "MoviePlayer: cannot play APP/SHOWN: ",
     "Video: Refused the source SHOWN: it holds a NUL character"},
    // An achievement's identifier, once signed in to the game network.
    {"game network", "achievement", There::Nothing,
     "var g = new Quazel.GameCenter();"
     " g.authenticate(function () { g.reportAchievement(NAME, NaN); done = true; });",
     "GameKit Error: the percentage of \"SHOWN\" is not a number.",
     "GameKit Error: the percentage of \"SHOWN\" is not a number.",
     "GameKit Error: the percentage of \"SHOWN\" is not a number."},
    // The test server is no WebSocket server: the handshake fails. A URL
    // with a space is no WebSocket URL.
    {"WebSocket", "socket", There::Nothing,
     "var w = new Quazel.WebSocket(NAME); w.onerror = w.onclose = function () { done = true; };"
     " done = w.readyState === 3;",
     "ws://HOST/FILE?next=http://***@elsewhere/", "", "",
     [](std::string_view given) { return given.find(' ') == std::string_view::npos; }},
};

std::string replaced(std::string text, std::string_view marker, const std::string& by)
{
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size()))
        text.replace(at, marker.size(), by);
    return text;
}

// A control character, U+0080 to U+009F among them, or a line or
// paragraph separator.
bool holdsAControlCharacter(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
            return true;
    }
    return line.find("\xE2\x80\xA8") != std::string_view::npos || line.find("\xE2\x80\xA9") != std::string_view::npos;
}

class QZJavaScriptViewLogLinesTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        const std::vector<uint8_t> big = canvastest::pngBytes(16385, 1, {255, 0, 0, 255});
        bigPng_.assign(big.begin(), big.end());
        server_ = std::make_unique<TestHttpServer>();
        server_->handle("/big.png", [this](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.body = bigPng_;
            response.headers.emplace_back("Content-Type", "image/png");
        });
        host_ = "127.0.0.1:" + std::to_string(server_->port());
        appFolder_ = fs::weakly_canonical(resourceDir_ + "/App").string();
        fs::create_directories(appFolder_);
        // A game network of the test's own, left signed out for the next.
        gameNetwork_ = std::make_unique<platform::GameNetworkService>("");
        QZBindingGameCenter::setService(gameNetwork_.get());
        makeView();
        eval("var q = new Quazel.QuazelCore();");
    }

    void TearDown() override
    {
        destroyView();
        QZBindingGameCenter::setService(nullptr);
        ScriptViewFixture::TearDown();
        server_.reset();
    }

    void make(There there, const std::string& name)
    {
        const fs::path at = fs::path(appFolder_) / name;
        if (there == There::LargeImage)
            std::ofstream(at, std::ios::binary) << bigPng_;
        else if (there == There::Folder)
            fs::create_directories(at);
    }

    // Runs the main loop, the virtual clock and the display refreshes until
    // the script condition holds.
    bool waitFor(const std::string& condition)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!evalBool(condition)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kGenerousSeconds))
                return false;
            platform::Clock::advance(0.02);
            tick(1);
            platform::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return true;
    }

    std::string expanded(std::string text, const std::string& file) const
    {
        text = replaced(std::move(text), "HOST", host_);
        text = replaced(std::move(text), "FILE", file);
        return replaced(std::move(text), "APP", appFolder_);
    }

    std::string bigPng_;
    std::unique_ptr<platform::GameNetworkService> gameNetwork_;
    std::unique_ptr<TestHttpServer> server_;
    std::string host_;
    std::string appFolder_;
};

TEST_F(QZJavaScriptViewLogLinesTest, EveryLineShowsAGivenNameOnOneLineWithoutItsPassword)
{
    for (const Binding& binding : kBindings) {
        for (const GivenName& name : givenNames()) {
            const char* line = name.kind == GivenName::Kind::Address           ? binding.addressLine
                               : name.kind == GivenName::Kind::ControlCharacters ? binding.controlLine
                                                                                 : binding.nulLine;
            if (!line)
                continue;
            SCOPED_TRACE(std::string(binding.label) + ", " + name.label);
            const std::string given = expanded(name.given, binding.file);
            if (name.kind == GivenName::Kind::ControlCharacters)
                make(binding.there, given);
            clearLog();
            eval("var done = false;");
            eval(replaced(binding.script, "NAME", scriptStringLiteral(given)));
            ASSERT_TRUE(waitFor("done")) << logText();

            const bool reached = !binding.reachesTheLine || binding.reachesTheLine(given);
            const std::string shownLine = reached ? expanded(replaced(line, "SHOWN", name.shown), binding.file) : "";
            if (!shownLine.empty()) {
                EXPECT_TRUE(log_->contains(shownLine)) << shownLine << "\n" << logText();
            }
            for (const std::string& logged : log_->lines()) {
                EXPECT_FALSE(holdsAControlCharacter(logged)) << logged;
                if (!name.secret.empty()) {
                    EXPECT_EQ(logged.find(name.secret), std::string::npos) << logged;
                }
            }
        }
    }
}

// What a script logs itself is its own text: its line breaks and other
// control characters stay, and only the passwords of its addresses go.
TEST_F(QZJavaScriptViewLogLinesTest, AScriptsOwnLinesPrintAsWritten)
{
    eval("q.log('one\\ntwo\\r\\nError: mine,\\u0000 http://example.com/a, me@example.com,"
         " http://carol:hunter2@example.com/b');");
    const std::string written =
        "JS one\ntwo\r\nError: mine,\0 http://example.com/a, me@example.com, http://***@example.com/b"s;
    EXPECT_EQ(log_->countLine(written), 1u) << logText();
}

} // namespace
