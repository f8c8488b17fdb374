#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Operation;

// The main queue runs operations on the main run loop; a serial queue runs
// them one at a time on a worker thread of its own, in the order added
// (an operation whose dependencies are not finished waits; later ready ones
// may pass it).
class OperationQueue {
public:
    static OperationQueue& main();
    static std::shared_ptr<OperationQueue> createSerial(std::string name);
    // A serial queue cancels nothing: it waits until every operation given to
    // it has finished (dependencies included), then joins its thread.
    ~OperationQueue();

    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(std::function<void()> block);

    void cancelAllOperations();
    // Blocks until every operation added so far has finished. On the main
    // queue this iterates the main run loop instead of blocking.
    void waitUntilAllOperationsAreFinished();
    size_t operationCount() const;
    bool isMainQueue() const;

    // The operations that every serial queue holds, waiting or running: the
    // work under way off the main thread. From any thread.
    static size_t backgroundOperationCount();
    // Called on a worker thread each time the serial queues are left with no
    // operation (a waiter on the main thread learns it may go on). One
    // observer; null removes it.
    using BackgroundIdleObserver = void (*)();
    static void setBackgroundIdleObserver(BackgroundIdleObserver observer);

private:
    OperationQueue(bool isMain, std::string name);
    // Shared with the worker thread and with the operations' wake functions,
    // so it outlives a queue released from inside one of its operations.
    struct Core;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
