#include "platform/net/HttpFetch.h"

#include "platform/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using platform::HttpFetch;

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_.get("/bytes", [](nettest::HttpResponse& response) { response.body = std::string("\x89PNG\0\1\2", 7); });
        server_.get("/missing", [](nettest::HttpResponse& response) {
            response.status = 404;
            response.body = "no such thing";
        });
        server_.get("/moved", [](nettest::HttpResponse& response) { response.location = "/bytes"; });
        server_.get("/to-file", [](nettest::HttpResponse& response) { response.location = "file:///etc/hostname"; });
        server_.get("/slow", [this](nettest::HttpResponse& response) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
            response.body = "late";
        });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
    }

    nettest::LocalHttpServer server_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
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
    EXPECT_EQ(response.body.size(), 7u);
}

TEST_F(HttpFetchTest, RedirectsLeaveNeitherHttpNorHttps)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/to-file"));
    EXPECT_FALSE(response.ok);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpFetchTest, GivesUpAtTheTimeOut)
{
    HttpFetch::Response response = HttpFetch::get(server_.url("/slow"), 0.3);
    EXPECT_FALSE(response.ok);
    EXPECT_FALSE(response.error.empty());
}

TEST_F(HttpFetchTest, RefusesOtherSchemes)
{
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
