// A response body streamed through the URL session as fast as a local server
// sends it: an endless gzip stream of zeros, about a thousand times smaller
// than what it decodes to (BM_CompressedStreamTurns), or the same zeros
// plain (BM_PlainStreamTurns). The run loop turns until `range(0)` MiB were
// handed on, never waiting (an iteration does what is ready); each iteration
// is timed on the wall clock. "longest_turn_ms" is
// the longest iteration, the most a frame could wait for the stream;
// "MiB_per_s" the rate the body came at.

#include "platform/Log.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlSession.h"
#include "platform/net/UrlTask.h"
#include "platform/net/UrlTaskDelegate.h"
#include "platform/runloop/RunLoop.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMebibyte = size_t{1} << 20;

// The gzip header with the first mebibyte of zeros, then one mebibyte's
// block that stays valid however often it is repeated (a full flush ends
// every back reference).
struct ZeroStream {
    std::string start;
    std::string block;

    ZeroStream()
    {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
        const std::string zeros(kMebibyte, '\0');
        start = deflateAll(stream, zeros);
        block = deflateAll(stream, zeros);
        deflateEnd(&stream);
    }

    static std::string deflateAll(z_stream& stream, const std::string& input)
    {
        std::string out;
        std::vector<unsigned char> buffer(64 * 1024);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, Z_FULL_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || stream.avail_in > 0);
        return out;
    }
};

// Serves one endless response per connection on 127.0.0.1 until it goes.
class StreamServer {
public:
    explicit StreamServer(bool compressed) : compressed_(compressed)
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 4);
        socklen_t length = sizeof address;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~StreamServer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (client_ >= 0)
                ::shutdown(client_, SHUT_RDWR);
        }
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void serve()
    {
        static const ZeroStream zeros;
        while (!stopping_) {
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(mutex_);
                client_ = fd;
            }
            char request[4096];
            ::recv(fd, request, sizeof request, 0);
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            head += compressed_ ? "Content-Encoding: gzip\r\n\r\n" : "\r\n";
            std::string piece;
            for (int i = 0; i < 16; ++i)
                piece += compressed_ ? zeros.block : std::string(64 * 1024, '\0');
            bool ok = sendAll(fd, head + (compressed_ ? zeros.start : std::string()));
            while (ok && !stopping_)
                ok = sendAll(fd, piece);
            std::lock_guard lock(mutex_);
            client_ = -1;
            ::close(fd);
        }
    }

    static bool sendAll(int fd, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t count = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    bool compressed_;
    int listenFd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    int client_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

class CountingDelegate : public platform::UrlTaskDelegate {
public:
    void urlTaskDidReceiveResponse(platform::UrlTask&, const platform::UrlResponse&) override {}
    void urlTaskDidReceiveData(platform::UrlTask&, const uint8_t*, size_t length) override { received += length; }
    void urlTaskDidFinish(platform::UrlTask&) override { ended = true; }
    void urlTaskDidFail(platform::UrlTask&, const platform::UrlError&) override { ended = true; }
    platform::UrlChallenge::Answer urlTaskDidReceiveChallenge(platform::UrlTask&, const platform::UrlChallenge&) override
    {
        return {};
    }

    size_t received = 0;
    bool ended = false;
};

void runStream(benchmark::State& state, bool compressed)
{
    using Clock = std::chrono::steady_clock;
    platform::Log::setSink([](std::string_view) {});
    platform::RunLoop& loop = platform::RunLoop::main();
    StreamServer server(compressed);
    const size_t wanted = static_cast<size_t>(state.range(0)) * kMebibyte;
    double longest = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto delegate = std::make_shared<CountingDelegate>();
        platform::UrlRequest request;
        request.url = server.url();
        auto task = platform::UrlSession::shared().dataTask(request, delegate);
        const Clock::time_point start = Clock::now();
        task->resume();
        while (delegate->received < wanted && !delegate->ended) {
            const Clock::time_point before = Clock::now();
            loop.iterate(false);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        task->cancel();
        if (delegate->ended)
            state.SkipWithError("the stream ended");
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["MiB_per_s"] = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()) / seconds;
    platform::Log::setSink(nullptr);
}

void BM_CompressedStreamTurns(benchmark::State& state)
{
    runStream(state, true);
}
BENCHMARK(BM_CompressedStreamTurns)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainStreamTurns(benchmark::State& state)
{
    runStream(state, false);
}
BENCHMARK(BM_PlainStreamTurns)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
