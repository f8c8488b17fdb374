/*
 * Listens on loopback at a port the system picks. An accept thread polls the listening socket
 * together with the read end of a wake pipe, records each connection it accepts and serves it on a
 * thread of its own. stop() sets the stopping flag, shuts down every recorded connection, writes
 * to the pipe to wake the poll, then joins the accept thread and every connection thread. The
 * mutex guards the flag, the count, the thread list and the open connections shared among those
 * threads.
 */
#include "support/LoopbackAcceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

LoopbackAcceptor::LoopbackAcceptor(const char* owner, Serve serve) : serve_(std::move(serve))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 64) != 0) {
        std::perror(owner);
        // After a failed bind or listen, no accept thread starts and port() stays zero.
        return;
    }
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0)
        std::perror(owner);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor()
{
    stop();
    for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

size_t LoopbackAcceptor::acceptedCount() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

bool LoopbackAcceptor::stopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool LoopbackAcceptor::keep(int fd)
{
    std::lock_guard lock(mutex_);
    if (stopping_) {
        ::close(fd);
        return false;
    }
    openConnections_.push_back(fd);
    return true;
}

void LoopbackAcceptor::forget(int fd)
{
    std::lock_guard lock(mutex_);
    openConnections_.erase(std::remove(openConnections_.begin(), openConnections_.end(), fd), openConnections_.end());
    ::close(fd);
}

void LoopbackAcceptor::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Reads, writes and handshakes blocked on a connection see its end.
        for (int fd : openConnections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    if (wakeFds_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFds_[1], &byte, 1);
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    // The threads are moved out under the lock but joined outside it, since a serve that calls
    // forget or keep takes the same mutex and would otherwise deadlock.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads = std::move(connectionThreads_);
    }
    for (auto& thread : threads)
        thread.join();
}

void LoopbackAcceptor::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // A failed or interrupted poll is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Any event on the wake pipe, even an error, ends the loop.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        // The flag is checked under the lock, so a connection accepted while stop() runs is closed
        // here rather than missed by stop()'s shutdown sweep.
        if (stopping_) {
            ::close(fd);
            return;
        }
        ++accepted_;
        openConnections_.push_back(fd);
        connectionThreads_.emplace_back([this, fd] { serve_(fd); });
    }
}
