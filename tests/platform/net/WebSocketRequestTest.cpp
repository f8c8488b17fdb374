#include "platform/net/WebSocketRequest.h"

#include <gtest/gtest.h>

#include <string>

using platform::WebSocketRequest;

TEST(WebSocketRequestTest, UrlsThatParse)
{
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
        const char* displayUrl;
    };
    const Case cases[] = {
        {"ws://example.com", false, "example.com", 80, "/", "example.com", "ws://example.com/"},
        {"wss://example.com/", true, "example.com", 443, "/", "example.com", "wss://example.com/"},
        {"http://example.com:8080/chat?room=1#top", false, "example.com", 8080, "/chat?room=1", "example.com:8080",
         "ws://example.com:8080/chat?room=1"},
        {"HTTPS://Example.COM/Path", true, "example.com", 443, "/Path", "example.com", "wss://example.com/Path"},
        {"Ws://127.0.0.1:9000?x=1", false, "127.0.0.1", 9000, "/?x=1", "127.0.0.1:9000", "ws://127.0.0.1:9000/?x=1"},
        {"wss://example.com:443/a", true, "example.com", 443, "/a", "example.com", "wss://example.com/a"},
        {"ws://[::1]:81/", false, "::1", 81, "/", "[::1]:81", "ws://[::1]:81/"},
        {"ws://host:/", false, "host", 80, "/", "host", "ws://host/"},
        {"ws://user:secret@host:81/x", false, "host", 81, "/x", "host:81", "ws://host:81/x"},
        {"ws://host/caf\xC3\xA9", false, "host", 80, "/caf%C3%A9", "host", "ws://host/caf%C3%A9"},
        {"ws://host/?next=http://carol:a,b'c@elsewhere/", false, "host", 80, "/?next=http://carol:a,b'c@elsewhere/",
         "host", "ws://host/?next=http://***@elsewhere/"},
    };
    for (const Case& c : cases) {
        auto request = WebSocketRequest::withUrl(c.url);
        ASSERT_TRUE(request) << c.url;
        EXPECT_EQ(request->secure, c.secure) << c.url;
        EXPECT_EQ(request->host, c.host) << c.url;
        EXPECT_EQ(request->port, c.port) << c.url;
        EXPECT_EQ(request->target, c.target) << c.url;
        EXPECT_EQ(request->hostHeader(), c.hostHeader) << c.url;
        EXPECT_EQ(request->displayUrl(), c.displayUrl) << c.url;
        EXPECT_EQ(request->timeoutSeconds, WebSocketRequest::kDefaultTimeoutSeconds);
    }
}

TEST(WebSocketRequestTest, TextsThatAreNoWebSocketUrls)
{
    const char* const texts[] = {
        "",
        "example.com",
        "ftp://example.com/",
        "file:///tmp/x",
        "wsx://example.com/",
        "ws:example.com",
        "ws:/example.com",
        "ws://",
        "ws:///path",
        "ws://exa mple.com/",
        "ws://example.com/a b",
        "ws://example.com:0/",
        "ws://example.com:65536/",
        "ws://example.com:8o/",
        "ws://example.com:123456/",
        "ws://exa\x01mple.com/",
        "ws://[::1/",
        "ws://[zz]/",
        "ws://ex%41mple.com/",
        "ws://user@/",
        " ws://example.com/",
    };
    for (const char* text : texts)
        EXPECT_FALSE(WebSocketRequest::withUrl(text)) << text;
}
