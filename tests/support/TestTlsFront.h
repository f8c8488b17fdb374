#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An https front for a plain server on 127.0.0.1 (a TestHttpServer): it
// takes TLS connections on a port of its own (any free one) with the
// certificate and key it was given, and passes the bytes of each both ways
// to the back end's port, one thread per connection. A client that gives up
// after the handshake (a certificate it does not trust) leaves the back end
// a connection without a request. Stopping (the destructor) ends every
// connection.
class TestTlsFront {
public:
    TestTlsFront(int backendPort, const std::string& certificatePem, const std::string& keyPem);
    ~TestTlsFront();
    TestTlsFront(const TestTlsFront&) = delete;
    TestTlsFront& operator=(const TestTlsFront&) = delete;

    int port() const { return port_; }
    // "https://<host>:<port>" followed by the path (and query).
    std::string url(const std::string& pathAndQuery, const std::string& host = "127.0.0.1") const;
    // TCP connections taken so far.
    size_t acceptedCount() const;

private:
    // OpenSSL's server context; its headers stay out of the tests.
    struct Tls;

    void acceptLoop();
    void serve(int clientFd);
    int connectToBackend();
    void forget(int fd);

    std::unique_ptr<Tls> tls_;
    int backendPort_ = 0;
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
