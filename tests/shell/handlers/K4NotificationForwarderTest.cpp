/*
 * Tests the script-facing notification forwarder. Each test builds a script view, installs the
 * forwarder constructor and makes a script bus whose emit records what arrives. It then posts
 * notifications through the default center and reads back the script's record. Registration, the
 * crossing of payloads, refusal of bad buses and names, and the forwarder's life after its view or
 * its script object goes are each covered. Tests that need objects collected first scrub the stack
 * and drain the release queue, so stale pointers and queued releases do not keep those objects
 * alive.
 */
#include "shell/bridge/BridgeTestClasses.h"

#include "platform/Value.h"
#include "platform/runloop/NotificationCenter.h"
#include "shell/bridge/BXDictionary.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXNotificationPayload.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/handlers/K4NotificationForwarder.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

namespace {

// The exact log lines expected when the bus's emit property is not an object (emit: 5) or is an
// object but not a function (emit: {}).
constexpr const char* kNotAnObject =
    "K4NotificationForwarder: PASSED OBJECT DOES NOT CONTAIN A VALID 'emit' PROPERTY (NOT AN OBJECT)";
constexpr const char* kNotAFunction =
    "K4NotificationForwarder: PASSED OBJECT DOES NOT CONTAIN A VALID 'emit' PROPERTY (NOT A FUNCTION)";

class K4NotificationForwarderTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        BXJavaScriptBridge::addConstructorsInContext(context(), {&K4NotificationForwarder::classRecord()});
        // Each delivery is recorded as name, a colon and the JSON of its info, so a post that
        // carries no information shows as "name:null".
        eval("var got = []; var bus = { emit(name, info) { got.push(name + ':' + JSON.stringify(info)); } };"
             "var forwarder = new K4NotificationForwarder(bus);");
    }
    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        // Draining after the fixture's teardown runs releases queued while the view went, before
        // the next test starts.
        BXReleaseQueue::drain();
    }

    // A bare post by name; the first test shows that emit then receives null as its info.
    static void post(const std::string& name) { platform::NotificationCenter::defaultCenter().post(name); }

    // Overwrites 64 KiB of stack so pointers left by earlier calls are not seen by a conservative
    // collector; noinline gives the area its own frame, and volatile keeps the stores from being
    // dropped.
    __attribute__((noinline)) static void scrubStack()
    {
        volatile char area[64 * 1024];
        for (size_t i = 0; i < sizeof area; ++i)
            area[i] = 0;
    }
};

TEST_F(K4NotificationForwarderTest, RegisteredNamesReachEmit)
{
    eval("forwarder.registerEvent('UIApplicationDidReceiveMemoryWarningNotification');");
    post("UIApplicationDidReceiveMemoryWarningNotification");
    post("SomethingElse");
    // Only the registered name arrives; the post of an unregistered name is ignored.
    EXPECT_EQ(eval("got.join('|')"), "UIApplicationDidReceiveMemoryWarningNotification:null");
    EXPECT_TRUE(evalBool("forwarder instanceof K4NotificationForwarder"));
}

TEST_F(K4NotificationForwarderTest, DoubleRegistrationDeliversTwiceAndUnregisterStopsBoth)
{
    eval("forwarder.registerEvent('Ping'); forwarder.registerEvent('Ping'); forwarder.registerEvent('Pong');");
    post("Ping");
    // A name registered twice is delivered twice, and the single unregister below removes both
    // registrations.
    EXPECT_EQ(eval("got.join('|')"), "Ping:null|Ping:null");
    eval("forwarder.unregisterEvent('Ping'); got = [];");
    post("Ping");
    post("Pong");
    EXPECT_EQ(eval("got.join('|')"), "Pong:null");
}

TEST_F(K4NotificationForwarderTest, UserInformationCrossesAsScriptValues)
{
    eval("var infos = []; var keeper = new K4NotificationForwarder({ emit(name, info) { infos.push(info); } });"
         "keeper.registerEvent('K4GameCenterScore'); keeper.registerEvent('Plain');");
    auto score = std::make_shared<TestScore>();
    score->setValue(1234);
    BXNotificationPayload::post("K4GameCenterScore", nullptr,
                                std::make_shared<BXDictionary>(std::vector<BXDictionary::Entry>{{"score", score}}));
    // The identity check shows that reading the same property twice yields the same script object,
    // not a fresh wrapper each time.
    EXPECT_TRUE(evalBool("infos[0].score.value === 1234 && infos[0].score === infos[0].score"));
    auto info = std::make_shared<platform::Value>(platform::Value::dictionary({{"reason", platform::Value::string("x")}}));
    platform::NotificationCenter::defaultCenter().post("Plain", nullptr, info);
    EXPECT_TRUE(evalBool("infos[1].reason === 'x'"));
}

TEST_F(K4NotificationForwarderTest, AThrowingEmitDoesNotStopLaterPosts)
{
    clearLog();
    eval("var thrower = new K4NotificationForwarder({ emit(name) {"
         "  got.push(name); if (got.length === 1) throw new Error('handler failed'); } });"
         "thrower.registerEvent('Ping');");
    post("Ping");
    post("Ping");
    EXPECT_EQ(eval("got.join('|')"), "Ping|Ping");
    // The first emit throws, yet the second post is still delivered, and the thrown message never
    // reaches the log.
    EXPECT_EQ(logText().find("handler failed"), std::string::npos);
}

TEST_F(K4NotificationForwarderTest, NamelessRegistrationsAreRefused)
{
    clearLog();
    // An empty string, null and a missing argument each log one refusal, three in all, and a post
    // under the empty name reaches nothing.
    eval("forwarder.registerEvent(''); forwarder.registerEvent(null); forwarder.registerEvent();");
    post("");
    EXPECT_EQ(eval("got.length"), "0");
    EXPECT_EQ(loggedCount("K4NotificationForwarder: refusing to register an event without a name"), 3u);
}

TEST_F(K4NotificationForwarderTest, ABusWithoutAnEmitFunctionGetsNoForwarder)
{
    clearLog();
    EXPECT_TRUE(evalBool("try { new K4NotificationForwarder({ emit: 5 }); false } catch (e) { e instanceof TypeError }"));
    EXPECT_TRUE(logged(kNotAnObject));
    EXPECT_TRUE(evalBool("try { new K4NotificationForwarder({ emit: {} }); false } catch (e) { e instanceof TypeError }"));
    EXPECT_TRUE(logged(kNotAFunction));
    // Null gives a TypeError and a string gives an Error; neither case has a log line checked.
    EXPECT_TRUE(evalBool("try { new K4NotificationForwarder(null); false } catch (e) { e instanceof TypeError }"));
    EXPECT_TRUE(evalBool("try { new K4NotificationForwarder('bus'); false } catch (e) { e instanceof Error }"));
}

// The refused bus is not left protected: once scripts drop it, it goes.
TEST_F(K4NotificationForwarderTest, ARefusedBusIsNotKeptAlive)
{
    eval("var watch = (function () { var refused = { emit: {} }; var w = new WeakRef(refused);"
         "try { new K4NotificationForwarder(refused); } catch (e) {} return w; })();");
    // The queue is drained first so any queued release of the refused bus runs; the WeakRef
    // empties only if nothing still holds the bus after the collection.
    BXReleaseQueue::drain();
    scrubStack();
    collectGarbage();
    EXPECT_TRUE(evalBool("watch.deref() === undefined"));
}

// The forwarder outlives the script view: posts after the view went are
// dropped, and its teardown touches no released context.
TEST_F(K4NotificationForwarderTest, TheViewGoingAwayWhileAForwarderIsRegistered)
{
    eval("forwarder.registerEvent('Ping');");
    post("Ping");
    EXPECT_EQ(eval("got.length"), "1");
    destroyView();
    // Posts after destroyView must reach nothing, both before and after the release queue drains.
    post("Ping");
    BXReleaseQueue::drain();
    post("Ping");
    // A new view serves its own forwarder.
    makeView();
    BXJavaScriptBridge::addConstructorsInContext(context(), {&K4NotificationForwarder::classRecord()});
    eval("var seen = 0; var f2 = new K4NotificationForwarder({ emit() { seen++; } }); f2.registerEvent('Ping');");
    post("Ping");
    EXPECT_EQ(eval("seen"), "1");
}

// The script drops its forwarder: once collected it stops forwarding.
TEST_F(K4NotificationForwarderTest, ACollectedForwarderStopsObserving)
{
    eval("forwarder.registerEvent('Ping'); forwarder = null;");
    // Collecting and draining twice lets work queued by the first collection run, and whatever it
    // frees is then collected in turn.
    scrubStack();
    collectGarbage();
    BXReleaseQueue::drain();
    collectGarbage();
    BXReleaseQueue::drain();
    post("Ping");
    EXPECT_EQ(eval("got.length"), "0");
}


// Forwarders made and dropped: once collected, each lets go of its bus at
// the next refresh, whether or not the run loop has released the forwarder
// itself yet, and forwards nothing more.
TEST_F(K4NotificationForwarderTest, DroppedForwardersLetGoOfTheirBusesWhenCollected)
{
    // Twenty forwarders and buses are made inside a function, so no script variable keeps them;
    // only the WeakRefs to them remain.
    eval("var heard = 0; var forwarders = [], buses = [];"
         "(function () {"
         "  for (var i = 0; i < 20; ++i) {"
         "    var bus = { emit: function () { heard++; } };"
         "    var f = new K4NotificationForwarder(bus); f.registerEvent('Ping');"
         "    forwarders.push(new WeakRef(f)); buses.push(new WeakRef(bus));"
         "  }"
         "})();");
    const std::string alive = ".filter(function (w) { return w.deref() !== undefined; }).length";
    // Six hundred refreshes with a full collection at every hundredth gives six collections, each
    // followed by refreshes that run what it queued.
    for (int refresh = 1; refresh <= 600; ++refresh) {
        if (refresh % 100 == 0) {
            scrubStack();
            collectGarbage();
        }
        tick();
    }
    // Both lists must hold no live object, and a later post must reach no bus.
    EXPECT_EQ(evalNumber("forwarders" + alive), 0);
    EXPECT_EQ(evalNumber("buses" + alive), 0);
    post("Ping");
    EXPECT_EQ(evalNumber("heard"), 0);
}

} // namespace
