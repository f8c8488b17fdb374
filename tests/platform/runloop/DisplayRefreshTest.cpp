#include "platform/runloop/DisplayRefresh.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"

#include "support/RunLoopWait.h"
#include "support/LogCapture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using platform::Clock;
using platform::DisplayLink;
using platform::DisplayRefresh;
using platform::OperationQueue;
using platform::RunLoop;
using platform::RunLoopTimer;
using Mode = platform::DisplayRefresh::Mode;

namespace {

DisplayRefresh& refresh()
{
    return DisplayRefresh::shared();
}

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::RealTime60Hz:
        return "RealTime60Hz";
    case Mode::DisplayRate:
        return "DisplayRate";
    case Mode::Continuous:
        return "Continuous";
    case Mode::FixedStep:
        return "FixedStep";
    case Mode::Manual:
        return "Manual";
    }
    return "?";
}

class DisplayRefreshTest : public testing::Test {
protected:
    void SetUp() override { refresh().setMode(Mode::Manual); }
    void TearDown() override { refresh().setMode(Mode::Manual); }
};

// Named links that write their name to a log at every refresh; one of them
// may act once, during the first refresh.
struct Scene {
    std::map<char, std::shared_ptr<DisplayLink>> links;
    std::string log;
    bool first = true;
    char actor = 0;
    std::function<void(Scene&)> action;

    std::shared_ptr<DisplayLink> make(char name)
    {
        auto link = DisplayLink::create([this, name] {
            log += name;
            if (first && name == actor && action)
                action(*this);
        });
        links[name] = link;
        return link;
    }
    void add(char name) { links.at(name)->addToRunLoop(); }
};

struct InRefreshCase {
    const char* name;
    char actor;
    std::function<void(Scene&)> action;
    const char* firstRefresh;
    const char* secondRefresh;
};

class DisplayRefreshInRefreshTest : public DisplayRefreshTest, public testing::WithParamInterface<InRefreshCase> {};

TEST_P(DisplayRefreshInRefreshTest, ChangesDuringARefreshTakeEffectAsDocumented)
{
    const InRefreshCase& c = GetParam();
    Scene scene;
    scene.actor = c.actor;
    scene.action = c.action;
    for (char name : {'A', 'B', 'C'}) {
        scene.make(name);
        scene.add(name);
    }
    refresh().tick();
    EXPECT_EQ(scene.log, c.firstRefresh);
    scene.first = false;
    scene.log.clear();
    refresh().tick();
    EXPECT_EQ(scene.log, c.secondRefresh);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayRefreshInRefreshTest,
    testing::Values(
        InRefreshCase{"NothingChanges", 0, nullptr, "ABC", "ABC"},
        InRefreshCase{"ARemovesB", 'A', [](Scene& s) { s.links['B']->removeFromRunLoop(); }, "AC", "AC"},
        InRefreshCase{"ARemovesItself", 'A', [](Scene& s) { s.links['A']->removeFromRunLoop(); }, "ABC", "BC"},
        InRefreshCase{"BRemovesA", 'B', [](Scene& s) { s.links['A']->removeFromRunLoop(); }, "ABC", "BC"},
        InRefreshCase{"AInvalidatesItself", 'A', [](Scene& s) { s.links['A']->invalidate(); }, "ABC", "BC"},
        InRefreshCase{"AInvalidatesC", 'A', [](Scene& s) { s.links['C']->invalidate(); }, "AB", "AB"},
        InRefreshCase{"AAddsANewLink", 'A', [](Scene& s) { s.make('D')->addToRunLoop(); }, "ABC", "ABCD"},
        InRefreshCase{"ARemovesAndReaddsB", 'A',
            [](Scene& s) {
                s.links['B']->removeFromRunLoop();
                s.links['B']->addToRunLoop();
            },
            "AC", "ACB"},
        InRefreshCase{"CRemovesAndReaddsA", 'C',
            [](Scene& s) {
                s.links['A']->removeFromRunLoop();
                s.links['A']->addToRunLoop();
            },
            "ABC", "BCA"},
        InRefreshCase{"AAddsBWhichIsAlreadyIn", 'A', [](Scene& s) { s.links['B']->addToRunLoop(); }, "ABC", "ABC"},
        InRefreshCase{"AReleasesB", 'A', [](Scene& s) { s.links.erase('B'); }, "AC", "AC"},
        InRefreshCase{"BReleasesItself", 'B', [](Scene& s) { s.links.erase('B'); }, "ABC", "AC"},
        InRefreshCase{"BInvalidatesAndReleasesItself", 'B',
            [](Scene& s) {
                s.links['B']->invalidate();
                s.links.erase('B');
            },
            "ABC", "AC"},
        InRefreshCase{"AReleasesEveryLink", 'A', [](Scene& s) { s.links.clear(); }, "A", ""},
        InRefreshCase{"BReleasesCAndAddsANewOne", 'B',
            [](Scene& s) {
                s.links.erase('C');
                s.make('C')->addToRunLoop();
            },
            "AB", "ABC"}),
    [](const testing::TestParamInfo<InRefreshCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayRefreshTest, LinksFireInTheOrderTheyWereLastAdded)
{
    Scene scene;
    for (char name : {'A', 'B', 'C'})
        scene.make(name);
    scene.add('B');
    scene.add('A');
    scene.add('C');
    scene.links['B']->removeFromRunLoop();
    scene.add('B');
    refresh().tick();
    EXPECT_EQ(scene.log, "ACB");
    EXPECT_EQ(refresh().activeLinkCount(), 3u);
}

TEST_F(DisplayRefreshTest, ReleasedLinkLeavesTheRunLoop)
{
    const size_t before = refresh().activeLinkCount();
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    EXPECT_TRUE(link->isInRunLoop());
    EXPECT_EQ(refresh().activeLinkCount(), before + 1);
    link.reset();
    EXPECT_EQ(refresh().activeLinkCount(), before);
    refresh().tick();
    EXPECT_EQ(fires, 0);
}

TEST_F(DisplayRefreshTest, InvalidatedLinkCannotBeAddedAgain)
{
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    link->invalidate();
    EXPECT_FALSE(link->isValid());
    EXPECT_FALSE(link->isInRunLoop());
    link->addToRunLoop();
    EXPECT_FALSE(link->isInRunLoop());
    refresh().tick();
    EXPECT_EQ(fires, 0);
}

TEST_F(DisplayRefreshTest, InvalidatingInsideItsOwnCallbackReleasesTheCallbackAfterwards)
{
    auto captured = std::make_shared<int>(7);
    int seen = 0;
    std::shared_ptr<DisplayLink> link;
    link = DisplayLink::create([&, captured] {
        link->invalidate();
        seen = *captured; // still there while the callback runs
    });
    link->addToRunLoop();
    EXPECT_EQ(captured.use_count(), 2);
    refresh().tick();
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(captured.use_count(), 1);
}

TEST_F(DisplayRefreshTest, TickInsideARefreshIsIgnoredAndLogged)
{
    LogCapture log;
    int fires = 0;
    auto link = DisplayLink::create([&] {
        ++fires;
        DisplayRefresh::shared().tick();
    });
    link->addToRunLoop();
    const uint64_t before = refresh().refreshCount();
    refresh().tick();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(refresh().refreshCount(), before + 1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DisplayRefreshTest, ThrowingCallbackIsLoggedAndTheOthersStillFire)
{
    LogCapture capture;
    std::string log;
    auto thrower = DisplayLink::create([&] {
        log += 'T';
        throw std::runtime_error("frame trouble");
    });
    auto after = DisplayLink::create([&] { log += 'N'; });
    thrower->addToRunLoop();
    after->addToRunLoop();
    refresh().tick();
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(log, "TN");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find("frame trouble"), std::string::npos);
}

TEST_F(DisplayRefreshTest, RefreshCountCountsEveryRefreshWithOrWithoutLinks)
{
    const uint64_t before = refresh().refreshCount();
    refresh().tick();
    refresh().tick();
    auto link = DisplayLink::create([] {});
    link->addToRunLoop();
    refresh().tick();
    EXPECT_EQ(refresh().refreshCount(), before + 3);
}

TEST_F(DisplayRefreshTest, ManualModeRefreshesOnlyOnTick)
{
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    runPast(0.05);
    EXPECT_EQ(fires, 0);
    refresh().tick();
    EXPECT_EQ(fires, 1);
}

struct LimitCase {
    int ticksBefore;
    uint64_t limit;
};

class DisplayRefreshLimitTest : public DisplayRefreshTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(DisplayRefreshLimitTest, CallsOnceAfterTheGivenRefreshesCountedFromTheCall)
{
    const LimitCase& c = GetParam();
    for (int i = 0; i < c.ticksBefore; ++i)
        refresh().tick();
    int reached = 0;
    uint64_t countWhenReached = 0;
    refresh().setRefreshLimit(c.limit, [&] {
        ++reached;
        countWhenReached = DisplayRefresh::shared().refreshCount();
    });
    const uint64_t start = refresh().refreshCount();
    for (uint64_t i = 1; i < c.limit; ++i) {
        refresh().tick();
        EXPECT_EQ(reached, 0) << "after " << i << " refreshes";
    }
    refresh().tick();
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(countWhenReached, start + c.limit);
    refresh().tick();
    refresh().tick();
    EXPECT_EQ(reached, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayRefreshLimitTest,
    testing::Values(LimitCase{0, 1}, LimitCase{0, 3}, LimitCase{2, 1}, LimitCase{5, 4}),
    [](const auto& info) {
        return caseName("After " + std::to_string(info.param.ticksBefore) + " ticks limit " + std::to_string(info.param.limit), info.index);
    });

TEST_F(DisplayRefreshTest, ZeroLimitIsReachedAtTheNextIterationNotInsideTheCall)
{
    int reached = 0;
    refresh().setRefreshLimit(0, [&] { ++reached; });
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reached == 1; }, generousTimeout));
}

TEST_F(DisplayRefreshTest, NewLimitReplacesThePendingOne)
{
    int first = 0;
    int second = 0;
    refresh().setRefreshLimit(1, [&] { ++first; });
    refresh().setRefreshLimit(2, [&] { ++second; });
    refresh().tick();
    refresh().tick();
    refresh().tick();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// A window's refreshes wait for the display's next refresh time instead of
// coming at every turn of the loop, so frames keep the display's pace even
// where the buffer swap returns at once (this loop swaps nothing at all).
TEST_F(DisplayRefreshTest, DisplayRateRefreshesWaitForTheNextRefreshTime)
{
    struct Case {
        Mode mode;
        bool paced;
    };
    for (const Case c : {Case{Mode::DisplayRate, true}, Case{Mode::Continuous, false}}) {
        refresh().setDisplayRate(50);
        refresh().setMode(c.mode);
        int fires = 0;
        auto link = DisplayLink::create([&] { ++fires; });
        link->addToRunLoop();
        const auto start = std::chrono::steady_clock::now();
        constexpr int kTurns = 2000;
        for (int turn = 0; turn < kTurns; ++turn)
            RunLoop::main().iterate(false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.paced) {
            EXPECT_LE(fires, seconds * 50 + 2) << modeName(c.mode) << ": " << fires << " in " << seconds << " s";
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 3; }, generousTimeout));
        } else {
            EXPECT_GE(fires, kTurns / 2) << modeName(c.mode);
        }
        link->removeFromRunLoop();
    }
    refresh().setDisplayRate(60);
}

TEST_F(DisplayRefreshTest, ADisplayRateThatIsNoRateIsSixty)
{
    struct Case {
        double asked;
        double rate;
    };
    for (const Case c : {Case{75, 75}, Case{144, 144}, Case{0, 60}, Case{-30, 60}, Case{NAN, 60}, Case{INFINITY, 60},
                         Case{1e9, 60}}) {
        refresh().setDisplayRate(c.asked);
        EXPECT_EQ(refresh().displayRate(), c.rate) << c.asked;
    }
    refresh().setDisplayRate(60);
}

TEST_F(DisplayRefreshTest, FixedStepAdvancesTheVirtualClockOneSixtiethBeforeEachRefresh)
{
    refresh().setMode(Mode::FixedStep);
    EXPECT_TRUE(Clock::isVirtual());
    double expected = Clock::now();
    std::vector<double> seenByLink;
    auto link = DisplayLink::create([&] { seenByLink.push_back(Clock::now()); });
    link->addToRunLoop();
    std::vector<double> expectedSeen;
    for (int i = 0; i < 120; ++i) {
        expected += 1.0 / 60.0;
        expectedSeen.push_back(expected);
        refresh().tick();
        EXPECT_EQ(Clock::now(), expected) << "refresh " << i;
    }
    EXPECT_EQ(seenByLink, expectedSeen);
    link.reset();
    // Without links or limit the fixed-step loop stops refreshing: the clock
    // stands still while the loop runs.
    const double stopped = Clock::now();
    const uint64_t count = refresh().refreshCount();
    runPast(0.03);
    EXPECT_EQ(Clock::now(), stopped);
    EXPECT_EQ(refresh().refreshCount(), count);
}

TEST_F(DisplayRefreshTest, LeavingFixedStepGivesRealTimeBack)
{
    refresh().setMode(Mode::FixedStep);
    EXPECT_TRUE(Clock::isVirtual());
    refresh().setMode(Mode::Manual);
    EXPECT_FALSE(Clock::isVirtual());
}

TEST_F(DisplayRefreshTest, FixedStepLoopRunsAFrameLimitToItsEndOnTheVirtualClock)
{
    refresh().setMode(Mode::FixedStep);
    const double start = Clock::now();
    double expected = start;
    const uint64_t frames = 90;
    for (uint64_t i = 0; i < frames; ++i)
        expected += 1.0 / 60.0;
    bool reached = false;
    refresh().setRefreshLimit(frames, [&] { reached = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reached; }, generousTimeout));
    EXPECT_EQ(Clock::now(), expected);
}

// Work on the main run loop that queues its next step itself, as a script's
// loads do (a layout, then its atlas, then the atlas's image). The steps
// hold their count, so a step left queued after the test is harmless.
struct Chain {
    struct Count {
        int steps = 0;
        int last = 0;
    };
    std::shared_ptr<Count> count = std::make_shared<Count>();
    std::function<void(std::function<void()>)> queue;

    void start(int steps) const
    {
        count->last = steps;
        queue(step());
    }
    std::function<void()> step() const
    {
        return [chain = *this] {
            if (chain.count->steps < chain.count->last && ++chain.count->steps < chain.count->last)
                chain.queue(chain.step());
        };
    }
    void stop() const { count->last = count->steps; }
};

struct ChainCase {
    const char* name;
    std::function<void(std::function<void()>)> queue;
};

class DisplayRefreshChainTest : public DisplayRefreshTest, public testing::WithParamInterface<ChainCase> {};

// On the fixed step, what is ready runs before the next refresh, as it
// does between two refreshes of the real clock: a chain started in a
// refresh is done by the next one, not one step a refresh.
TEST_P(DisplayRefreshChainTest, AFixedStepComesOnceTheChainStartedBeforeItIsDone)
{
    refresh().setMode(Mode::FixedStep);
    constexpr int kSteps = 12;
    Chain chain{.queue = GetParam().queue};
    std::vector<int> stepsAtRefresh;
    auto link = DisplayLink::create([&] {
        stepsAtRefresh.push_back(chain.count->steps);
        if (stepsAtRefresh.size() == 1)
            chain.start(kSteps);
    });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return stepsAtRefresh.size() >= 3; }, generousTimeout));
    link.reset();
    chain.stop();
    EXPECT_EQ(stepsAtRefresh, (std::vector<int>{0, kSteps, kSteps}));
}

// Work that is always ready (a request retried from its own error at once)
// runs between the fixed steps, and the steps keep coming all the same.
TEST_P(DisplayRefreshChainTest, AFixedStepComesThroughAChainThatNeverEnds)
{
    refresh().setMode(Mode::FixedStep);
    Chain chain{.queue = GetParam().queue};
    chain.start(std::numeric_limits<int>::max());
    std::vector<int> stepsAtRefresh;
    auto link = DisplayLink::create([&] { stepsAtRefresh.push_back(chain.count->steps); });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return stepsAtRefresh.size() >= 5; }, generousTimeout));
    link.reset();
    chain.stop();
    for (size_t i = 1; i < stepsAtRefresh.size(); ++i)
        EXPECT_GT(stepsAtRefresh[i], stepsAtRefresh[i - 1] + 1) << "refresh " << i;
}

INSTANTIATE_TEST_SUITE_P(Chains, DisplayRefreshChainTest,
    testing::Values(
        ChainCase{"ZeroDelayTimers",
                  [](std::function<void()> next) {
                      // A timer lets go of its callback when it goes: this
                      // one is held until it has fired.
                      auto held = std::make_shared<std::shared_ptr<RunLoopTimer>>();
                      *held = RunLoopTimer::schedule(0, false, [held, next = std::move(next)] {
                          next();
                          held->reset();
                      });
                  }},
        ChainCase{"InvokedFunctions", [](std::function<void()> next) { RunLoop::main().invoke(std::move(next)); }}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Work under way on a background queue when a fixed step is due (a sound or
// an image decoding) is done, and what it hands to the main queue has run,
// before the step comes: its result lands in the same refresh on every run,
// however long the machine takes.
TEST_F(DisplayRefreshTest, AFixedStepWaitsForTheWorkUnderWayOnTheBackgroundQueues)
{
    refresh().setMode(Mode::FixedStep);
    auto queue = OperationQueue::createSerial("fixed-step work");
    auto delivered = std::make_shared<int>(0);
    auto done = std::make_shared<std::atomic<int>>(0);
    std::vector<std::pair<int, int>> seenAtRefresh;
    auto link = DisplayLink::create([&] {
        seenAtRefresh.emplace_back(*delivered, done->load());
        if (seenAtRefresh.size() != 1)
            return;
        for (int i = 0; i < 3; ++i) {
            // Handed back to the main queue, as a load's result is.
            queue->addOperation([delivered] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                OperationQueue::main().addOperation([delivered] { ++*delivered; });
            });
            // Kept to itself.
            queue->addOperation([done] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++*done;
            });
        }
        // Handed back in more pieces than the turns after which a fixed step
        // comes through work that is always ready, each in a turn of its own.
        queue->addOperation([delivered] {
            for (int i = 0; i < 150; ++i) {
                OperationQueue::main().addOperation([delivered] { ++*delivered; });
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return seenAtRefresh.size() >= 3; }, generousTimeout));
    link.reset();
    using Seen = std::vector<std::pair<int, int>>;
    EXPECT_EQ(seenAtRefresh, (Seen{{0, 0}, {153, 3}, {153, 3}}));
    EXPECT_EQ(OperationQueue::backgroundOperationCount(), 0u);
}

// Work that never ends (a fetch from a server that does not answer) holds a
// fixed step back for a bounded time only.
TEST_F(DisplayRefreshTest, AFixedStepComesAllTheSameWhileBackgroundWorkNeverEnds)
{
    refresh().setMode(Mode::FixedStep);
    auto queue = OperationQueue::createSerial("endless work");
    auto release = std::make_shared<std::promise<void>>();
    queue->addOperation([waiting = release->get_future().share()] { waiting.wait(); });
    EXPECT_EQ(OperationQueue::backgroundOperationCount(), 1u);
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 1; }, generousTimeout));
    link.reset();
    release->set_value();
    queue.reset();
    EXPECT_EQ(OperationQueue::backgroundOperationCount(), 0u);
}

class DisplayRefreshModeTest : public DisplayRefreshTest, public testing::WithParamInterface<Mode> {};

TEST_P(DisplayRefreshModeTest, RunLoopDrivesLinksAndStopsWhenNoneIsLeft)
{
    refresh().setMode(GetParam());
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 3; }, generousTimeout));
    link->removeFromRunLoop();
    const uint64_t count = refresh().refreshCount();
    runPast(0.05);
    EXPECT_EQ(refresh().refreshCount(), count);
}

TEST_P(DisplayRefreshModeTest, RefreshLimitEndsEvenWithoutLinks)
{
    refresh().setMode(GetParam());
    ASSERT_EQ(refresh().activeLinkCount(), 0u);
    const uint64_t start = refresh().refreshCount();
    int reached = 0;
    refresh().setRefreshLimit(3, [&] { ++reached; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reached > 0; }, generousTimeout));
    EXPECT_EQ(refresh().refreshCount(), start + 3);
    runPast(0.05);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(refresh().refreshCount(), start + 3);
}

TEST_P(DisplayRefreshModeTest, SwitchingModeKeepsLinksFiring)
{
    refresh().setMode(GetParam());
    int fires = 0;
    auto link = DisplayLink::create([&] { ++fires; });
    link->addToRunLoop();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= 2; }, generousTimeout));
    const Mode other = GetParam() == Mode::RealTime60Hz ? Mode::Continuous : Mode::RealTime60Hz;
    refresh().setMode(other);
    const int firesAtSwitch = fires;
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fires >= firesAtSwitch + 2; }, generousTimeout));
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayRefreshModeTest, testing::Values(Mode::RealTime60Hz, Mode::Continuous, Mode::FixedStep),
    [](const testing::TestParamInfo<Mode>& info) { return std::string(modeName(info.param)); });

} // namespace
