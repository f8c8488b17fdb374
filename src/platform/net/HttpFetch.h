#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A blocking GET over HTTP or HTTPS, for background queues: one transfer
// (CurlTransfer, with its redirect, protocol and TLS policy) performed on
// the calling thread, with a time-out on the whole request. Safe from any
// thread; never call it on the main thread.
class HttpFetch {
public:
    static constexpr double kDefaultTimeoutSeconds = 60;
    // A body larger than this fails the fetch instead of filling memory.
    static constexpr size_t kMaxBodyBytes = 256u * 1024 * 1024;

    struct Response {
        bool ok = false;    // transfer completed with a 2xx status
        long status = 0;    // HTTP status, 0 when none arrived
        std::vector<uint8_t> body;
        std::string error;  // why it failed, for logs
    };

    static bool isHttpUrl(const std::string& text);
    // While set, fetches end at once and new ones fail: quitting must not
    // wait for a server that never answers.
    static void setCancelled(bool cancelled);
    static Response get(const std::string& url, double timeoutSeconds = kDefaultTimeoutSeconds);
};

} // namespace platform
