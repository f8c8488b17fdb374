#include "platform/runloop/OperationQueue.h"

#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/RunLoop.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace platform {

namespace {
std::atomic<size_t> backgroundOperations{0};
std::atomic<OperationQueue::BackgroundIdleObserver> backgroundIdleObserver{nullptr};

// A serial queue's operation has left it, run or dropped.
void backgroundOperationDone()
{
    if (backgroundOperations.fetch_sub(1) != 1)
        return;
    if (OperationQueue::BackgroundIdleObserver observer = backgroundIdleObserver.load())
        observer();
}
} // namespace

struct OperationQueue::Core : std::enable_shared_from_this<Core> {
    struct Entry {
        std::shared_ptr<Operation> operation;
        uint64_t sequence = 0;
    };

    Core(bool isMain, std::string name)
        : isMain(isMain)
        , name(std::move(name))
    {
    }

    const bool isMain;
    const std::string name;

    mutable std::mutex mutex;
    // Signalled whenever an operation finishes or may have become ready.
    std::condition_variable changed;
    std::deque<Entry> pending; // added, not started; in the order added
    uint64_t nextSequence = 0;
    size_t running = 0;
    bool stopping = false;        // serial: the queue object is gone
    bool drainScheduled = false;  // main: a drain is queued on the run loop
    std::thread::id workerThread; // serial

    std::function<void()> wakeFunction()
    {
        return [weak = weak_from_this()] {
            if (std::shared_ptr<Core> core = weak.lock())
                core->wake();
        };
    }

    // From any thread.
    void wake()
    {
        if (!isMain) {
            std::lock_guard lock(mutex);
            changed.notify_all();
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (drainScheduled)
                return;
            drainScheduled = true;
        }
        RunLoop::main().invoke([core = shared_from_this()] { core->drain(); });
    }

    // The first ready operation added before `sequenceLimit`. Under the lock.
    std::shared_ptr<Operation> takeReady(uint64_t sequenceLimit)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->sequence >= sequenceLimit)
                break;
            if (it->operation->isReady()) {
                std::shared_ptr<Operation> operation = std::move(it->operation);
                pending.erase(it);
                return operation;
            }
        }
        return nullptr;
    }

    void runOne(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Operation>& operation)
    {
        ++running;
        lock.unlock();
        operation->start();
        lock.lock();
        --running;
        changed.notify_all();
    }

    // Main queue, on the main thread: runs the operations that were ready
    // when this iteration began. Later ones woke the queue and get a drain
    // of their own at a coming iteration.
    void drain()
    {
        std::unique_lock lock(mutex);
        drainScheduled = false;
        const uint64_t limit = nextSequence;
        while (std::shared_ptr<Operation> operation = takeReady(limit))
            runOne(lock, operation);
    }

    // Serial queue, on its worker thread, until the queue object is gone and
    // every operation it was given has finished.
    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (std::shared_ptr<Operation> operation = takeReady(std::numeric_limits<uint64_t>::max())) {
                runOne(lock, operation);
                lock.unlock();
                backgroundOperationDone();
                lock.lock();
                continue;
            }
            if (stopping && pending.empty())
                return;
            changed.wait(lock);
        }
    }

    bool isEmpty() const
    {
        return pending.empty() && running == 0;
    }
};

struct OperationQueue::State {
    std::shared_ptr<Core> core;
    std::thread worker;
};

OperationQueue& OperationQueue::main()
{
    // Never destroyed: operations finishing on other threads may still wake
    // it while static objects are torn down.
    static OperationQueue* instance = new OperationQueue(true, "main");
    return *instance;
}

std::shared_ptr<OperationQueue> OperationQueue::createSerial(std::string name)
{
    return std::shared_ptr<OperationQueue>(new OperationQueue(false, std::move(name)));
}

OperationQueue::OperationQueue(bool isMain, std::string name)
    : state_(std::make_unique<State>())
{
    state_->core = std::make_shared<Core>(isMain, std::move(name));
    if (isMain) {
        // Ties the main run loop to this thread if nothing did before.
        RunLoop::main();
        return;
    }
    std::shared_ptr<Core> core = state_->core;
    state_->worker = std::thread([core] {
        // Thread names are limited to 15 characters.
        pthread_setname_np(pthread_self(), core->name.substr(0, 15).c_str());
        core->work();
    });
    std::lock_guard lock(core->mutex);
    core->workerThread = state_->worker.get_id();
}

// A serial queue cancels nothing: the worker finishes every operation it was
// given (waiting for their dependencies) before it is joined. Released from
// inside one of its own operations, the worker is detached instead and ends
// on its own once drained.
OperationQueue::~OperationQueue()
{
    if (!state_->worker.joinable())
        return;
    {
        std::lock_guard lock(state_->core->mutex);
        state_->core->stopping = true;
        state_->core->changed.notify_all();
    }
    if (state_->worker.get_id() == std::this_thread::get_id())
        state_->worker.detach();
    else
        state_->worker.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    Core& core = *state_->core;
    if (!operation) {
        Log::line("OperationQueue " + core.name + ": ignored a null operation");
        return;
    }
    if (!operation->attachToQueue(core.wakeFunction(), core.isMain)) {
        // A cancelled operation that was in no queue is finished already:
        // there is nothing left to run.
        if (!operation->isFinished())
            Log::line("OperationQueue " + core.name + ": ignored an operation that is already in a queue");
        return;
    }
    {
        std::lock_guard lock(core.mutex);
        // Counted before the worker can take it, so the count never drops
        // below what is left.
        if (!core.isMain)
            ++backgroundOperations;
        core.pending.push_back({std::move(operation), core.nextSequence++});
    }
    core.wake();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> block)
{
    std::shared_ptr<Operation> operation = Operation::create(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations()
{
    std::vector<std::shared_ptr<Operation>> operations;
    {
        std::lock_guard lock(state_->core->mutex);
        for (const Core::Entry& entry : state_->core->pending)
            operations.push_back(entry.operation);
    }
    // Outside the lock: cancelling wakes this queue.
    for (const auto& operation : operations)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    Core& core = *state_->core;
    if (core.isMain && RunLoop::main().isCurrentThreadMain()) {
        // Called from inside a main-queue operation, the operations that are
        // running further up this stack cannot finish before we return.
        size_t runningAbove;
        {
            std::lock_guard lock(core.mutex);
            runningAbove = core.running;
        }
        // An outer drain may be waiting on this stack with ready operations
        // still in hand: a fresh drain runs them from inside the wait.
        core.wake();
        RunLoop::main().runUntil(
            [&core, runningAbove] {
                std::lock_guard lock(core.mutex);
                return core.pending.empty() && core.running <= runningAbove;
            },
            std::numeric_limits<double>::infinity());
        return;
    }
    std::unique_lock lock(core.mutex);
    if (!core.isMain && core.workerThread == std::this_thread::get_id()) {
        Log::line("OperationQueue " + core.name + ": waitUntilAllOperationsAreFinished() on its own thread would never return; ignored");
        return;
    }
    core.changed.wait(lock, [&core] { return core.isEmpty(); });
}

size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(state_->core->mutex);
    return state_->core->pending.size() + state_->core->running;
}

bool OperationQueue::isMainQueue() const
{
    return state_->core->isMain;
}

size_t OperationQueue::backgroundOperationCount()
{
    return backgroundOperations.load();
}

void OperationQueue::setBackgroundIdleObserver(BackgroundIdleObserver observer)
{
    backgroundIdleObserver = observer;
}

} // namespace platform
