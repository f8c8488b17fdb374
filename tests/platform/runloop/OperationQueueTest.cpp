#include "platform/runloop/OperationQueue.h"

#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/RunLoop.h"

#include "support/RunLoopWait.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::Operation;
using platform::OperationQueue;
using platform::RunLoop;

namespace {

// A latch a test opens to let a blocked operation go on.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// An order log written from several threads.
class Trace {
public:
    void add(const std::string& step)
    {
        std::lock_guard lock(mutex_);
        steps_.push_back(step);
    }
    std::vector<std::string> steps() const
    {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

bool runUntil(const std::function<bool()>& done)
{
    return RunLoop::main().runUntil(done, generousTimeout);
}

// The main run loop belongs to the first thread that asks for it: make sure
// that is the test's thread before any helper thread touches the main queue.
class OperationQueueTest : public testing::Test {
protected:
    void SetUp() override { RunLoop::main(); }
};

TEST_F(OperationQueueTest, SerialQueueRunsInOrderOneAtATimeOnOneWorkerThread)
{
    auto queue = OperationQueue::createSerial("serial-order");
    EXPECT_FALSE(queue->isMainQueue());
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    for (int i = 0; i < 50; ++i) {
        queue->addOperation([&, i] {
            const int now = ++concurrent;
            int seen = maxConcurrent.load();
            while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) {
            }
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            --concurrent;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxConcurrent.load(), 1);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(OperationQueueTest, ReadyOperationPassesOneWaitingForALaterDependency)
{
    auto queue = OperationQueue::createSerial("serial-deps");
    Trace trace;
    Gate gate;
    queue->addOperation([&] { gate.wait(); }); // holds the worker while the rest is added
    auto first = Operation::create([&] { trace.add("first"); });
    auto second = Operation::create([&] { trace.add("second"); });
    auto third = Operation::create([&] { trace.add("third"); });
    first->addDependency(third);
    queue->addOperation(first);
    queue->addOperation(second);
    queue->addOperation(third);
    EXPECT_FALSE(first->isReady());
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"second", "third", "first"}));
}

TEST_F(OperationQueueTest, MainQueueRunsOnTheMainThreadFromTheRunLoop)
{
    OperationQueue& queue = OperationQueue::main();
    EXPECT_TRUE(queue.isMainQueue());
    bool onMain = false;
    auto operation = queue.addOperation([&] { onMain = RunLoop::main().isCurrentThreadMain(); });
    EXPECT_FALSE(operation->isFinished()); // not inline
    EXPECT_TRUE(runUntil([&] { return operation->isFinished(); }));
    EXPECT_TRUE(onMain);
}

TEST_F(OperationQueueTest, MainQueueOperationsAddedFromAnotherThreadRunInOrder)
{
    std::vector<int> order;
    std::thread adder([&] {
        for (int i = 0; i < 100; ++i)
            OperationQueue::main().addOperation([&, i] { order.push_back(i); });
    });
    adder.join();
    OperationQueue::main().waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(OperationQueueTest, MainOperationDependingOnABackgroundOneRunsAfterIt)
{
    auto background = OperationQueue::createSerial("background");
    Trace trace;
    Gate gate;
    auto slow = Operation::create([&] {
        gate.wait();
        trace.add("background");
    });
    auto onMain = Operation::create([&] { trace.add("main"); });
    onMain->addDependency(slow);
    OperationQueue::main().addOperation(onMain);
    background->addOperation(slow);
    // The main operation must not run while its dependency is held.
    for (int i = 0; i < 20; ++i)
        RunLoop::main().iterate(false);
    EXPECT_FALSE(onMain->isFinished());
    EXPECT_EQ(OperationQueue::main().operationCount(), 1u);
    gate.open();
    EXPECT_TRUE(runUntil([&] { return onMain->isFinished(); }));
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"background", "main"}));
}

TEST_F(OperationQueueTest, BackgroundOperationDependingOnAMainOneRunsAfterIt)
{
    auto background = OperationQueue::createSerial("background");
    Trace trace;
    auto onMain = Operation::create([&] { trace.add("main"); });
    auto later = Operation::create([&] { trace.add("background"); });
    later->addDependency(onMain);
    background->addOperation(later);
    OperationQueue::main().addOperation(onMain);
    EXPECT_TRUE(runUntil([&] { return onMain->isFinished(); }));
    later->waitUntilFinished();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"main", "background"}));
}

TEST_F(OperationQueueTest, CancelledBeforeStartNeverRunsAndFinishesWhenTheQueueReachesIt)
{
    auto queue = OperationQueue::createSerial("cancel");
    Gate gate;
    std::atomic<bool> ran{false};
    queue->addOperation([&] { gate.wait(); });
    auto victim = queue->addOperation([&] { ran = true; });
    victim->cancel();
    EXPECT_TRUE(victim->isCancelled());
    EXPECT_FALSE(victim->isFinished()); // the queue has not reached it yet
    gate.open();
    victim->waitUntilFinished();
    EXPECT_TRUE(victim->isFinished());
    EXPECT_FALSE(ran);
}

TEST_F(OperationQueueTest, CancelledOutsideAQueueFinishesAtOnceAndAddingItLaterRunsNothing)
{
    bool ran = false;
    auto operation = Operation::create([&] { ran = true; });
    operation->cancel();
    EXPECT_TRUE(operation->isFinished());
    OperationQueue::main().addOperation(operation);
    EXPECT_EQ(OperationQueue::main().operationCount(), 0u);
    operation->waitUntilFinished();
    EXPECT_FALSE(ran);
}

TEST_F(OperationQueueTest, CancelledDependencyCountsAsFinished)
{
    auto dependency = Operation::create([] {});
    auto dependent = Operation::create([] {});
    dependent->addDependency(dependency);
    EXPECT_FALSE(dependent->isReady());
    dependency->cancel();
    EXPECT_TRUE(dependent->isReady());
}

TEST_F(OperationQueueTest, CancellingAQueuedDependencyLetsTheDependentRun)
{
    auto queue = OperationQueue::createSerial("cancel-dependency");
    auto never = Operation::create([] {}); // in no queue
    auto other = queue->addOperation([] {});
    auto dependent = Operation::create([] {});
    dependent->addDependency(never);
    queue->addOperation(dependent);
    other->waitUntilFinished();
    EXPECT_FALSE(dependent->isFinished());
    never->cancel();
    dependent->waitUntilFinished();
    EXPECT_FALSE(dependent->isCancelled());
}

TEST_F(OperationQueueTest, CancelAllOperationsCancelsTheQueuedOnes)
{
    auto queue = OperationQueue::createSerial("cancel-all");
    Gate gate;
    Gate started;
    std::atomic<int> ran{0};
    std::atomic<bool> blockerSawCancel{false};
    std::shared_ptr<Operation> blocker;
    blocker = Operation::create([&] {
        started.open();
        gate.wait();
        blockerSawCancel = blocker->isCancelled();
    });
    queue->addOperation(blocker);
    std::vector<std::shared_ptr<Operation>> queued;
    for (int i = 0; i < 10; ++i)
        queued.push_back(queue->addOperation([&] { ++ran; }));
    started.wait();
    queue->cancelAllOperations();
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_FALSE(blockerSawCancel); // already running: not in the queue any more
    for (const auto& operation : queued) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
    }
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST_F(OperationQueueTest, OperationCountCountsTheUnfinished)
{
    auto queue = OperationQueue::createSerial("count");
    Gate gate;
    auto blocker = queue->addOperation([&] { gate.wait(); });
    queue->addOperation([] {});
    queue->addOperation([] {});
    EXPECT_EQ(queue->operationCount(), 3u);
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST_F(OperationQueueTest, MainQueueWaitOnTheMainThreadRunsTheLoopUntilEverythingFinished)
{
    auto background = OperationQueue::createSerial("background");
    std::vector<std::string> order; // main thread only
    Gate gate;
    auto fetched = Operation::create([&] { gate.wait(); });
    auto use = Operation::create([&] { order.push_back("use"); });
    use->addDependency(fetched);
    OperationQueue::main().addOperation(use);
    OperationQueue::main().addOperation([&] {
        order.push_back("plain");
        gate.open();
    });
    background->addOperation(fetched);
    OperationQueue::main().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(OperationQueue::main().operationCount(), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"plain", "use"}));
}

TEST_F(OperationQueueTest, MainQueueWaitFromAnotherThreadBlocksUntilTheLoopRanThem)
{
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i)
        OperationQueue::main().addOperation([&] { ++ran; });
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        OperationQueue::main().waitUntilAllOperationsAreFinished();
        waited = true;
        RunLoop::main().wakeUp(); // so the loop below looks again
    });
    EXPECT_TRUE(runUntil([&] { return waited.load(); }));
    waiter.join();
    EXPECT_EQ(ran.load(), 5);
}

TEST_F(OperationQueueTest, MainQueueWaitInsideAMainOperationRunsTheOthersAndReturns)
{
    std::vector<std::string> order;
    auto outer = OperationQueue::main().addOperation([&] {
        order.push_back("outer(");
        OperationQueue::main().waitUntilAllOperationsAreFinished();
        order.push_back(")");
    });
    OperationQueue::main().addOperation([&] { order.push_back("second"); });
    OperationQueue::main().addOperation([&] { order.push_back("third"); });
    EXPECT_TRUE(runUntil([&] { return outer->isFinished(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"outer(", "second", "third", ")"}));
}

TEST_F(OperationQueueTest, WaitUntilFinishedFromAnotherThreadForAMainOperation)
{
    auto operation = OperationQueue::main().addOperation([] {});
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        operation->waitUntilFinished();
        waited = true;
        RunLoop::main().wakeUp();
    });
    EXPECT_TRUE(runUntil([&] { return waited.load(); }));
    waiter.join();
}

TEST_F(OperationQueueTest, WaitUntilFinishedOnTheMainThreadForAMainOperationDoesNotDeadlock)
{
    bool ran = false;
    auto operation = OperationQueue::main().addOperation([&] { ran = true; });
    operation->waitUntilFinished();
    EXPECT_TRUE(ran);
}

TEST_F(OperationQueueTest, SerialWaitOnItsOwnWorkerIsLoggedInsteadOfHanging)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    platform::Log::setSink([&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    auto queue = OperationQueue::createSerial("self-wait");
    OperationQueue* raw = queue.get();
    std::shared_ptr<Operation> self;
    self = Operation::create([&] {
        raw->waitUntilAllOperationsAreFinished();
        self->waitUntilFinished();
    });
    queue->addOperation(self);
    queue->waitUntilAllOperationsAreFinished();
    platform::Log::setSink(nullptr);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(OperationQueueTest, ReleasingASerialQueueDrainsItFirst)
{
    std::atomic<int> ran{0};
    auto queue = OperationQueue::createSerial("drain");
    for (int i = 0; i < 20; ++i) {
        queue->addOperation([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ran;
        });
    }
    queue.reset();
    EXPECT_EQ(ran.load(), 20);
}

TEST_F(OperationQueueTest, ReleasingASerialQueueWaitsForADependencyOnAnotherQueue)
{
    auto other = OperationQueue::createSerial("other");
    Gate gate;
    std::atomic<bool> ran{false};
    auto dependency = other->addOperation([&] { gate.wait(); });
    auto queue = OperationQueue::createSerial("waiting");
    auto dependent = Operation::create([&] { ran = true; });
    dependent->addDependency(dependency);
    queue->addOperation(dependent);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.open();
    });
    queue.reset();
    opener.join();
    EXPECT_TRUE(ran);
}

TEST_F(OperationQueueTest, SerialQueueReleasedFromInsideItsOwnOperation)
{
    Gate gate;
    auto queue = OperationQueue::createSerial("self-release");
    queue->addOperation([&] { gate.wait(); });
    // The block holds the queue; once the test lets go, the block's release
    // on the worker is the queue's last reference.
    auto last = queue->addOperation([keep = queue] {});
    queue.reset();
    gate.open();
    last->waitUntilFinished();
    EXPECT_TRUE(last->isFinished());
}

TEST_F(OperationQueueTest, BlockThatThrowsIsLoggedAndTheQueueGoesOn)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    platform::Log::setSink([&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    auto queue = OperationQueue::createSerial("throw");
    auto thrower = queue->addOperation([] { throw std::runtime_error("queue trouble"); });
    std::atomic<bool> after{false};
    queue->addOperation([&] { after = true; });
    queue->waitUntilAllOperationsAreFinished();
    platform::Log::setSink(nullptr);
    EXPECT_TRUE(thrower->isFinished());
    EXPECT_TRUE(after);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find("queue trouble"), std::string::npos);
}

struct BadInputCase {
    const char* name;
    std::function<void()> act;
};

class OperationBadInputTest : public testing::TestWithParam<BadInputCase> {};

TEST_P(OperationBadInputTest, IsLoggedAndIgnored)
{
    LogCapture log;
    GetParam().act();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationBadInputTest,
    testing::Values(
        BadInputCase{"NullOperation", [] { OperationQueue::main().addOperation(std::shared_ptr<Operation>()); }},
        BadInputCase{"NullDependency", [] { Operation::create([] {})->addDependency(nullptr); }},
        BadInputCase{"SelfDependency",
            [] {
                auto operation = Operation::create([] {});
                operation->addDependency(operation);
            }},
        BadInputCase{"Cycle",
            [] {
                auto a = Operation::create([] {});
                auto b = Operation::create([] {});
                auto c = Operation::create([] {});
                a->addDependency(b);
                b->addDependency(c);
                c->addDependency(a); // logged, ignored
                auto queue = OperationQueue::createSerial("cycle");
                queue->addOperation(a);
                queue->addOperation(b);
                queue->addOperation(c);
                queue->waitUntilAllOperationsAreFinished();
                EXPECT_TRUE(a->isFinished());
            }},
        BadInputCase{"AddedTwice",
            [] {
                auto queue = OperationQueue::createSerial("twice");
                Gate gate;
                queue->addOperation([&] { gate.wait(); });
                int runs = 0;
                auto operation = Operation::create([&] { ++runs; });
                queue->addOperation(operation);
                queue->addOperation(operation);
                gate.open();
                queue->waitUntilAllOperationsAreFinished();
                EXPECT_EQ(runs, 1);
            }}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST_F(OperationQueueTest, StateFlagsThroughTheLifeOfAnOperation)
{
    auto queue = OperationQueue::createSerial("flags");
    std::shared_ptr<Operation> operation;
    std::atomic<bool> executingInside{false};
    std::atomic<bool> readyInside{true};
    operation = Operation::create([&] {
        executingInside = operation->isExecuting();
        readyInside = operation->isReady();
    });
    EXPECT_TRUE(operation->isReady());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());
    queue->addOperation(operation);
    operation->waitUntilFinished();
    EXPECT_TRUE(executingInside);
    EXPECT_FALSE(readyInside);
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isReady());
    EXPECT_FALSE(operation->isCancelled());
}

TEST_F(OperationQueueTest, FinishedOperationReleasesItsBlock)
{
    auto captured = std::make_shared<int>(1);
    auto queue = OperationQueue::createSerial("release");
    auto operation = queue->addOperation([captured] {});
    operation->waitUntilFinished();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(captured.use_count(), 1);
}

} // namespace
