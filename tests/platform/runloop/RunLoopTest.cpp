#include "platform/runloop/RunLoop.h"

#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using platform::RunLoop;

namespace {

TEST(RunLoopTest, MainThreadIsTheFirstAsker)
{
    RunLoop& loop = RunLoop::main();
    EXPECT_TRUE(loop.isCurrentThreadMain());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = RunLoop::main().isCurrentThreadMain(); }).join();
    EXPECT_FALSE(otherIsMain);
}

TEST(RunLoopTest, InvokeFromMainThreadRunsAtAComingIterationNotInline)
{
    RunLoop& loop = RunLoop::main();
    bool ran = false;
    loop.invoke([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(loop.runUntil([&] { return ran; }, generousTimeout));
}

TEST(RunLoopTest, InvokeFromSeveralThreadsKeepsEachThreadsCallOrderAndRunsOnMain)
{
    RunLoop& loop = RunLoop::main();
    constexpr int threadCount = 6;
    constexpr int callsPerThread = 400;
    std::vector<std::pair<int, int>> seen; // main thread only
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < callsPerThread; ++i) {
                RunLoop::main().invoke([&, t, i] {
                    allOnMain = allOnMain && RunLoop::main().isCurrentThreadMain();
                    seen.emplace_back(t, i);
                });
            }
        });
    }
    EXPECT_TRUE(loop.runUntil([&] { return seen.size() == threadCount * callsPerThread; }, generousTimeout));
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(allOnMain);
    std::vector<int> next(threadCount, 0);
    for (const auto& [t, i] : seen) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST(RunLoopTest, InvokeFromInsideAnInvokedFunctionRunsAfterTheOnesAlreadyQueued)
{
    RunLoop& loop = RunLoop::main();
    std::string order;
    loop.invoke([&] {
        order += 'a';
        RunLoop::main().invoke([&] { order += 'd'; });
    });
    loop.invoke([&] { order += 'b'; });
    loop.invoke([&] { order += 'c'; });
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 4; }, generousTimeout));
    EXPECT_EQ(order, "abcd");
}

TEST(RunLoopTest, NestedLoopInsideAnInvokedFunctionKeepsCallOrder)
{
    RunLoop& loop = RunLoop::main();
    std::string order;
    loop.invoke([&] {
        order += "A(";
        // A nested wait must still run the functions queued after this one,
        // in their order.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return order.find('C') != std::string::npos; }, generousTimeout));
        order += ")";
    });
    loop.invoke([&] { order += 'B'; });
    loop.invoke([&] { order += 'C'; });
    EXPECT_TRUE(loop.runUntil([&] { return order.find(')') != std::string::npos; }, generousTimeout));
    EXPECT_EQ(order, "A(BC)");
}

TEST(RunLoopTest, InvokedFunctionThatThrowsDoesNotStopTheOthers)
{
    RunLoop& loop = RunLoop::main();
    bool after = false;
    loop.invoke([] { throw std::runtime_error("boom"); });
    loop.invoke([&] { after = true; });
    EXPECT_TRUE(loop.runUntil([&] { return after; }, generousTimeout));
}

TEST(RunLoopTest, RunUntilGivesUpAtTheDeadline)
{
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.05));
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0));
    EXPECT_TRUE(RunLoop::main().runUntil([] { return true; }, 0));
}

TEST(RunLoopTest, QuitFromAnotherThreadEndsRun)
{
    RunLoop& loop = RunLoop::main();
    EXPECT_FALSE(loop.isRunning());
    bool runningInside = false;
    std::promise<void> inside;
    loop.invoke([&] {
        runningInside = RunLoop::main().isRunning();
        inside.set_value();
    });
    std::future<void> ran = inside.get_future();
    std::thread quitter([&] {
        ran.wait(); // quit only once run() is under way
        RunLoop::main().quit();
    });
    loop.run();
    quitter.join();
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(loop.isRunning());
}

TEST(RunLoopTest, QuitBeforeRunMakesRunReturnAtOnce)
{
    RunLoop& loop = RunLoop::main();
    loop.quit();
    loop.run(); // would block for ever if the request were lost
    SUCCEED();
}

TEST(RunLoopTest, QuitFromAnInvokedFunctionEndsRun)
{
    RunLoop& loop = RunLoop::main();
    int ran = 0;
    loop.invoke([&] {
        ++ran;
        RunLoop::main().quit();
    });
    loop.run();
    EXPECT_EQ(ran, 1);
}

TEST(RunLoopTest, WakeUpFromAnotherThreadReturnsABlockedIteration)
{
    RunLoop& loop = RunLoop::main();
    // Drain whatever earlier work is pending so the iteration below blocks.
    for (int i = 0; i < 1000 && loop.iterate(false); ++i) {
    }
    std::atomic<bool> stop{false};
    std::thread waker([&] {
        while (!stop.load()) {
            RunLoop::main().wakeUp();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    loop.iterate(true); // returns only because of a wake-up
    stop = true;
    waker.join();
    SUCCEED();
}

} // namespace
