#include "platform/runloop/DelayedWork.h"

#include "platform/GuardedCall.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

// Keeps the pending work ordered by due time and keeps one wake-up armed
// for the earliest: a real run-loop timer on the real clock, the clock's
// advance observer on the virtual one.
class DelayedWorkScheduler {
public:
    static DelayedWorkScheduler& shared()
    {
        static DelayedWorkScheduler scheduler;
        return scheduler;
    }

    void add(std::shared_ptr<DelayedWork> work)
    {
        auto position = std::upper_bound(pending_.begin(), pending_.end(), work, [](const auto& a, const auto& b) {
            return a->due_ < b->due_ || (a->due_ == b->due_ && a->order_ < b->order_);
        });
        pending_.insert(position, std::move(work));
        arm();
    }

    void remove(const DelayedWork* work)
    {
        auto it = std::find_if(pending_.begin(), pending_.end(), [work](const auto& p) { return p.get() == work; });
        if (it != pending_.end())
            pending_.erase(it);
    }

    bool contains(const DelayedWork* work) const
    {
        return std::any_of(pending_.begin(), pending_.end(), [work](const auto& p) { return p.get() == work; });
    }

    size_t count() const { return pending_.size(); }
    unsigned long long nextOrder() { return ++order_; }

    // Runs what is due, each block once, in due order. Work scheduled by a
    // block for "now" runs in this pass too, as it is due.
    void runDue()
    {
        checkQueued_ = false;
        while (!pending_.empty() && pending_.front()->due_ <= Clock::now()) {
            std::shared_ptr<DelayedWork> work = pending_.front();
            pending_.erase(pending_.begin());
            std::function<void()> block = std::move(work->block_);
            work->block_ = nullptr;
            if (block)
                guardedCall("DelayedWork: the block", block);
        }
        arm();
    }

    static void clockAdvanced()
    {
        DelayedWorkScheduler& self = shared();
        if (self.checkQueued_ || self.pending_.empty() || self.pending_.front()->due_ > Clock::now())
            return;
        self.checkQueued_ = true;
        RunLoop::main().invoke([] { shared().runDue(); });
    }

private:
    DelayedWorkScheduler() { Clock::setAdvanceObserver(&DelayedWorkScheduler::clockAdvanced); }

    void arm()
    {
        timer_.reset();
        if (pending_.empty())
            return;
        const double wait = pending_.front()->due_ - Clock::now();
        if (Clock::isVirtual()) {
            // Virtual time moves only by advance(); work already due runs at
            // the next iteration.
            if (wait <= 0)
                clockAdvanced();
            return;
        }
        timer_ = RunLoopTimer::schedule(std::max(0.0, wait), false, [] { shared().runDue(); });
    }

    std::vector<std::shared_ptr<DelayedWork>> pending_;
    std::shared_ptr<RunLoopTimer> timer_;
    unsigned long long order_ = 0;
    bool checkQueued_ = false;
};

std::shared_ptr<DelayedWork> DelayedWork::after(double seconds, std::function<void()> block)
{
    // NaN and negative delays mean "as soon as possible"; a huge one is kept
    // as it is (it never comes).
    const double delay = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    DelayedWorkScheduler& scheduler = DelayedWorkScheduler::shared();
    auto work = std::make_shared<DelayedWork>(Clock::now() + delay, scheduler.nextOrder(), std::move(block));
    scheduler.add(work);
    return work;
}

void DelayedWork::cancel()
{
    block_ = nullptr;
    DelayedWorkScheduler::shared().remove(this);
}

bool DelayedWork::isPending() const
{
    return DelayedWorkScheduler::shared().contains(this);
}

size_t DelayedWork::pendingCount()
{
    return DelayedWorkScheduler::shared().count();
}

} // namespace platform
