#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A unit of work for an OperationQueue. It runs once all its dependencies
// have finished (a cancelled operation counts as finished). A cancelled
// operation that has not started never runs its block. Thread-safe.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    static std::shared_ptr<Operation> create(std::function<void()> block);
    ~Operation();

    void addDependency(std::shared_ptr<Operation> dependency);

    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    bool isReady() const;

    // Blocks until finished. On the main thread, for an operation of the main
    // queue, it runs the main loop instead (it would never finish otherwise).
    void waitUntilFinished();

private:
    friend class OperationQueue;
    Operation() = default;

    // For OperationQueue. attachToQueue gives the operation the function that
    // makes its queue look again (called from any thread when it is cancelled
    // or a dependency finishes); false when it is already queued or finished.
    bool attachToQueue(std::function<void()> wakeQueue, bool mainQueue);
    // Runs the block, or only finishes when cancelled; on the queue's thread.
    void start();
    void finish();
    void notifyChanged();
    bool dependsOn(const Operation* other) const;

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
