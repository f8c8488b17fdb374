/*
 * Runs HttpFetch::get against a local TestHttpServer whose routes are set up in SetUp, and checks
 * the body bytes, status and error text of each Response. The cases cover success, an error
 * status, and redirects within and out of http. They also cover a time-out, refused schemes,
 * isHttpUrl, and https against a server that speaks no TLS.
 */
#include "platform/net/HttpFetch.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HttpFetch;

// Turns a response into a 302 whose Location header points at location.
void redirect(TestHttpServer::Response& response, const std::string& location)
{
    response.status = 302;
    response.reason = "Found";
    response.headers.emplace_back("Location", location);
}

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using Request = TestHttpServer::Request;
        using Response = TestHttpServer::Response;
        // The body holds a zero byte, so a fetch that stopped at the first zero would come back
        // short.
        server_.handle("/bytes", [](const Request&, Response& response) { response.body = std::string("\x89PNG\0\1\2", 7); });
        server_.handle("/missing", [](const Request&, Response& response) {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "no such thing";
        });
        server_.handle("/moved", [](const Request&, Response& response) { redirect(response, "/bytes"); });
        server_.handle("/to-file", [](const Request&, Response& response) { redirect(response, "file:///etc/hostname"); });
        // Answers when the server stops, long after the fetch gave up.
        server_.handle("/slow", [](const Request&, Response& response) {
            response.delaySeconds = 20;
            response.body = "late";
        });
    }

    TestHttpServer server_;
};

TEST_F(HttpFetchTest, FetchesTheBodyBytesExactly)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/bytes"));
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2}));
}

TEST_F(HttpFetchTest, AnErrorStatusFails)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/missing"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 404);
    EXPECT_NE(response.error.find("404"), std::string::npos) << response.error;
}

TEST_F(HttpFetchTest, FollowsRedirects)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/moved"));
    EXPECT_TRUE(response.ok) << response.error;
    // The redirect target /bytes answers with a 7-byte body.
    EXPECT_EQ(response.body.size(), 7u);
}

TEST_F(HttpFetchTest, RedirectsLeaveNeitherHttpNorHttps)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/to-file"));
    EXPECT_FALSE(response.ok);
    // A redirect to a file: URL is refused, and the body stays empty.
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpFetchTest, GivesUpAtTheTimeOut)
{
    // A time-out of 0.3 against a 20-second delay, so the fetch must give up long before the
    // answer.
    HttpFetch::Response response = HttpFetch::get(server_.url("/slow"), 0.3);
    EXPECT_FALSE(response.ok);
    EXPECT_FALSE(response.error.empty());
}

TEST_F(HttpFetchTest, RefusesOtherSchemes)
{
    // The empty string counts as another scheme and is refused as well.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "data:,x", ""}) {
        HttpFetch::Response response = HttpFetch::get(url);
        EXPECT_FALSE(response.ok) << url;
        EXPECT_TRUE(response.body.empty()) << url;
    }
}

TEST_F(HttpFetchTest, KnowsHttpUrls)
{
    EXPECT_TRUE(HttpFetch::isHttpUrl("http://x"));
    EXPECT_TRUE(HttpFetch::isHttpUrl("HTTPS://x"));
    EXPECT_FALSE(HttpFetch::isHttpUrl("httpx://x"));
    EXPECT_FALSE(HttpFetch::isHttpUrl("data:,"));
}

TEST_F(HttpFetchTest, TlsFailsAgainstAPlainServer)
{
    // Verification is on and the peer speaks no TLS: the fetch must fail
    // rather than fall back to anything unverified.
    HttpFetch::Response response =
        HttpFetch::get("https://127.0.0.1:" + std::to_string(server_.port()) + "/bytes", 5);
    EXPECT_FALSE(response.ok);
}

} // namespace
