#pragma once

#include <functional>
#include <memory>

namespace platform {

// Watches a file descriptor from the main run loop (sockets of the network
// services). Events and revents are poll(2) bits. The callback returns false
// to stop watching. Released means removed. A descriptor that turns out to be
// closed (POLLNVAL) is logged and no longer watched. Main thread only.
class FileDescriptorSource {
public:
    static std::unique_ptr<FileDescriptorSource> watch(int fd, short events, std::function<bool(short revents)> callback);
    ~FileDescriptorSource();

    void setEvents(short events);
    void remove();

private:
    FileDescriptorSource() = default;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
