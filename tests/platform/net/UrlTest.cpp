#include "platform/net/Url.h"

#include <gtest/gtest.h>

#include <string>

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
