// What a script puts into open() and setRequestHeader() must not write
// request lines or header fields of its own: a server that records the raw
// bytes of each request shows what reached the wire.
#include "platform/runloop/RunLoop.h"
#include "support/ScriptViewFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::RunLoop;

// The upper bound on waiting for a request's end; the waits normally finish far sooner.
constexpr double kGenerousSeconds = 30;

// Answers every request with "ok" and keeps its raw bytes: the head as sent
// and as much body as its own Content-Length announced.
class RawRecordingServer {
public:
    // The address is zeroed, so it binds port 0 on loopback and the system picks a free port,
    // which getsockname reads back.
    RawRecordingServer()
    {
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listenFd_, 8);
        socklen_t length = sizeof address;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // If the pipe fails, both ends are -1 so the destructor skips the wake-up write.
        if (pipe(wake_) != 0)
            wake_[0] = wake_[1] = -1;
        // The thread starts last, once the socket and the wake pipe exist.
        thread_ = std::thread([this] { acceptLoop(); });
    }

    ~RawRecordingServer()
    {
        // A byte on the wake pipe makes the accept loop's poll return, so join does not block; a
        // failed write is ignored.
        if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
        }
        thread_.join();
        close(listenFd_);
        close(wake_[0]);
        close(wake_[1]);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<std::string> requests() const
    {
        // The serving thread appends under the same lock, so a copy is returned.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Waits without a limit for a connection or the wake byte; a poll error or the wake
            // byte ends the loop.
            if (poll(fds, 2, -1) < 0 || fds[1].revents)
                return;
            const int fd = accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Connections are served one at a time, each read and answered before the next accept.
            serve(fd);
            close(fd);
        }
    }

    // Lowercases the head to match the header name in any case. The search starts at a CRLF so
    // only a field at the start of a line counts. The value begins 17 characters on, after
    // "\r\ncontent-length:", and stoul skips the space. With no such field the result is 0.
    static size_t announcedLength(const std::string& head)
    {
        std::string lower;
        for (char c : head)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
    }

    void serve(int fd)
    {
        std::string raw;
        size_t wanted = std::string::npos;
        char buffer[4096];
        // Reads until the head and its announced body are in, or until five idle seconds or the
        // end of the stream.
        while (wanted == std::string::npos || raw.size() < wanted) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0)
                break;
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            raw.append(buffer, static_cast<size_t>(got));
            const size_t headEnd = raw.find("\r\n\r\n");
            if (wanted == std::string::npos && headEnd != std::string::npos)
                wanted = headEnd + 4 + announcedLength(raw.substr(0, headEnd + 2));
        }
        // Extra bytes past the announced body are cut so each record is exactly one request.
        if (wanted != std::string::npos && raw.size() > wanted)
            raw.resize(wanted);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(raw);
        }
        // A two-byte body with Connection: close makes the client read "ok" and end the connection
        // after each request.
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        if (write(fd, answer.data(), answer.size()) < 0) {
        }
    }

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// absentFromTheWire must not appear in the recorded request and presentOnTheWire must. A null
// loggedLine skips the log check.
struct SplittingCase {
    const char* name;
    // Runs with `x` a new request and `target` the server's URL; ends with a
    // request sent.
    const char* script;
    const char* absentFromTheWire;
    const char* presentOnTheWire;
    const char* loggedLine;
};

// Each script ends in one send. A refused open or header must leave that request unchanged, so
// exactly one request reaches the server.
const SplittingCase kCases[] = {
    {"MethodWithLineBreaks",
     "x.open('GET /x HTTP/1.1\\r\\nHost: evil.example\\r\\nX-Injected: yes\\r\\n\\r\\nGET', target);"
     "var stateAfterBadOpen = x.readyState; x.open('GET', target); x.send();",
     "X-Injected", "GET /raw HTTP/1.1\r\n", "XHR: Not opened: the method is not an HTTP token"},
    {"MethodWithASpace", "x.open('GET /other', target); x.open('PUT', target); x.send('');", "/other",
     "PUT /raw HTTP/1.1\r\n", "XHR: Not opened: the method is not an HTTP token"},
    {"HostHeader", "x.open('GET', target); x.setRequestHeader('Host', 'evil.example'); x.send();", "evil.example",
     "\r\nHost: 127.0.0.1:", "XHR: Ignored the request header \"Host\": scripts may not set it"},
    {"HostHeaderInLowerCase", "x.open('GET', target); x.setRequestHeader('host', 'evil.example'); x.send();",
     "evil.example", "\r\nHost: 127.0.0.1:", "XHR: Ignored the request header \"host\": scripts may not set it"},
    {"ContentLengthCannotCutTheBody",
     "x.open('POST', target); x.setRequestHeader('Content-Length', '1'); x.send('hello body');", "Content-Length: 1\r",
     "\r\n\r\nhello body", "XHR: Ignored the request header \"Content-Length\": scripts may not set it"},
    {"TransferEncoding",
     "x.open('POST', target); x.setRequestHeader('Transfer-Encoding', 'chunked'); x.send('hello body');",
     "chunked", "\r\n\r\nhello body", "XHR: Ignored the request header \"Transfer-Encoding\": scripts may not set it"},
    {"Connection", "x.open('GET', target); x.setRequestHeader('Connection', 'evil-value'); x.send();", "evil-value",
     "GET /raw", "XHR: Ignored the request header \"Connection\": scripts may not set it"},
    {"Upgrade", "x.open('GET', target); x.setRequestHeader('Upgrade', 'evil-value'); x.send();", "evil-value",
     "GET /raw", "XHR: Ignored the request header \"Upgrade\": scripts may not set it"},
    {"Cookie", "x.open('GET', target); x.setRequestHeader('Cookie', 'evil-value'); x.send();", "evil-value",
     "GET /raw", "XHR: Ignored the request header \"Cookie\": scripts may not set it"},
    {"ProxyPrefix", "x.open('GET', target); x.setRequestHeader('Proxy-Authorization', 'evil-value'); x.send();",
     "evil-value", "GET /raw", "XHR: Ignored the request header \"Proxy-Authorization\": scripts may not set it"},
    {"ValueWithLineBreak",
     "x.open('GET', target); x.setRequestHeader('X-Fine', 'a\\r\\nX-Injected: yes'); x.send();", "X-Injected",
     "GET /raw", "XHR: Refused a request header: its name is not a token or its value holds CR, LF or NUL"},
    {"NameWithLineBreak",
     "x.open('GET', target); x.setRequestHeader('X-Injected: yes\\r\\nX-Fine', 'a'); x.send();", "X-Injected",
     "GET /raw", "XHR: Refused a request header: its name is not a token or its value holds CR, LF or NUL"},
    {"ValueWithNul", "x.open('GET', target); x.setRequestHeader('X-Fine', 'a\\u0000X-Injected: yes'); x.send();",
     "X-Injected", "GET /raw", "XHR: Refused a request header: its name is not a token or its value holds CR, LF or NUL"},
    {"AnOrdinaryHeaderArrives", "x.open('GET', target); x.setRequestHeader('X-Fine', 'yes'); x.send();", "evil",
     "\r\nX-Fine: yes\r\n", nullptr},
};

// Lets the test framework print a case by its name.
void PrintTo(const SplittingCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZBindingHttpRequestSplittingTest : public ScriptViewFixture,
                                          public ::testing::WithParamInterface<SplittingCase> {};

TEST_P(QZBindingHttpRequestSplittingTest, OnlyWellFormedMethodsAndAllowedHeadersReachTheWire)
{
    // A fresh server per case keeps each recorded request list to that case alone.
    RawRecordingServer server;
    makeView();
    const SplittingCase& c = GetParam();
    eval("var x = new Quazel.HttpRequest(); var done = false; x.onloadend = function () { done = true; };"
         "var target = '" + server.url("/raw") + "';" + c.script);
    // Waits for onloadend, which fires once the request has ended.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return evalBool("done"); }, kGenerousSeconds)) << logText();
    EXPECT_EQ(eval("x.responseText"), "ok");
    const std::vector<std::string> requests = server.requests();
    // Exactly one request arrives: a refused open sends nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].find(c.absentFromTheWire), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find(c.presentOnTheWire), std::string::npos) << requests[0];
    if (c.loggedLine) {
        EXPECT_TRUE(logged(c.loggedLine)) << logText();
    }
}

// Case names become test names, so each must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Table, QZBindingHttpRequestSplittingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplittingCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingHttpRequestSplittingTest, ARefusedMethodLeavesTheRequestAsItWas)
{
    makeView();
    eval("var x = new Quazel.HttpRequest(); x.open('GET\\n', 'data/hello.txt');");
    // The refused open leaves readyState at 0, as if open had never been called.
    EXPECT_EQ(evalNumber("x.readyState"), 0);
}

} // namespace
