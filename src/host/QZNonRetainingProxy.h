#pragma once

#include <memory>
#include <utility>

// Forwards calls to a target it does not hold, so that whoever holds the
// proxy (a display link, the notification centre, a load completion) never
// keeps the target alive. The target clears itself from its proxy before it
// goes; a call through a cleared proxy does nothing.
//
// A forwarded call holds the target until it returns: what it does may let
// go of the target's last owner (a binding's script object finalized at an
// allocation inside the call). T is owned through shared_ptr and derives
// from enable_shared_from_this; a target its owners are letting go of gets
// no call.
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
        if (!target_)
            return;
        const auto held = target_->weak_from_this().lock();
        if (held)
            std::forward<F>(call)(*target_);
    }

private:
    explicit QZNonRetainingProxy(T* target) : target_(target) {}
    T* target_;
};
