#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for network tests: a free port, one
// thread that answers one request at a time (GET only) and closes every
// connection after its answer. Handlers run on the server's thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace nettest {

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::string location; // a redirect when not empty
};

class LocalHttpServer {
public:
    using Handler = std::function<void(HttpResponse&)>;

    LocalHttpServer() = default;
    ~LocalHttpServer() { stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void get(const std::string& path, Handler handler)
    {
        std::lock_guard lock(mutex_);
        handlers_[path] = std::move(handler);
    }

    // False when no port could be bound.
    bool start()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(listener_);
            listener_ = -1;
            return false;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
        listener_ = -1;
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requestCount() const { return requests_; }

private:
    void serve()
    {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            answer(connection);
            close(connection);
        }
    }

    void answer(int connection)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stopping_) {
            pollfd ready{connection, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        ++requests_;
        const size_t firstSpace = request.find(' ');
        const size_t secondSpace = request.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos)
            return;
        const std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);

        HttpResponse response;
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            auto found = handlers_.find(path);
            if (found != handlers_.end())
                handler = found->second;
        }
        if (handler) {
            handler(response);
        } else {
            response.status = 404;
            response.body = "not found";
            response.contentType = "text/plain";
        }
        if (!response.location.empty() && response.status == 200)
            response.status = 302;

        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        if (!response.location.empty())
            head += "Location: " + response.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        const std::string whole = head + response.body;
        size_t sent = 0;
        while (sent < whole.size()) {
            // The client may have given up already: no SIGPIPE for that.
            const ssize_t put = send(connection, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<size_t>(put);
        }
    }

    std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    int listener_ = -1;
    int port_ = 0;
};

} // namespace nettest
