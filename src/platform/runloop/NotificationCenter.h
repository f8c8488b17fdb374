#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Value;

// What a notification may carry besides its user information: objects of
// the layers above, which the platform only passes along. Receivers that
// know the concrete type cast it back (dynamic_cast).
class NotificationPayload {
public:
    virtual ~NotificationPayload() = default;
};

struct Notification {
    std::string name;
    const void* object = nullptr;          // the sender, compared by address only
    std::shared_ptr<const Value> userInfo; // may be null
    std::shared_ptr<const NotificationPayload> payload; // may be null
};

// A synchronous notification centre: post() calls every matching observer
// on the posting thread before it returns, in the order they were added.
// Observers are identified by an address the caller chooses. Removing
// observers (any, the posting one included) from inside a callback is safe.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // sender null means any sender.
    void addObserver(const void* observer, const std::string& name, Callback callback, const void* sender = nullptr);
    void removeObserver(const void* observer, const std::string& name);
    void removeObserver(const void* observer);

    void post(const std::string& name, const void* sender = nullptr, std::shared_ptr<const Value> userInfo = nullptr,
              std::shared_ptr<const NotificationPayload> payload = nullptr);

private:
    NotificationCenter();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
