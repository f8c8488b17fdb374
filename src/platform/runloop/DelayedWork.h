#pragma once

#include <functional>
#include <memory>

namespace platform {

// Work for the main queue after a number of seconds on the platform clock:
// real seconds normally, virtual ones under the virtual clock (fixed-step
// runs, tests), where it becomes due as the clock is advanced and runs at
// the next run-loop iteration after that. Unlike script timers it does not
// depend on any display link, so it goes on while the script view is paused
// or the game has stopped its frame loop. What the block captures is held
// until it has run or been cancelled; the returned handle need not be kept.
// Work due at the same time runs in the order it was scheduled. Main thread
// only.
class DelayedWork : public std::enable_shared_from_this<DelayedWork> {
public:
    static std::shared_ptr<DelayedWork> after(double seconds, std::function<void()> block);

    // Drops the block unrun; nothing once it has run.
    void cancel();
    bool isPending() const;
    double dueTime() const { return due_; }

    // Scheduled and not yet run (tests).
    static size_t pendingCount();

    DelayedWork(double due, unsigned long long order, std::function<void()> block)
        : due_(due), order_(order), block_(std::move(block))
    {
    }

private:
    friend class DelayedWorkScheduler;
    double due_;
    unsigned long long order_;
    std::function<void()> block_;
};

} // namespace platform
