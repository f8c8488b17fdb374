#pragma once

#include "support/LoopbackAcceptor.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 (any free port) for network tests:
// one request per connection, each connection on a thread of its own, so
// that a slow answer does not hold up the others. Unknown paths get 404
// "not found". Stopping (the destructor) ends every pending wait.
class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target; // as sent: path and query
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // Case-insensitive; the first field of that name.
        std::optional<std::string> header(std::string_view name) const;
        size_t headerCount(std::string_view name) const;
    };

    struct Response {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // When not empty the body goes out in these chunks, chunked, with
        // the pause between them.
        std::vector<std::string> chunks;
        double chunkPauseSeconds = 0;
        // When set (and chunks empty), the body goes out chunked, one chunk
        // per call, until a call gives an empty one, the client hangs up or
        // the server stops: an endless stream.
        std::function<std::string()> nextChunk;
        // Waits this long before answering.
        double delaySeconds = 0;
    };

    using Handler = std::function<void(const Request&, Response&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void handle(const std::string& path, Handler handler);

    int port() const { return acceptor_.port(); }
    // "http://127.0.0.1:<port>" followed by the path (and query).
    std::string url(const std::string& pathAndQuery) const;
    size_t requestCount(const std::string& path) const;
    std::vector<Request> requests() const;

    // A port on 127.0.0.1 that nothing listens on.
    static int closedPort();
    // The Authorization field a client sends for Basic authentication.
    static std::string basicAuthorization(const std::string& user, const std::string& password);

private:
    void serve(int fd);
    bool readRequest(int fd, Request& request);
    void writeResponse(int fd, const Request& request, const Response& response);
    // False when the server stopped first.
    bool pause(double seconds);

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Handler> handlers_;
    std::vector<Request> requests_;
    // Last: its threads serve with the members above.
    LoopbackAcceptor acceptor_;
};
