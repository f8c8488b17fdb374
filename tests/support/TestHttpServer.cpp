/*
 * Serves HTTP/1.1 on loopback for tests, with one request per connection. The acceptor calls
 * serve() for each accepted socket. serve() reads and parses the request and records it under
 * mutex_. It then runs the handler registered for the path without its query, or answers 404. It
 * can wait out a delay before writing the response, then hands the socket back. mutex_ guards the
 * handlers, the request log and stopping_. The destructor sets stopping_ and wakes every pause()
 * before stopping the acceptor, so waits, and reads waiting for data, end early.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds only ASCII letters, which is enough for header names.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Trailing '\r' is also dropped, as a guard for a line split on '\n' alone.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. Partial sends
        // loop, and a return of 0 or -1 ends with false.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// readRequest polls in slices this long, so it notices stopping_ within about 50 ms.
constexpr int kPollSliceMs = 50;
// If no blank line has arrived within this many bytes, the request is refused.
constexpr size_t kMaxHeadBytes = 64 * 1024;

} // namespace

std::optional<std::string> TestHttpServer::Request::header(std::string_view name) const
{
    // Returns the first field that matches. headerCount() counts repeated fields.
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

size_t TestHttpServer::Request::headerCount(std::string_view name) const
{
    return static_cast<size_t>(std::count_if(headers.begin(), headers.end(),
                                             [&](const auto& field) { return equalsIgnoringCase(field.first, name); }));
}

TestHttpServer::TestHttpServer() : acceptor_("TestHttpServer", [this](int fd) { serve(fd); })
{
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the lock before notifying, so a pause() checking its predicate
        // cannot miss the change and sleep its full time.
        stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.stop();
}

void TestHttpServer::handle(const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    // Registering the same path again replaces its handler.
    handlers_[path] = std::move(handler);
}

std::string TestHttpServer::url(const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + pathAndQuery;
}

size_t TestHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                             [&](const Request& request) { return request.path == path; }));
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int TestHttpServer::closedPort()
{
    // sin_port is left 0, so bind picks a free port, and getsockname reads which one it was.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd); // bound but never listening: connections are refused
    return ntohs(address.sin_port);
}

bool TestHttpServer::pause(double seconds)
{
    std::unique_lock lock(mutex_);
    // True when the full time passed, and false as soon as the server is stopping.
    return !stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

void TestHttpServer::serve(int fd)
{
    Request request;
    // A request that fails to parse, or is cut off, is neither recorded nor answered.
    if (readRequest(fd, request)) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Recorded before any handler runs, so paths answered with 404 are counted too.
            requests_.push_back(request);
            auto found = handlers_.find(request.path);
            if (found != handlers_.end())
                handler = found->second;
        }
        Response response;
        if (handler) {
            // Runs after the lock is released, so a handler can itself call members that take
            // mutex_.
            handler(request, response);
        } else {
            response.status = 404;
            response.reason = "Not Found";
            response.headers.emplace_back("Content-Type", "text/plain");
            response.body = "not found";
        }
        // A stop during the delay leaves the response unwritten.
        if (response.delaySeconds <= 0 || pause(response.delaySeconds))
            writeResponse(fd, request, response);
    }
    acceptor_.forget(fd);
}

bool TestHttpServer::readRequest(int fd, Request& request)
{
    std::string data;
    size_t headEnd = std::string::npos;
    size_t wanted = std::string::npos;
    char buffer[4096];
    for (;;) {
        if (headEnd == std::string::npos) {
            // Searched again on each pass until the blank line ending the head has arrived.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string_view head(data.data(), headEnd);
                size_t lineEnd = head.find("\r\n");
                std::string_view requestLine = head.substr(0, lineEnd);
                const size_t firstSpace = requestLine.find(' ');
                // For "GET /a?b=1 HTTP/1.1", method is "GET", target is "/a?b=1" and path is "/a".
                const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
                if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
                    return false;
                request.method = std::string(requestLine.substr(0, firstSpace));
                request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
                request.path = request.target.substr(0, request.target.find('?'));
                // Each pass skips past the previous CRLF. The last line has no CRLF, so substr
                // takes the rest of the head. Lines without a colon are skipped.
                while (lineEnd != std::string_view::npos) {
                    head.remove_prefix(lineEnd + 2);
                    lineEnd = head.find("\r\n");
                    std::string_view line = head.substr(0, lineEnd);
                    const size_t colon = line.find(':');
                    if (colon != std::string_view::npos)
                        request.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
                }
                size_t length = 0;
                if (auto field = request.header("Content-Length"))
                    length = std::stoul(*field);
                // For example, a head ending at byte 100 with Content-Length 5 needs 109 bytes in
                // all. A request without the field has an empty body.
                wanted = headEnd + 4 + length;
            } else if (data.size() > kMaxHeadBytes) {
                return false;
            }
        }
        if (wanted != std::string::npos && data.size() >= wanted) {
            // Bytes beyond wanted are ignored, since the connection serves one request.
            request.body = data.substr(headEnd + 4, wanted - headEnd - 4);
            return true;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kPollSliceMs);
        {
            std::lock_guard lock(mutex_);
            // Checked after every poll, even when data is ready, so a stop takes effect within one
            // slice.
            if (stopping_)
                return false;
        }
        if (ready <= 0)
            continue;
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        // A peer that closes, or errors, before the request is complete gives up the request.
        if (count <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(count));
        // Not a request line (a TLS hello, say): hang up at once, as a
        // server of another protocol would.
        const char first = data[0];
        if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
            return false;
    }
}

void TestHttpServer::writeResponse(int fd, const Request& request, const Response& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || equalsIgnoringCase(name, "Content-Length");
    }
    // Either source of chunks switches to chunked transfer encoding. When both are set, the fixed
    // list is used.
    const bool chunked = !response.chunks.empty() || response.nextChunk;
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!hasLength)
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // For HEAD on the whole-body path, only the head goes out, still carrying the Content-Length
    // the body would have had.
    const bool withBody = request.method != "HEAD";
    if (!chunked) {
        sendAll(fd, withBody ? head + response.body : head);
        return;
    }
    if (!sendAll(fd, head))
        return;
    if (response.chunks.empty()) {
        for (;;) {
            const std::string chunk = response.nextChunk();
            // An empty chunk ends the stream, because a chunk of size zero is the terminator.
            if (chunk.empty())
                break;
            char size[32];
            // Chunk sizes are hexadecimal, so 4096 bytes gives "1000".
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            // A client that hung up, or stop(), ends the stream.
            if (!sendAll(fd, std::string(size) + chunk + "\r\n"))
                return;
        }
        sendAll(fd, "0\r\n\r\n");
        return;
    }
    for (size_t i = 0; i < response.chunks.size(); ++i) {
        // The pause comes between chunks, never before the first. A stop during it abandons the
        // stream without a terminator.
        if (i > 0 && response.chunkPauseSeconds > 0 && !pause(response.chunkPauseSeconds))
            return;
        const std::string& chunk = response.chunks[i];
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        if (!sendAll(fd, std::string(size) + chunk + "\r\n"))
            return;
    }
    sendAll(fd, "0\r\n\r\n");
}

std::string TestHttpServer::basicAuthorization(const std::string& user, const std::string& password)
{
    static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = user + ":" + password;
    std::string out;
    // Base64 encodes "user:password" for a Basic header, three bytes to four characters. A final
    // group of one byte ends in "==", and a group of two bytes ends in "=".
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t chunk = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size())
            chunk |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size())
            chunk |= static_cast<uint8_t>(in[i + 2]);
        out += kTable[(chunk >> 18) & 63];
        out += kTable[(chunk >> 12) & 63];
        out += i + 1 < in.size() ? kTable[(chunk >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kTable[chunk & 63] : '=';
    }
    return "Basic " + out;
}
