/*
 * Tests for the shared default NotificationCenter. Observers are addresses that register callbacks
 * per notification name, optionally filtered by sender. A post calls the matching callbacks
 * synchronously on the posting thread, in the order they were added. Because the center outlives
 * each test, every test uses an Observers object whose destructor removes its addresses. The tests
 * cover payload, sender filters, changes made during a post, nested posting and use from several
 * threads.
 */
#include "platform/runloop/NotificationCenter.h"

#include "platform/Value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

namespace {

NotificationCenter& center()
{
    return NotificationCenter::defaultCenter();
}

// Observers are addresses: these objects give each test its own.
struct Observers {
    // Four distinct fields give four distinct addresses to register under.
    char a = 0, b = 0, c = 0, d = 0;
    ~Observers()
    {
        // removeObserver without a name drops every registration of that address, so nothing leaks
        // into later tests.
        for (const void* observer : {&a, &b, &c, &d})
            center().removeObserver(observer);
    }
};

TEST(NotificationCenterTest, ObserversAreCalledInTheOrderAddedOnThePostingThread)
{
    Observers o;
    std::string log;
    bool onPostingThread = true;
    const auto me = std::this_thread::get_id();
    // Added as b, a, c, so "bac" shows call order follows registration, not address. The d
    // observer listens to another name and must stay silent.
    center().addObserver(&o.b, "Order", [&](const Notification&) { log += 'b'; });
    center().addObserver(&o.a, "Order", [&](const Notification&) { log += 'a'; });
    center().addObserver(&o.c, "Order", [&](const Notification&) {
        log += 'c';
        onPostingThread = std::this_thread::get_id() == me;
    });
    center().addObserver(&o.d, "Other", [&](const Notification&) { log += 'd'; });
    center().post("Order");
    EXPECT_EQ(log, "bac");
    EXPECT_TRUE(onPostingThread);
}

TEST(NotificationCenterTest, NotificationCarriesNameSenderAndUserInfo)
{
    Observers o;
    int sender = 0;
    Notification seen;
    center().addObserver(&o.a, "Info", [&](const Notification& n) { seen = n; });
    auto info = std::make_shared<const Value>(Value::dictionary({{"level", Value::number(3)}}));
    center().post("Info", &sender, info);
    EXPECT_EQ(seen.name, "Info");
    EXPECT_EQ(seen.object, &sender);
    ASSERT_TRUE(seen.userInfo);
    EXPECT_EQ(*seen.userInfo, *info);
    // A post without a sender or userInfo delivers null for both, so nothing carries over from the
    // previous post.
    center().post("Info");
    EXPECT_EQ(seen.object, nullptr);
    EXPECT_FALSE(seen.userInfo);
}

struct SenderCase {
    const char* name;
    // Both fields index senders; 0 maps to nullptr. Per the table, a null filter matches any
    // sender, a set filter matches only the same address, and a post without a sender misses a set
    // filter.
    int filter; // 0: any sender, else which of the two senders
    int postedBy; // 0: none
    bool called;
};

class NotificationCenterSenderTest : public testing::TestWithParam<SenderCase> {};

TEST_P(NotificationCenterSenderTest, FiltersBySender)
{
    const SenderCase& c = GetParam();
    Observers o;
    const int senders[3] = {0, 1, 2};
    auto senderFor = [&](int which) -> const void* { return which ? &senders[which] : nullptr; };
    bool called = false;
    center().addObserver(&o.a, "Filtered", [&](const Notification&) { called = true; }, senderFor(c.filter));
    center().post("Filtered", senderFor(c.postedBy));
    EXPECT_EQ(called, c.called);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotificationCenterSenderTest,
    testing::Values(
        SenderCase{"AnyFilterNoSender", 0, 0, true},
        SenderCase{"AnyFilterSomeSender", 0, 1, true},
        SenderCase{"SameSender", 1, 1, true},
        SenderCase{"OtherSender", 1, 2, false},
        SenderCase{"FilterButNoSender", 1, 0, false}),
    [](const testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.name); });

struct RemovalCase {
    const char* name;
    // Run by observer b during the first post.
    std::function<void(Observers&)> action;
    const char* firstPost;
    const char* secondPost;
};

class NotificationCenterRemovalTest : public testing::TestWithParam<RemovalCase> {};

TEST_P(NotificationCenterRemovalTest, RemovingDuringAPostIsSafeAndTakesEffectAtOnce)
{
    const RemovalCase& c = GetParam();
    Observers o;
    std::string log;
    bool first = true;
    center().addObserver(&o.a, "Removal", [&](const Notification&) { log += 'a'; });
    center().addObserver(&o.b, "Removal", [&](const Notification&) {
        log += 'b';
        if (first)
            c.action(o);
    });
    center().addObserver(&o.c, "Removal", [&](const Notification&) { log += 'c'; });
    center().addObserver(&o.c, "Elsewhere", [&](const Notification&) { log += 'C'; });
    center().addObserver(&o.d, "Removal", [&](const Notification&) { log += 'd'; });
    center().post("Removal");
    EXPECT_EQ(log, c.firstPost);
    first = false;
    log.clear();
    center().post("Removal");
    center().post("Elsewhere");
    EXPECT_EQ(log, c.secondPost);
}

// Removing c during b's call takes effect within that same post ("abd"). Removing b itself or a,
// which already ran, changes only later posts. Removing c by name keeps its "Elsewhere" entry,
// shown by "C".
INSTANTIATE_TEST_SUITE_P(Cases, NotificationCenterRemovalTest,
    testing::Values(
        RemovalCase{"Nothing", [](Observers&) {}, "abcd", "abcdC"},
        RemovalCase{"RemovesLaterObserverForTheName", [](Observers& o) { center().removeObserver(&o.c, "Removal"); }, "abd", "abdC"},
        RemovalCase{"RemovesLaterObserverEverywhere", [](Observers& o) { center().removeObserver(&o.c); }, "abd", "abd"},
        RemovalCase{"RemovesItself", [](Observers& o) { center().removeObserver(&o.b); }, "abcd", "acdC"},
        RemovalCase{"RemovesEarlierObserver", [](Observers& o) { center().removeObserver(&o.a, "Removal"); }, "abcd", "bcdC"},
        RemovalCase{"RemovesEveryone",
            [](Observers& o) {
                for (const void* observer : {&o.a, &o.b, &o.c, &o.d})
                    center().removeObserver(observer);
            },
            "ab", ""},
        RemovalCase{"RemovesUnknownName", [](Observers& o) { center().removeObserver(&o.c, "Unknown"); }, "abcd", "abcdC"},
        RemovalCase{"AddsDuringPost",
            [](Observers& o) { center().addObserver(&o.a, "Removal", [](const Notification&) {}); },
            "abcd", "abcdC"}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST(NotificationCenterTest, ObserverAddedDuringAPostIsCalledFromTheNextOne)
{
    Observers o;
    std::string log;
    bool added = false;
    center().addObserver(&o.a, "Late", [&](const Notification&) {
        log += 'a';
        if (!added) {
            added = true;
            // The flag keeps each later post from adding another b. The log "a" then "aab" shows
            // that an observer added during a post waits for the next post.
            center().addObserver(&o.b, "Late", [&](const Notification&) { log += 'b'; });
        }
    });
    center().post("Late");
    EXPECT_EQ(log, "a");
    center().post("Late");
    EXPECT_EQ(log, "aab");
}

TEST(NotificationCenterTest, CallbackMayPostAgain)
{
    Observers o;
    std::string log;
    center().addObserver(&o.a, "Outer", [&](const Notification&) {
        log += '(';
        // The inner post runs to completion inside the outer callback, giving "(i)".
        center().post("Inner");
        log += ')';
    });
    center().addObserver(&o.b, "Inner", [&](const Notification&) { log += 'i'; });
    center().post("Outer");
    EXPECT_EQ(log, "(i)");
}

TEST(NotificationCenterTest, RemovedObserverIsNotCalled)
{
    Observers o;
    int calls = 0;
    center().addObserver(&o.a, "Gone", [&](const Notification&) { ++calls; });
    center().addObserver(&o.a, "Kept", [&](const Notification&) { ++calls; });
    // A named removal leaves the same observer's other names in place.
    center().removeObserver(&o.a, "Gone");
    center().post("Gone");
    EXPECT_EQ(calls, 0);
    center().post("Kept");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, RegistrationAndPostingFromSeveralThreads)
{
    constexpr int threadCount = 6;
    constexpr int rounds = 300;
    std::vector<char> observers(threadCount);
    std::atomic<int> ownCalls{0};
    std::atomic<int> wrongCalls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // Each thread uses its own address and name, so each of the 6 × 300 = 1800 rounds should
        // call exactly one callback once. "ThreadedNobody" has no observers. wrongCalls stays 0
        // only if no thread's post reaches another thread's callback.
        threads.emplace_back([&, t] {
            const void* me = &observers[t];
            const std::string name = "Threaded" + std::to_string(t);
            for (int i = 0; i < rounds; ++i) {
                center().addObserver(me, name, [&, t](const Notification& n) {
                    if (n.name == "Threaded" + std::to_string(t))
                        ++ownCalls;
                    else
                        ++wrongCalls;
                });
                center().post(name);
                center().post("ThreadedNobody");
                center().removeObserver(me);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ownCalls.load(), threadCount * rounds);
    EXPECT_EQ(wrongCalls.load(), 0);
}

} // namespace
