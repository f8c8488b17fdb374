#pragma once

#include <memory>
#include <utility>

// Forwards calls to a target it does not hold, so that whoever holds the
// proxy (a display link, the notification centre, a load completion) never
// keeps the target alive. The target clears itself from its proxy before it
// goes; a call through a cleared proxy does nothing.
template <typename T>
class QZNonRetainingProxy {
public:
    static std::shared_ptr<QZNonRetainingProxy> proxyWithTarget(T* target)
    {
        return std::shared_ptr<QZNonRetainingProxy>(new QZNonRetainingProxy(target));
    }

    T* target() const { return target_; }
    void clearTarget() { target_ = nullptr; }

    template <typename F>
    void forward(F&& call) const
    {
        if (target_)
            std::forward<F>(call)(*target_);
    }

private:
    explicit QZNonRetainingProxy(T* target) : target_(target) {}
    T* target_;
};
