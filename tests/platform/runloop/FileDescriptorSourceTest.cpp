/*
 * Tests for FileDescriptorSource, which watches a descriptor for poll events and calls back on the
 * main run loop. Each test opens a nonblocking pipe and watches one end with an event mask. It
 * then writes, closes or releases to cause an event and drives RunLoop::main() until the callback
 * has run. The checks cover call counts, revents bits and log lines. The callback's boolean result
 * decides whether the watch goes on, and several tests check that false, remove(), reset() or a
 * dead descriptor end further calls.
 */
#include "platform/runloop/FileDescriptorSource.h"

#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"

#include "support/RunLoopWait.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::FileDescriptorSource;
using platform::RunLoop;
using platform::RunLoopTimer;

namespace {

// Both ends are nonblocking, so a drain loop ends on EAGAIN instead of hanging. If pipe2 fails,
// both fields stay -1, which callers can assert on.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    // Setting the field to -1 after closing keeps the destructor from closing the same number
    // again, which may by then belong to another open file.
    void closeRead()
    {
        if (read >= 0)
            close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

TEST(FileDescriptorSourceTest, ReadsWhatAnotherThreadWritesOnTheMainThread)
{
    Pipe p;
    ASSERT_GE(p.read, 0);
    std::string received;
    // ANDed on each call, so a single call off the main thread leaves it false.
    bool onMain = true;
    const std::string message = "hello from a worker";
    // The writer sends one byte every 200 microseconds, so the callback usually sees partial data
    // and fires many times. It returns true until all 19 bytes of the message have arrived, then
    // false to end the watch.
    auto source = FileDescriptorSource::watch(p.read, POLLIN, [&](short revents) {
        onMain = onMain && RunLoop::main().isCurrentThreadMain();
        EXPECT_TRUE(revents & POLLIN);
        char buffer[8];
        ssize_t n;
        // Reading into an 8-byte buffer drains the pipe in chunks until read returns 0 or -1 with
        // EAGAIN.
        while ((n = ::read(p.read, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(n));
        return received.size() < message.size();
    });
    std::thread writer([&] {
        for (char c : message) {
            ASSERT_EQ(::write(p.write, &c, 1), 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return received.size() >= message.size(); }, generousTimeout));
    writer.join();
    EXPECT_EQ(received, message);
    EXPECT_TRUE(onMain);
}

TEST(FileDescriptorSourceTest, ReturningFalseStopsWatching)
{
    Pipe p;
    int calls = 0;
    auto source = FileDescriptorSource::watch(p.read, POLLIN, [&](short) {
        ++calls;
        return false; // leaves the data unread: a live watch would fire again
    });
    ASSERT_EQ(::write(p.write, "x", 1), 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, generousTimeout));
    // Run on after the first call so that a second call, if the watch were still live, would be
    // counted.
    runPast(0.02);
    EXPECT_EQ(calls, 1);
}

enum class StopBy { Remove, Release };

class FileDescriptorSourceStopTest : public testing::TestWithParam<StopBy> {};

// The callback stops its own source while still inside the call, either through remove() or by
// destroying it through reset(). It then returns true. A count of one shows that stopping wins
// over the return value.
TEST_P(FileDescriptorSourceStopTest, StoppingInsideTheCallbackIsSafe)
{
    Pipe p;
    int calls = 0;
    std::unique_ptr<FileDescriptorSource> source;
    source = FileDescriptorSource::watch(p.read, POLLIN, [&](short) {
        ++calls;
        if (GetParam() == StopBy::Remove)
            source->remove();
        else
            source.reset();
        return true;
    });
    ASSERT_EQ(::write(p.write, "x", 1), 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, generousTimeout));
    runPast(0.02);
    EXPECT_EQ(calls, 1);
}

// Gives each instance a readable name instead of a numeric suffix.
INSTANTIATE_TEST_SUITE_P(Ways, FileDescriptorSourceStopTest, testing::Values(StopBy::Remove, StopBy::Release),
    [](const testing::TestParamInfo<StopBy>& info) { return std::string(info.param == StopBy::Remove ? "Remove" : "Release"); });

TEST(FileDescriptorSourceTest, ReleasedSourceNeverFires)
{
    Pipe p;
    int calls = 0;
    auto source = FileDescriptorSource::watch(p.read, POLLIN, [&](short) {
        ++calls;
        return true;
    });
    ASSERT_EQ(::write(p.write, "x", 1), 1);
    // The byte is already pending when the source is released, yet the callback must not run.
    source.reset();
    runPast(0.02);
    EXPECT_EQ(calls, 0);
}

TEST(FileDescriptorSourceTest, SetEventsChangesWhatIsWatched)
{
    Pipe p;
    std::vector<short> seen;
    // No events asked: a writable pipe does not fire.
    auto source = FileDescriptorSource::watch(p.write, 0, [&](short revents) {
        seen.push_back(revents);
        return false;
    });
    runPast(0.02);
    EXPECT_TRUE(seen.empty());
    source->setEvents(POLLOUT);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !seen.empty(); }, generousTimeout));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.front() & POLLOUT);
    source->setEvents(POLLIN); // after it stopped: nothing happens
}

TEST(FileDescriptorSourceTest, ReportsHangUpWhenTheOtherEndCloses)
{
    Pipe p;
    short seen = 0;
    auto source = FileDescriptorSource::watch(p.read, POLLIN, [&](short revents) {
        seen = revents;
        return false;
    });
    // With no data left and the write end closed, poll reports POLLHUP on the read end even though
    // only POLLIN was asked for.
    p.closeWrite();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen != 0; }, generousTimeout));
    EXPECT_TRUE(seen & POLLHUP);
}

TEST(FileDescriptorSourceTest, ClosedDescriptorIsLoggedAndNoLongerWatched)
{
    LogCapture log;
    Pipe p;
    int calls = 0;
    short seen = 0;
    auto source = FileDescriptorSource::watch(p.read, POLLIN, [&](short revents) {
        ++calls;
        seen = revents;
        return true; // a careless callback would keep a dead descriptor spinning
    });
    // Closing the watched descriptor makes poll report POLLNVAL. The source calls back once, logs
    // one line containing "not open", and stops even though the callback returns true.
    p.closeRead();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, generousTimeout));
    runPast(0.02);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen & POLLNVAL);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find("not open"), std::string::npos);
}

TEST(FileDescriptorSourceTest, NegativeDescriptorIsLoggedAndInert)
{
    LogCapture log;
    int calls = 0;
    auto source = FileDescriptorSource::watch(-1, POLLIN, [&](short) {
        ++calls;
        return true;
    });
    // setEvents and remove on a source built from -1 add no log lines beyond the one from watch.
    source->setEvents(POLLOUT);
    runPast(0.01);
    source->remove();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
