#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Calls its callback at every display refresh while it is in the run loop.
// Links fire in the order they were (last) added. Adding, removing and
// invalidating are safe from inside any link's callback, its own included; a
// link removed during a refresh does not fire later in that refresh, one added
// during a refresh first fires at the next. Adding a link that is already in
// the run loop changes nothing. Main thread only.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    static std::shared_ptr<DisplayLink> create(std::function<void()> callback);
    ~DisplayLink();

    void addToRunLoop();
    void removeFromRunLoop();
    // Removes the link for good; later adds do nothing.
    void invalidate();

    bool isInRunLoop() const;
    bool isValid() const;

private:
    friend class DisplayRefresh;
    explicit DisplayLink(std::function<void()> callback);
    std::function<void()> callback_;
    bool valid_ = true;
    bool inRunLoop_ = false;
    // True while the refresh runs the callback: invalidating then keeps the
    // running callback alive until it returns.
    bool firing_ = false;
    uint64_t order_ = 0;
};

} // namespace platform
