#include "platform/net/WebSocketClient.h"

#include "platform/net/TestCertificate.h"
#include "platform/net/WebSocketClientDelegate.h"
#include "platform/net/WebSocketConnection.h"
#include "platform/net/WebSocketNetwork.h"
#include "support/WebSocketTestServer.h"
#include "platform/runloop/RunLoop.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::RunLoop;
using platform::WebSocketClient;
using platform::WebSocketError;
using platform::WebSocketRequest;
using wstest::TestCertificate;
using wstest::WebSocketTestServer;

namespace {

constexpr double kGenerousSeconds = 20.0;

// Records every report as one line: "open", "text:<text>", "bytes:<n>",
// "close:<code>:<reason or (none)>:<clean|unclean>", "fail".
class RecordingDelegate : public platform::WebSocketClientDelegate {
public:
    void webSocketDidOpen(WebSocketClient& client) override
    {
        events.push_back("open");
        if (onOpen)
            onOpen(client);
    }
    void webSocketDidFail(WebSocketClient&, const WebSocketError& error) override
    {
        events.push_back("fail");
        this->error = error;
    }
    void webSocketDidReceiveText(WebSocketClient&, const std::string& text) override { events.push_back("text:" + text); }
    void webSocketDidReceiveBytes(WebSocketClient&, const uint8_t* bytes, size_t length) override
    {
        std::string line = "bytes:";
        for (size_t i = 0; i < length; ++i)
            line += (i ? "." : "") + std::to_string(bytes[i]);
        events.push_back(line);
    }
    void webSocketDidClose(WebSocketClient&, int code, const std::optional<std::string>& reason, bool wasClean) override
    {
        events.push_back("close:" + std::to_string(code) + ":" + reason.value_or("(none)") + ":" + (wasClean ? "clean" : "unclean"));
    }

    bool ended() const
    {
        for (const auto& event : events) {
            if (event == "fail" || event.rfind("close:", 0) == 0)
                return true;
        }
        return false;
    }
    bool has(const std::string& event) const
    {
        for (const auto& e : events) {
            if (e == event)
                return true;
        }
        return false;
    }
    size_t countStartingWith(const std::string& prefix) const
    {
        size_t count = 0;
        for (const auto& e : events)
            count += e.rfind(prefix, 0) == 0;
        return count;
    }

    std::vector<std::string> events;
    WebSocketError error;
    std::function<void(WebSocketClient&)> onOpen;
};

struct Connection {
    std::shared_ptr<WebSocketClient> client;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

Connection connect(const std::string& url, std::function<void(WebSocketClient&)> onOpen = {}, double timeoutSeconds = 0)
{
    auto request = WebSocketRequest::withUrl(url);
    EXPECT_TRUE(request) << url;
    if (timeoutSeconds > 0)
        request->timeoutSeconds = timeoutSeconds;
    Connection connection;
    connection.delegate->onOpen = std::move(onOpen);
    connection.client = WebSocketClient::create(*request);
    connection.client->setDelegate(connection.delegate);
    connection.client->open();
    return connection;
}

bool waitFor(const std::function<bool()>& done)
{
    return RunLoop::main().runUntil(done, kGenerousSeconds);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

// The connections of every client made so far have ended, and every report
// they queued has been delivered.
void settle()
{
    EXPECT_TRUE(wstest::waitOnOtherThreads([] { return platform::WebSocketConnection::liveCount() == 0; }));
    RunLoop::main().runUntil([] { return false; }, 0.05);
}

} // namespace

TEST(WebSocketClientTest, ExchangesTextAndBinaryAnswersPingsAndClosesNormally)
{
    WebSocketTestServer server;
    auto connection = connect(server.url("ws", "127.0.0.1", "/chat?room=1"), [](WebSocketClient& client) {
        client.sendText("hello");
        const uint8_t bytes[] = {1, 2, 255};
        client.sendBytes(bytes, sizeof bytes);
        client.sendText("!binary 4");
        client.sendText("!ping");
    });
    auto& delegate = *connection.delegate;
    ASSERT_TRUE(waitFor([&] { return delegate.has("bytes:0.1.2.3") && server.hasReceived("pong:p"); })) << joined(delegate.events);
    EXPECT_EQ(connection.client->state(), WebSocketClient::State::Open);
    connection.client->close();
    EXPECT_EQ(connection.client->state(), WebSocketClient::State::Closing);
    ASSERT_TRUE(waitFor([&] { return delegate.ended(); }));
    settle();

    EXPECT_EQ(joined(delegate.events), "open | text:hello | bytes:1.2.255 | bytes:0.1.2.3 | close:1000:(none):clean");
    EXPECT_EQ(connection.client->state(), WebSocketClient::State::Ended);
    EXPECT_EQ(joined(server.received()), "text:hello | binary:0102ff | text:!binary 4 | text:!ping | pong:p | closed:1000:");
    EXPECT_EQ(server.lastTarget(), "/chat?room=1");
    EXPECT_EQ(server.lastHost(), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(WebSocketClientTest, EndsOfAnOpenConnection)
{
    struct Case {
        const char* command;
        const char* last;
        int runs = 1;
    };
    const Case cases[] = {
        {"!close 4000 done", "close:4000:done:clean"},
        {"!close 4001", "close:4001:(none):clean"},
        {"!drop", "close:1006:(none):unclean"},
        // The server does not wait for the client's close frame, which then
        // meets a closed socket: its end was clean all the same. Whether the
        // reset it draws comes before the client's last step is a matter of
        // timing, hence several runs.
        {"!close-fin 4002 gone", "close:4002:gone:clean", 5},
        // The close frame's code and reason, whatever ends TCP after it.
        {"!close-reset 4003 reset", "close:4003:reset:unclean"},
    };
    WebSocketTestServer server;
    for (const Case& c : cases) {
        for (int run = 0; run < c.runs; ++run) {
            const std::string command = c.command;
            auto connection = connect(server.url(), [command](WebSocketClient& client) { client.sendText(command); });
            ASSERT_TRUE(waitFor([&] { return connection.delegate->ended(); })) << c.command;
            settle();
            EXPECT_EQ(connection.delegate->events.back(), c.last) << c.command;
            EXPECT_EQ(connection.delegate->countStartingWith("close:") + connection.delegate->countStartingWith("fail"), 1u) << c.command;
            // Nothing is sent once the connection ended.
            connection.client->sendText("late");
            connection.client->close();
            EXPECT_EQ(connection.client->state(), WebSocketClient::State::Ended);
        }
    }
    EXPECT_FALSE(server.hasReceived("text:late"));
}

TEST(WebSocketClientTest, ConnectionsThatFailReportOneFailureAndNoClose)
{
    WebSocketTestServer silent(WebSocketTestServer::Mode::Silent);
    TestHttpServer notWebSocket;
    struct Case {
        std::string name;
        std::string url;
        WebSocketError::Code code;
        double timeoutSeconds;
    };
    const Case cases[] = {
        {"refused", "ws://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/", WebSocketError::Code::Network, 0},
        {"no answer", silent.url(), WebSocketError::Code::TimedOut, 0.2},
        {"not a WebSocket server", notWebSocket.url("/socket"), WebSocketError::Code::HandshakeRejected, 0},
    };
    for (const Case& c : cases) {
        auto connection = connect(c.url, {}, c.timeoutSeconds);
        ASSERT_TRUE(waitFor([&] { return connection.delegate->ended(); })) << c.name;
        settle();
        EXPECT_EQ(joined(connection.delegate->events), "fail") << c.name;
        EXPECT_EQ(connection.delegate->error.code, c.code) << c.name << ": " << connection.delegate->error.description;
        EXPECT_NE(connection.delegate->error.description.find("ws://127.0.0.1:"), std::string::npos) << c.name;
    }
}

TEST(WebSocketClientTest, SecureConnectionsVerifyThePeerAndItsName)
{
    const TestCertificate trusted = TestCertificate::make("DNS:localhost");
    const TestCertificate untrusted = TestCertificate::make("DNS:localhost");
    ASSERT_TRUE(platform::WebSocketNetwork::shared().addTrustedCertificate(trusted.certificatePem));
    WebSocketTestServer server(WebSocketTestServer::Mode::WebSocket, &trusted);
    WebSocketTestServer stranger(WebSocketTestServer::Mode::WebSocket, &untrusted);

    // https maps to wss; the name goes out for SNI and matches.
    for (const std::string scheme : {"wss", "https"}) {
        auto connection = connect(server.url(scheme, "localhost"), [](WebSocketClient& client) {
            client.sendText("secret");
            client.sendText("!close 1000 bye");
        });
        ASSERT_TRUE(waitFor([&] { return connection.delegate->ended(); })) << scheme;
        EXPECT_EQ(joined(connection.delegate->events), "open | text:secret | close:1000:bye:clean") << scheme;
        EXPECT_EQ(server.lastServerName(), "localhost");
    }

    struct Case {
        const char* name;
        std::string url;
    };
    const Case failures[] = {
        {"address not in the certificate", server.url("wss", "127.0.0.1")},
        {"untrusted certificate", stranger.url("wss", "localhost")},
        {"plain client, TLS server", server.url("ws", "localhost")},
    };
    for (const Case& c : failures) {
        auto connection = connect(c.url);
        ASSERT_TRUE(waitFor([&] { return connection.delegate->ended(); })) << c.name;
        EXPECT_EQ(joined(connection.delegate->events), "fail") << c.name;
    }
    settle();
    EXPECT_EQ(stranger.received().size(), 0u);
}

TEST(WebSocketClientTest, CloseWhileConnectingEndsOnceAndNeverOpens)
{
    WebSocketTestServer silent(WebSocketTestServer::Mode::Silent);
    WebSocketTestServer server;
    struct Case {
        const char* name;
        std::string url;
        // A handshake that finished on the network thread before the close
        // reached it ends in a normal close instead.
        const char* otherEnd;
        // The close comes after the attempt had time to fail on the network
        // thread, its failure waiting for the main thread: still a close.
        bool closeLate;
    };
    const Case cases[] = {
        {"no answer", silent.url(), nullptr, false},
        {"live server", server.url(), "close:1000:(none):clean", false},
        {"refused", "ws://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/", nullptr, true},
        {"TLS to a plain server", server.url("wss"), nullptr, true},
    };
    for (const Case& c : cases) {
        auto connection = connect(c.url);
        // The main thread does not turn meanwhile: what the network thread
        // reports waits.
        if (c.closeLate)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.client->close();
        connection.client->close();
        connection.client->sendText("early");
        ASSERT_TRUE(waitFor([&] { return connection.delegate->ended(); })) << c.name;
        settle();
        const std::string events = joined(connection.delegate->events);
        EXPECT_TRUE(events == "close:1006:(none):unclean" || (c.otherEnd && events == c.otherEnd)) << c.name << ": " << events;
    }
    EXPECT_FALSE(server.hasReceived("text:early"));
}

TEST(WebSocketClientTest, AClientDestroyedMidReadAndMidWriteReportsNothingMore)
{
    WebSocketTestServer server;
    auto connection = connect(server.url(), [](WebSocketClient& client) { client.sendText("!flood"); });
    auto& delegate = *connection.delegate;
    ASSERT_TRUE(waitFor([&] { return delegate.countStartingWith("text:fff") >= 20; }));
    // A large message still being written, and floods still being read.
    std::vector<uint8_t> large(8 << 20, 7);
    connection.client->sendBytes(large.data(), large.size());
    const size_t seen = delegate.events.size();
    connection.client.reset();
    const size_t floodedBefore = server.floodSent();
    EXPECT_TRUE(waitFor([&] { return server.floodSent() > floodedBefore + 20 || server.liveSessions() == 0; }));
    settle();
    EXPECT_EQ(delegate.events.size(), seen);
    EXPECT_TRUE(waitFor([&] { return server.liveSessions() == 0; }));

    // A client dropped while it connects.
    auto dropped = connect(server.url());
    dropped.client.reset();
    settle();
    EXPECT_TRUE(dropped.delegate->events.empty());
}
