#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The listening half of a test server: takes TCP connections on a port of
// its own on 127.0.0.1 (any free one) and hands each to `serve` on a thread
// of its own. The connections it keeps (every accepted one, and any a
// server opens itself and keeps) end at stop(), which also joins every
// thread; a server stops its acceptor before its own members go, since the
// threads run its code.
class LoopbackAcceptor {
public:
    using Serve = std::function<void(int fd)>;

    // `owner` names the server in the line printed when it cannot listen.
    LoopbackAcceptor(const char* owner, Serve serve);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    int port() const { return port_; }
    // TCP connections taken so far.
    size_t acceptedCount() const;
    bool stopping() const;

    // Keeps a connection the server opened itself so that stop() ends it
    // too; false (and the connection closed) once stopping.
    bool keep(int fd);
    // Lets go of a connection and closes it: the end of a serve.
    void forget(int fd);

    void stop();

private:
    void acceptLoop();

    Serve serve_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    bool stopping_ = false;
    size_t accepted_ = 0;
    std::vector<std::thread> connectionThreads_;
    std::vector<int> openConnections_;
};
