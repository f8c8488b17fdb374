#include "platform/net/Url.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using platform::Url;

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
};

class UrlParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, SplitsTheGenericParts)
{
    const ParseCase& c = GetParam();
    const Url url = Url::parse(c.text);
    EXPECT_EQ(url.scheme(), c.scheme);
    EXPECT_EQ(url.host(), c.host);
    EXPECT_EQ(url.path(), c.path);
    EXPECT_EQ(url.hasHost(), std::string(c.host) != "");
}

const ParseCase kParseCases[] = {
    {"RelativePath", "resources/gui/menu.json", "", "", "resources/gui/menu.json"},
    {"RelativePathWithQueryAndFragment", "data/a.json?x=1#top", "", "", "data/a.json"},
    {"AbsolutePath", "/abs/file.txt", "", "", "/abs/file.txt"},
    {"TextThatIsNoUrl", "my file.json", "", "", "my file.json"},
    {"HttpWithPort", "HTTP://Example.com:8080/a/b?c", "http", "Example.com", "/a/b"},
    {"HttpsNoPath", "https://example.com", "https", "example.com", ""},
    {"UserAndPassword", "http://user:pw@127.0.0.1:80/x", "http", "127.0.0.1", "/x"},
    {"Ipv6", "http://[::1]:8080/x", "http", "[::1]", "/x"},
    {"FileWithoutHost", "file:///tmp/a%20b", "file", "", "/tmp/a%20b"},
    {"EmptyHost", "http:///x", "http", "", "/x"},
    {"SchemeWithoutAuthority", "data:text/plain,hi", "data", "", "text/plain,hi"},
    {"SchemeRelative", "//host.example/p", "", "host.example", "/p"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UrlParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlTest, UserAndPasswordAreDecoded)
{
    const Url url = Url::parse("http://us%65r:p%40ss:word@h/x");
    ASSERT_TRUE(url.user());
    ASSERT_TRUE(url.password());
    EXPECT_EQ(*url.user(), "user");
    EXPECT_EQ(*url.password(), "p@ss:word");
    EXPECT_FALSE(Url::parse("http://h/x").user());
}

TEST(UrlTest, DecodedPathKeepsBadEscapesAndRefusesNul)
{
    EXPECT_EQ(Url::parse("a%20b%zz%4").decodedPath(), std::optional<std::string>("a b%zz%4"));
    EXPECT_EQ(Url::parse("a%2Fb%c3%A9").decodedPath(), std::optional<std::string>("a/b\xC3\xA9"));
    EXPECT_FALSE(Url::parse("a%00b").decodedPath());
}

TEST(UrlTest, RedactedHidesUserAndPasswordOnly)
{
    EXPECT_EQ(Url::redacted("http://user:secret@127.0.0.1:8080/p?q#f"), "http://***@127.0.0.1:8080/p?q#f");
    EXPECT_EQ(Url::redacted("https://user@host/"), "https://***@host/");
    EXPECT_EQ(Url::redacted("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(Url::redacted("resources/a@b.json"), "resources/a@b.json");
    EXPECT_EQ(Url::redacted("http://a:b@c:d@host/x"), "http://***@host/x");
}

struct RedactCase {
    const char* name;
    std::string text;
    std::string shown;
};

class UrlRedactedTest : public ::testing::TestWithParam<RedactCase> {};

// Whatever the password holds, the line shows none of it; hiding twice
// changes nothing more.
TEST_P(UrlRedactedTest, ShowsNoPassword)
{
    const RedactCase& c = GetParam();
    const std::string shown = Url::redacted(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Url::redacted(shown), shown);
    for (const char* secret : {"hunter2", "secret", "p%40ss"})
        EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
}

const RedactCase kRedactCases[] = {
    {"Plain", "http://carol:hunter2@127.0.0.1:8080/a.png", "http://***@127.0.0.1:8080/a.png"},
    {"Space", "http://bob:top secret@host/x", "http://***@host/x"},
    {"LineBreak", "http://bob:top\nsecret@host/x", "http://***@host/x"},
    {"CarriageReturnAndTab", "http://bob:top\r\tsecret@host/x", "http://***@host/x"},
    {"AtSigns", "http://bob:hunter2@@secret@host/x", "http://***@host/x"},
    {"Escapes", "http://bob:p%40ss%20secret%0A@host/x", "http://***@host/x"},
    {"ColonsInPassword", "http://bob:a:b:secret@host:81/x", "http://***@host:81/x"},
    {"NoPath", "http://carol:hunter2@host", "http://***@host"},
    {"QueryEndsTheAuthority", "http://carol:hunter2@host?x=1", "http://***@host?x=1"},
    {"FragmentEndsTheAuthority", "http://carol:hunter2@host#top", "http://***@host#top"},
    {"UserOnly", "https://carol@host/", "https://***@host/"},
    {"EmptyUserInformation", "https://@host/", "https://***@host/"},
    {"SchemeCase", "HtTpS://carol:hunter2@host/", "HtTpS://***@host/"},
    {"WebSocket", "wss://carol:hunter2@host:81/chat", "wss://***@host:81/chat"},
    {"OneSlash", "http:/carol:hunter2@host/x", "http:/***@host/x"},
    {"ThreeSlashes", "http:///carol:hunter2@host/x", "http:///***@host/x"},
    {"WithoutScheme", "//carol:hunter2@host/x", "//***@host/x"},
    {"Ipv6Host", "http://carol:hunter2@[::1]:8080/x", "http://***@[::1]:8080/x"},
    {"InALine", "Loading Image from URL: http://carol:hunter2@host/a.png",
     "Loading Image from URL: http://***@host/a.png"},
    {"QuotedWithSpace", "Opening 'http://bob:top secret@host/list.m3u8' for reading",
     "Opening 'http://***@host/list.m3u8' for reading"},
    {"QuotedWithoutPath", "Opening 'http://carol:hunter2@host' for reading",
     "Opening 'http://***@host' for reading"},
    {"WithoutSchemeInALine", "XHR: GET //carol:hunter2@host/x", "XHR: GET //***@host/x"},
    {"TwoUrls", "from http://host/a to ws://carol:hunter2@host/b and http://bob:top secret@h",
     "from http://host/a to ws://***@host/b and http://***@h"},
    {"UrlAfterAUrlWithoutPath", "http://host and http://carol:hunter2@other/",
     "http://host and http://***@other/"},
    {"UrlInTheQuery", "http://host/r?next=http://carol:hunter2@evil/", "http://host/r?next=http://***@evil/"},
    {"UrlInAUrlsAuthority", "http://carol:x http://bob:hunter2@host/", "http://carol:x http://***@host/"},
    {"Nothing", "", ""},
    {"SchemeAlone", "http://", "http://"},
    {"AtInThePath", "http://host/a@b", "http://host/a@b"},
    {"AtInTheQuery", "http://host/?to=a@b", "http://host/?to=a@b"},
    {"RelativePath", "resources/a@b.json", "resources/a@b.json"},
    {"FilePath", "file:///tmp/a@b.png", "file:///tmp/a@b.png"},
    {"Mail", "mailto:someone@example.com", "mailto:someone@example.com"},
    {"DoubleSlashInAPath", "App/a//b@c/d", "App/a//b@c/d"},
    {"TwoColonsWithoutSlashes", "Error: x: a@b", "Error: x: a@b"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UrlRedactedTest, ::testing::ValuesIn(kRedactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In free text an address's user information is what an address allows
// there: every password the lenient rule hides where a URL reader accepts
// it stays hidden, and everything else of the text shows as written.
TEST(UrlTest, RedactedInTextHidesOnlyUserInformation)
{
    for (const RedactCase& c : kRedactCases) {
        const bool acceptedByAReader = c.text.find_first_of(" \t\r\n") == std::string::npos;
        if (!acceptedByAReader)
            continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Url::redactedInText(c.text), c.shown);
    }
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        // A script's own lines: see the core object's log test.
        {"<http://example.com>a@b", nullptr},
        {"http://host\n@x", nullptr},
        {"http://caf\xC3\xA9@host/", nullptr},
        {"'http://carol:hunter2@host','http://bob:p%40ss@h'", "'http://***@host','http://***@h'"},
        {"(http://carol:hunter2@host)", "(http://***@host)"},
        {"http://a!$&()*+;=:~-._b@host/", "http://***@host/"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.shown ? c.shown : c.text;
        EXPECT_EQ(Url::redactedInText(c.text), shown);
        EXPECT_EQ(Url::redactedInText(shown), shown);
    }
}

// A name a log line shows is on one line: each control character, wherever
// it stands, shows as "?", and the user information goes whole whatever it
// holds, its own line breaks included.
TEST(UrlTest, RedactedOnOneLineShowsNoControlCharacterAndNoPassword)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"nothing.js\nWarning: INJECTED", "nothing.js?Warning: INJECTED"},
        {"ok.txt\r\nError: INJECTED", "ok.txt??Error: INJECTED"},
        {"nothing.js\0.x"s, "nothing.js?.x"},
        {"a\tb\x1B[2Kc\x7F", "a?b?[2Kc?"},
        {"http://bob:top\nsecret@host/x\n", "http://***@host/x?"},
        {"http://carol:a,b'c\"d e@host/x?next=http://eve:f,g@h/", "http://***@host/x?next=http://***@h/"},
        {"caf\xC3\xA9 a@b.png", "caf\xC3\xA9 a@b.png"},
        // U+0085 (next line), U+009B (a terminal's control sequence
        // introducer), U+0080 and U+009F: one "?" each, not one a byte.
        {"a\xC2\x85" "Error: INJECTED", "a?Error: INJECTED"},
        {"a\xC2\x9B" "2Kb\xC2\x80\xC2\x9F", "a?2Kb??"},
        // Line and paragraph separators.
        {"a\xE2\x80\xA8Warning: b\xE2\x80\xA9", "a?Warning: b?"},
        // The bidirectional controls that reorder what follows them.
        {"gnp.\xE2\x80\xAE" "exe\xE2\x80\xAC \xE2\x81\xA6x\xE2\x81\xA9 \xE2\x80\x8F\xD8\x9C", "gnp.?exe? ?x? ??"},
        // Bytes that begin no UTF-8 character: a lone C1 byte, a stray
        // continuation, an overlong NUL, an encoded surrogate, a cut
        // sequence; one "?" for each part a browser shows as one U+FFFD.
        {"a\x9B" "2K\x85" "b", "a?2K?b"},
        {"a\xC0\x80" "b\xED\xA0\x80" "c\xE2\x80", "a??b???c?"},
        // What stays: other text beyond ASCII, up to the last plane.
        {"\xC2\xA0\xE2\x80\x8B\xE2\x82\xAC\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF",
         "\xC2\xA0\xE2\x80\x8B\xE2\x82\xAC\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF"},
        {"http://bob:p\xC2\x85w@host/x\xE2\x80\xA8", "http://***@host/x?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Url::redactedOnOneLine(c.text), c.shown);
        EXPECT_EQ(Url::redactedOnOneLine(c.shown), c.shown);
    }
}

using namespace std::string_literals;

struct RefusedAddressCase {
    const char* name;
    std::string address;
    // What the refusal says the address holds; null: it is taken.
    const char* holds;
};

class UrlRefusedAddressTest : public ::testing::TestWithParam<RefusedAddressCase> {};

// One rule for every taker of an address: what it refuses, and the one
// line that says so, password hidden and the address on one line.
TEST_P(UrlRefusedAddressTest, RefusesWhatNoAddressHolds)
{
    const RefusedAddressCase& c = GetParam();
    LogCapture log;
    const std::optional<std::string_view> refused = Url::refusedCharacter(c.address);
    EXPECT_EQ(Url::refusesAddress(c.address), refused);
    if (!c.holds) {
        EXPECT_FALSE(refused);
        EXPECT_TRUE(log.lines().empty()) << log.text();
        return;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, c.holds);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Refused the address " +
                                                    Url::redactedOnOneLine(c.address) + ": it holds " + c.holds});
    EXPECT_EQ(log.text().find("secret"), std::string::npos) << log.text();
}

const RefusedAddressCase kRefusedAddressCases[] = {
    {"Plain", "http://user:secret@host/a.png?b=c#d", nullptr},
    {"TextBeyondAscii", "http://host/caf\xC3\xA9/\xE2\x80\xAE\xC2\xA0", nullptr},
    {"InvalidUtf8", "http://host/a\xFF\x9B", nullptr},
    {"Nul", "http://user:secret@host/a\0.png"s, "a NUL character"},
    {"NulAfterAnother", "http://host/a b\n\0"s, "a NUL character"},
    {"Space", "http://user:top secret@host/", "a space"},
    {"LineFeed", "http://host/a\nb.mp4", "a control character"},
    {"Tab", "http://host/a\tb", "a control character"},
    {"Escape", "http://host/\x1B[2K", "a control character"},
    {"Delete", "http://host/a\x7F", "a control character"},
    {"NextLine", "http://host/a\xC2\x85" "b", "a control character"},
    {"ControlSequenceIntroducer", "http://user:secret@host/\xC2\x9B" "2K", "a control character"},
    {"LastC1Control", "http://host/\xC2\x9F", "a control character"},
    {"LineSeparator", "http://host/a\xE2\x80\xA8" "b", "a line separator"},
    {"ParagraphSeparator", "mailto:a@b\xE2\x80\xA9", "a paragraph separator"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UrlRefusedAddressTest, ::testing::ValuesIn(kRefusedAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A user name or password holding a NUL or another control character is
// refused, with a line that names its address without the password.
TEST(UrlTest, RefusesACredentialWithAControlCharacter)
{
    struct Case {
        std::string user;
        std::string password;
        const char* holds; // null: offered
    };
    const Case cases[] = {
        {"user", "secret", nullptr},
        {"", "", nullptr},
        {"us\xC3\xA9r", "s\xC2\x85" "cret \"x\"", nullptr},
        {"us\0er"s, "pa\0ss"s, "a NUL character"},
        {"user", "sec\0ret"s, "a NUL character"},
        {"us\ner", "pa\0ss"s, "a NUL character"},
        {"user", "sec\r\nX-Injected: 1", "a control character"},
        {"us\x7F" "er", "secret", "a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.password);
        LogCapture log;
        EXPECT_EQ(Url::refusesCredential("http://bob:secret@host/a\n", c.user, c.password), c.holds != nullptr);
        const std::vector<std::string> lines =
            c.holds ? std::vector<std::string>{"Error: Refused the credential for http://***@host/a?: it holds "s + c.holds}
                    : std::vector<std::string>{};
        EXPECT_EQ(log.lines(), lines);
    }
}

TEST(UrlTest, FileUrlsRoundTrip)
{
    const std::string path = "/tmp/dir with space/é%#?.json";
    const std::string url = Url::fileUrlForPath(path);
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_EQ(url.find('#'), std::string::npos);
    EXPECT_EQ(url.find('?'), std::string::npos);
    EXPECT_EQ(Url::filePathOfUrl(url), std::optional<std::string>(path));
    EXPECT_FALSE(Url::filePathOfUrl("http://host/x"));
    EXPECT_FALSE(Url::filePathOfUrl("file://elsewhere/x"));
    EXPECT_EQ(Url::filePathOfUrl("file://localhost/x"), std::optional<std::string>("/x"));
}

} // namespace
