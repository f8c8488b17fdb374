#include "platform/runloop/Operation.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"

#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

namespace platform {

// Lock order: a queue's lock may be held while an operation's lock is taken
// (readiness checks), never the other way round; and no two operations'
// locks are held at once. Wake functions are always called with no lock held.
struct Operation::State {
    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    std::function<void()> block;
    std::vector<std::shared_ptr<Operation>> dependencies;
    std::vector<std::weak_ptr<Operation>> dependents;
    std::function<void()> wakeQueue;
    bool inQueue = false;
    bool onMainQueue = false;
    bool cancelled = false;
    bool executing = false;
    bool finished = false;
    std::thread::id executingThread;
};

std::shared_ptr<Operation> Operation::create(std::function<void()> block)
{
    std::shared_ptr<Operation> operation(new Operation());
    operation->state_ = std::make_unique<State>();
    operation->state_->block = std::move(block);
    return operation;
}

Operation::~Operation() = default;

void Operation::addDependency(std::shared_ptr<Operation> dependency)
{
    if (!dependency) {
        Log::line("Operation: ignored a null dependency");
        return;
    }
    if (dependency.get() == this || dependency->dependsOn(this)) {
        Log::line("Operation: ignored a dependency that would make a cycle");
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        if (state_->executing || state_->finished)
            return;
        state_->dependencies.push_back(dependency);
    }
    {
        std::lock_guard lock(dependency->state_->mutex);
        dependency->state_->dependents.push_back(weak_from_this());
    }
    // The dependency may have finished before it knew about us, and then it
    // has woken no one.
    if (dependency->isFinished() || dependency->isCancelled())
        notifyChanged();
}

bool Operation::dependsOn(const Operation* other) const
{
    std::vector<std::shared_ptr<Operation>> stack;
    std::unordered_set<const Operation*> seen;
    {
        std::lock_guard lock(state_->mutex);
        stack = state_->dependencies;
    }
    while (!stack.empty()) {
        std::shared_ptr<Operation> next = std::move(stack.back());
        stack.pop_back();
        if (next.get() == other)
            return true;
        if (!seen.insert(next.get()).second)
            continue;
        std::lock_guard lock(next->state_->mutex);
        stack.insert(stack.end(), next->state_->dependencies.begin(), next->state_->dependencies.end());
    }
    return false;
}

void Operation::cancel()
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled || state_->finished)
            return;
        state_->cancelled = true;
        // With no queue to reach it, nothing else would ever finish it.
        if (!state_->inQueue && !state_->executing) {
            state_->finished = true;
            state_->block = nullptr;
            state_->dependencies.clear();
            state_->finishedChanged.notify_all();
        }
    }
    notifyChanged();
}

bool Operation::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

bool Operation::isExecuting() const
{
    std::lock_guard lock(state_->mutex);
    return state_->executing;
}

bool Operation::isFinished() const
{
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool Operation::isReady() const
{
    std::vector<std::shared_ptr<Operation>> dependencies;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->finished || state_->executing)
            return false;
        // A cancelled operation is ready so that its queue can drop it.
        if (state_->cancelled)
            return true;
        dependencies = state_->dependencies;
    }
    for (const auto& dependency : dependencies) {
        if (!dependency->isFinished() && !dependency->isCancelled())
            return false;
    }
    return true;
}

void Operation::waitUntilFinished()
{
    bool onMainQueue;
    std::function<void()> wakeQueue;
    {
        std::unique_lock lock(state_->mutex);
        if (state_->finished)
            return;
        if (state_->executing && state_->executingThread == std::this_thread::get_id()) {
            Log::line("Operation: waitUntilFinished() inside the operation's own block returns at once");
            return;
        }
        onMainQueue = state_->onMainQueue;
        wakeQueue = state_->wakeQueue;
        if (!onMainQueue || !RunLoop::main().isCurrentThreadMain()) {
            state_->finishedChanged.wait(lock, [this] { return state_->finished; });
            return;
        }
    }
    // Blocking here would keep the main queue from ever running it: run the
    // loop instead, with a fresh drain in case an outer one on this stack
    // holds it.
    if (wakeQueue)
        wakeQueue();
    RunLoop::main().runUntil([this] { return isFinished(); }, std::numeric_limits<double>::infinity());
}

bool Operation::attachToQueue(std::function<void()> wakeQueue, bool mainQueue)
{
    std::lock_guard lock(state_->mutex);
    if (state_->inQueue || state_->finished || state_->executing)
        return false;
    state_->inQueue = true;
    state_->onMainQueue = mainQueue;
    state_->wakeQueue = std::move(wakeQueue);
    return true;
}

void Operation::start()
{
    std::function<void()> block;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->finished || state_->executing)
            return;
        if (!state_->cancelled) {
            state_->executing = true;
            state_->executingThread = std::this_thread::get_id();
            block = std::move(state_->block);
        }
        state_->block = nullptr;
    }
    guardedCall("Operation: the block", block);
    // The block's captures go before anyone learns that it finished.
    block = nullptr;
    finish();
}

void Operation::finish()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->executing = false;
        state_->finished = true;
        // Finished operations no longer need theirs; long chains are freed.
        state_->dependencies.clear();
        state_->finishedChanged.notify_all();
    }
    notifyChanged();
}

// Wakes this operation's queue and the queues of the operations that wait
// for it, so they look at readiness again.
void Operation::notifyChanged()
{
    std::function<void()> wakeOwn;
    std::vector<std::weak_ptr<Operation>> dependents;
    {
        std::lock_guard lock(state_->mutex);
        wakeOwn = state_->wakeQueue;
        dependents = state_->dependents;
    }
    if (wakeOwn)
        wakeOwn();
    for (const auto& weak : dependents) {
        std::shared_ptr<Operation> dependent = weak.lock();
        if (!dependent)
            continue;
        std::function<void()> wake;
        {
            std::lock_guard lock(dependent->state_->mutex);
            if (dependent->state_->finished)
                continue;
            wake = dependent->state_->wakeQueue;
        }
        if (wake)
            wake();
    }
}

} // namespace platform
