#include "platform/runloop/NotificationCenter.h"

#include "platform/Value.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::State {
    // A member type: one of an anonymous namespace would give the state's
    // members a linkage apart from the state's own.
    struct Registration {
        const void* observer = nullptr;
        std::string name;
        const void* sender = nullptr;
        NotificationCenter::Callback callback;
        // Cleared on removal: a post that took its snapshot earlier skips it.
        std::atomic<bool> alive{true};
    };

    std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> registrations; // in the order added
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers owned by static objects leave it at exit.
    static NotificationCenter* instance = new NotificationCenter();
    return *instance;
}

NotificationCenter::NotificationCenter()
    : state_(std::make_unique<State>())
{
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback, const void* sender)
{
    auto registration = std::make_shared<State::Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->sender = sender;
    registration->callback = std::move(callback);
    std::lock_guard lock(state_->mutex);
    state_->registrations.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->registrations, [&](const std::shared_ptr<State::Registration>& registration) {
        if (registration->observer != observer || registration->name != name)
            return false;
        registration->alive = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->registrations, [&](const std::shared_ptr<State::Registration>& registration) {
        if (registration->observer != observer)
            return false;
        registration->alive = false;
        return true;
    });
}

// Callbacks run without the lock, so they may post, add and remove. An
// observer removed by an earlier callback of the same post is skipped; one
// removed on another thread while its callback is about to start may still
// be called once.
void NotificationCenter::post(const std::string& name, const void* sender, std::shared_ptr<const Value> userInfo,
                              std::shared_ptr<const NotificationPayload> payload)
{
    std::vector<std::shared_ptr<State::Registration>> matching;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& registration : state_->registrations) {
            if (registration->name == name && (!registration->sender || registration->sender == sender))
                matching.push_back(registration);
        }
    }
    if (matching.empty())
        return;
    const Notification notification{name, sender, std::move(userInfo), std::move(payload)};
    for (const auto& registration : matching) {
        if (registration->alive && registration->callback)
            registration->callback(notification);
    }
}

} // namespace platform
