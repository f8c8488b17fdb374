#pragma once

#include "support/LoopbackAcceptor.h"

#include <cstddef>
#include <memory>
#include <string>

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

    int port() const { return acceptor_.port(); }
    // "https://<host>:<port>" followed by the path (and query).
    std::string url(const std::string& pathAndQuery, const std::string& host = "127.0.0.1") const;
    // TCP connections taken so far.
    size_t acceptedCount() const { return acceptor_.acceptedCount(); }

private:
    // OpenSSL's server context; its headers stay out of the tests.
    struct Tls;

    void serve(int clientFd);
    int connectToBackend();

    std::unique_ptr<Tls> tls_;
    int backendPort_ = 0;
    // Last: its threads serve with the members above.
    LoopbackAcceptor acceptor_;
};
