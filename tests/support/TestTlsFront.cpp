/*
 * Relays each accepted TLS client to a plain back end on 127.0.0.1. The constructor loads an
 * OpenSSL server context from PEM text before the acceptor can call serve on its threads. serve
 * completes the handshake and dials the back end. It then polls both sockets and copies bytes each
 * way until either side ends or the acceptor is stopping. The back-end socket is registered with
 * the acceptor through keep, and both sockets are released with forget when serve returns.
 */
#include "support/TestTlsFront.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

// Poll timeout per turn, so the stopping flag is checked at least this often while both sides are
// quiet.
constexpr int kTlsFrontPollSliceMs = 50;

// Loops because send may take only part of the data; MSG_NOSIGNAL turns a hung-up back end into a
// failed send instead of SIGPIPE.
bool tlsFrontSendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool tlsFrontWriteAll(SSL* ssl, const char* data, size_t size)
{
    while (size > 0) {
        const int written = SSL_write(ssl, data, static_cast<int>(size));
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

struct TestTlsFront::Tls {
    Tls(const std::string& certificatePem, const std::string& keyPem) : context(SSL_CTX_new(TLS_server_method()))
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> certificateBio(
            BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())), &BIO_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                                         &BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), &X509_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
        // Any null object or rejected certificate or key throws, so a bad pair fails construction
        // rather than every handshake.
        if (!context || !certificate || !key || SSL_CTX_use_certificate(context, certificate.get()) != 1
            || SSL_CTX_use_PrivateKey(context, key.get()) != 1)
            throw std::runtime_error("TestTlsFront: the certificate or key is unusable");
        // Reads hand back what a record other than data left (nothing to
        // read yet) instead of blocking for the next one, so that the back
        // end's answer is never held up behind a quiet client.
        SSL_CTX_clear_mode(context, SSL_MODE_AUTO_RETRY);
    }

    ~Tls() { SSL_CTX_free(context); }

    SSL_CTX* context;
};

// tls_ is declared, and so built, before acceptor_, so a bad certificate throws before any thread
// reaches serve.
TestTlsFront::TestTlsFront(int backendPort, const std::string& certificatePem, const std::string& keyPem)
    : tls_(std::make_unique<Tls>(certificatePem, keyPem)), backendPort_(backendPort),
      acceptor_("TestTlsFront", [this](int fd) { serve(fd); })
{
}

TestTlsFront::~TestTlsFront()
{
    acceptor_.stop();
}

std::string TestTlsFront::url(const std::string& pathAndQuery, const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(port()) + pathAndQuery;
}

int TestTlsFront::connectToBackend()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(backendPort_));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // A false from keep also gives -1, which serve treats like a refused connection and so skips
    // the relay.
    return acceptor_.keep(fd) ? fd : -1;
}

void TestTlsFront::serve(int clientFd)
{
    // OpenSSL writes to the socket with write(): a client that hung up must
    // fail the write, not end the test process.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);

    SSL* ssl = SSL_new(tls_->context);
    int backendFd = -1;
    // The back end is dialled only after a completed handshake, so a client that fails the
    // handshake never reaches it.
    if (ssl && SSL_set_fd(ssl, clientFd) == 1 && SSL_accept(ssl) == 1)
        backendFd = connectToBackend();
    char buffer[16384];
    while (backendFd >= 0) {
        if (acceptor_.stopping())
            break;
        pollfd fds[2] = {{clientFd, POLLIN, 0}, {backendFd, POLLIN, 0}};
        // Bytes OpenSSL already holds are there to read whatever the socket
        // says.
        if (SSL_pending(ssl) == 0 && ::poll(fds, 2, kTlsFrontPollSliceMs) <= 0)
            continue;
        // With auto-retry off, an SSL_read that finds only a non-data record returns WANT_READ and
        // the loop goes on; any other failure or a close ends the relay.
        if (SSL_pending(ssl) > 0 || fds[0].revents) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got > 0) {
                if (!tlsFrontSendAll(backendFd, buffer, static_cast<size_t>(got)))
                    break;
            } else if (SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ) {
                break;
            }
        }
        if (fds[1].revents) {
            const ssize_t got = ::recv(backendFd, buffer, sizeof buffer, 0);
            // recv returning 0 means the back end closed, which ends the relay and with it the
            // client connection.
            if (got <= 0 || !tlsFrontWriteAll(ssl, buffer, static_cast<size_t>(got)))
                break;
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    // Drops errors this thread queued in OpenSSL so they cannot surface in later calls on the same
    // thread.
    ERR_clear_error();
    if (backendFd >= 0)
        acceptor_.forget(backendFd);
    acceptor_.forget(clientFd);
}
