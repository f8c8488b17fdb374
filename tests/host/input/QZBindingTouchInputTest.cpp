#include "support/ScriptViewFixture.h"

#include "host/QZJSString.h"
#include "host/QZTouchDelegate.h"
#include "host/input/QZBindingTouchInput.h"
#include "platform/ui/Touch.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Touch;
using platform::TouchEvent;
using platform::TouchSet;

std::shared_ptr<Touch> finger(float x, float y)
{
    return std::make_shared<Touch>(x, y, Touch::Phase::Began);
}

// The collector scans the stack conservatively: a pointer to the script
// object left behind in a dead stack slot by the last call would keep it
// alive.
__attribute__((noinline)) void scrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

std::string idText(const std::shared_ptr<Touch>& touch)
{
    return std::to_string(QZBindingTouchInput::identifierOf(*touch));
}

class QZBindingTouchInputTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        defineScriptGarbageCollector();
        // Each call is logged as "type|remaining ids|changed ids", every
        // touch as id@x,y.
        eval("var log = [];"
             "function describe(list) {"
             "  var out = [];"
             "  for (var i = 0; i < list.length; ++i) out.push(list[i].identifier + '@' + list[i].pageX + ',' + list[i].pageY);"
             "  return out.join(' ');"
             "}"
             "function record(type) { return function (remaining, changed) {"
             "  log.push(type + '|' + describe(remaining) + '|' + describe(changed)); }; }"
             "function listen(t) {"
             "  t.ontouchstart = record('start'); t.ontouchmove = record('move'); t.ontouchend = record('end');"
             "}");
    }

    void begin(const TouchSet& changed, const TouchSet& all) { view_->touchesBegan(changed, TouchEvent{all}); }
    void move(const TouchSet& changed, const TouchSet& all) { view_->touchesMoved(changed, TouchEvent{all}); }
    void end(const TouchSet& changed, const TouchSet& all) { view_->touchesEnded(changed, TouchEvent{all}); }
    void cancel(const TouchSet& changed, const TouchSet& all) { view_->touchesCancelled(changed, TouchEvent{all}); }

    std::string at(const std::shared_ptr<Touch>& touch)
    {
        return idText(touch) + "@" + eval(std::to_string(touch->x())) + "," + eval(std::to_string(touch->y()));
    }

    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        double count = evalNumber("log.length");
        for (int i = 0; i < count; ++i)
            lines.push_back(eval("log[" + std::to_string(i) + "]"));
        return lines;
    }
};

TEST_F(QZBindingTouchInputTest, TwoFingersDownThenOneLifted)
{
    eval("var t = new Quazel.TouchInput(); listen(t);");
    std::vector<std::string> expected;
    auto a = finger(10, 20);
    auto b = finger(30.5f, 40);
    begin({a}, {a});
    expected.push_back("start|" + at(a) + "|" + at(a));
    begin({b}, {a, b});
    expected.push_back("start|" + at(a) + " " + at(b) + "|" + at(b));
    a->moveTo(11, 21, Touch::Phase::Moved);
    move({a}, {a, b});
    expected.push_back("move|" + at(a) + " " + at(b) + "|" + at(a));
    b->moveTo(32, 42, Touch::Phase::Ended);
    end({b}, {a, b});
    expected.push_back("end|" + at(a) + "|" + at(b));

    EXPECT_EQ(logLines(), expected);
    EXPECT_NE(idText(a), idText(b));
    // The lifted finger keeps the identifier it had at its start.
    EXPECT_EQ(eval("log[1].split('|')[2].split('@')[0] === log[3].split('|')[2].split('@')[0]"), "true");
}

TEST_F(QZBindingTouchInputTest, PageAndClientCoordinatesAreTheLocationInPoints)
{
    eval("var t = new Quazel.TouchInput(); var seen;"
         "t.ontouchstart = function (r, c) { var p = c[0];"
         "  seen = [p.pageX, p.pageY, p.clientX, p.clientY, typeof p.identifier].join(); };");
    auto a = finger(12.25f, 300.5f);
    begin({a}, {a});
    EXPECT_EQ(eval("seen"), "12.25,300.5,12.25,300.5,number");
}

TEST_F(QZBindingTouchInputTest, ABindingMadeWhileFingersAreDownSeesTheFirstLift)
{
    auto a = finger(1, 1);
    auto b = finger(2, 2);
    auto c = finger(3, 3);
    begin({a, b, c}, {a, b, c});
    eval("var t = new Quazel.TouchInput(); listen(t);");
    end({b}, {a, b, c});
    EXPECT_EQ(logLines(), std::vector<std::string>{"end|" + at(a) + " " + at(c) + "|" + at(b)});
}

TEST_F(QZBindingTouchInputTest, CancelledTouchesEndAndLeaveTheRemainingSet)
{
    eval("var t = new Quazel.TouchInput(); listen(t);");
    auto a = finger(1, 1);
    auto b = finger(2, 2);
    begin({a, b}, {a, b});
    cancel({a, b}, {a, b});
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"start|" + at(a) + " " + at(b) + "|" + at(a) + " " + at(b),
                                        "end||" + at(a) + " " + at(b)}));
}

TEST_F(QZBindingTouchInputTest, AtMostSixteenTouchesReachScripts)
{
    eval("var t = new Quazel.TouchInput(); var lengths = [];"
         "t.ontouchstart = function (r, c) { lengths.push(r.length + '/' + c.length); };");
    TouchSet all;
    for (int i = 0; i < 17; ++i)
        all.push_back(finger(static_cast<float>(i), 0));
    begin(all, all);
    EXPECT_EQ(eval("lengths.join()"), "16/16");
    auto* binding = bindingOf<QZBindingTouchInput>("t");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->touchesInPool(), 16u);
}

// The lengths follow what was written: a changed touch that the event's full
// set does not hold is not listed, and shorter events cut the reused arrays.
TEST_F(QZBindingTouchInputTest, LengthsCountTheTouchesWritten)
{
    eval("var t = new Quazel.TouchInput(); var seen = [];"
         "function note(r, c) { seen.push(r.length + '/' + c.length + ':' + (c[0] === undefined) + (r[r.length - 1] === undefined)); }"
         "t.ontouchstart = note; t.ontouchmove = note; t.ontouchend = note;");
    auto a = finger(1, 1);
    auto b = finger(2, 2);
    auto c = finger(3, 3);
    auto stranger = finger(9, 9);
    begin({a, b, c}, {a, b, c});
    move({stranger}, {a});
    end({b, stranger}, {a, b, c});
    EXPECT_EQ(eval("seen.join(' ')"), "3/3:falsefalse 1/0:truefalse 2/1:falsefalse");
}

TEST_F(QZBindingTouchInputTest, TheSameArraysAndTouchObjectsServeEveryCall)
{
    eval("var t = new Quazel.TouchInput(); var calls = []; var shared = [];"
         "t.ontouchstart = t.ontouchend = function (r, c) { calls.push([r, c]); shared.push(r[0] === c[0]); };");
    auto a = finger(1, 1);
    auto b = finger(2, 2);
    begin({a, b}, {a, b});
    end({a}, {a, b});
    EXPECT_TRUE(evalBool("calls[0][0] === calls[1][0] && calls[0][1] === calls[1][1]"));
    // A touch in both sets is one object in both arrays.
    EXPECT_EQ(eval("shared.join()"), "true,false");
    // What the first call kept shows the second call's contents.
    EXPECT_EQ(eval("calls[0][0].length + ',' + calls[0][1].length"), "1,1");
    EXPECT_EQ(eval("calls[0][0][0].identifier"), idText(b));
    EXPECT_TRUE(evalBool("Array.isArray(calls[0][0])"));
}

TEST_F(QZBindingTouchInputTest, ListenersRunBeforeTheCallbackWithTheBindingAsThis)
{
    eval("var t = new Quazel.TouchInput(); var order = [];"
         "t.addEventListener('touchstart', function (r, c) { order.push('listener:' + (this === t) + c.length); });"
         "t.ontouchstart = function (r, c) { order.push('on:' + (this === t) + r.length); };");
    auto a = finger(1, 1);
    begin({a}, {a});
    EXPECT_EQ(eval("order.join()"), "listener:true1,on:true1");
    EXPECT_EQ(eval("typeof t.ontouchstart + typeof t.ontouchmove"), "functionundefined");
}

TEST_F(QZBindingTouchInputTest, TheNewestBindingIsTheOnlyOneThatReceives)
{
    eval("var first = new Quazel.TouchInput(); var second = new Quazel.TouchInput(); var got = [];"
         "first.ontouchstart = function () { got.push('first'); };"
         "second.ontouchstart = function () { got.push('second'); };");
    auto a = finger(1, 1);
    begin({a}, {a});
    EXPECT_EQ(eval("got.join()"), "second");
    EXPECT_EQ(view_->touchDelegate().get(),
              static_cast<QZTouchDelegate*>(
                  bindingOf<QZBindingTouchInput>("second")));
}

// After its script object is collected a binding calls no script, and the
// view lets go of it.
TEST_F(QZBindingTouchInputTest, ACollectedBindingDeliversNothingAndLeavesTheView)
{
    eval("var calls = 0;"
         "(function () { var t = new Quazel.TouchInput();"
         "  t.addEventListener('touchstart', function () { ++calls; });"
         "  t.ontouchstart = function () { ++calls; }; })();");
    ASSERT_TRUE(view_->touchDelegate());
    std::weak_ptr<QZTouchDelegate> delegate = view_->touchDelegate();
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(view_->touchDelegate(), nullptr);
    EXPECT_TRUE(delegate.expired());
    auto a = finger(1, 1);
    begin({a}, {a});
    end({a}, {a});
    EXPECT_EQ(evalNumber("calls"), 0);
}

// The platform may call a binding whose script object is gone while someone
// else still holds the binding: it must not touch that object.
TEST_F(QZBindingTouchInputTest, ABindingHeldPastItsScriptObjectCallsNothing)
{
    eval("var calls = 0;"
         "var holder = { t: new Quazel.TouchInput() };"
         "holder.t.ontouchstart = function () { ++calls; };");
    auto* binding = bindingOf<QZBindingTouchInput>("holder.t");
    ASSERT_NE(binding, nullptr);
    std::shared_ptr<QZTouchDelegate> kept = view_->touchDelegate();
    ASSERT_EQ(kept.get(), static_cast<QZTouchDelegate*>(binding));
    eval("holder.t = null;");
    collectGarbage();
    collectGarbage();
    auto a = finger(1, 1);
    kept->triggerEvent("touchstart", {a}, {a}, {a});
    EXPECT_EQ(evalNumber("calls"), 0);
    EXPECT_EQ(view_->touchDelegate(), nullptr);
}

// A listener that makes another binding the delegate and drops everything
// that held the running one, then forces a collection: the running call
// finishes safely and the old binding goes afterwards.
TEST_F(QZBindingTouchInputTest, AListenerMayReplaceAndDropTheRunningBinding)
{
    eval("var got = [];"
         "var current = new Quazel.TouchInput();"
         "current.ontouchstart = function (r, c) {"
         "  current = new Quazel.TouchInput();"
         "  current.ontouchstart = function (r, c) { got.push('new:' + c.length); };"
         "  gc(); gc();"
         "  got.push('old:' + (this !== current) + c.length + r[0].identifier.toString().length);"
         "};");
    auto a = finger(1, 1);
    begin({a}, {a});
    collectGarbage();
    auto b = finger(2, 2);
    begin({b}, {a, b});
    EXPECT_EQ(eval("got.join()"), "old:true1" + std::to_string(idText(a).size()) + ",new:1");
}

// Collections started by allocation judge objects dead some time before
// their finalizers run. A touch arriving in between must not reach the dead
// script object: the binding leaves the view instead. Whether a run hits
// that window is up to the collector, so this drives many rounds and checks
// that every call that did happen saw a sound binding.
TEST_F(QZBindingTouchInputTest, TouchesBetweenACollectionAndTheFinalizerAreSafe)
{
    eval("var sound = 0, broken = 0;"
         "function check(r, c) {"
         "  if (typeof this.ontouchstart === 'function' && c.length === 1) ++sound; else ++broken; }");
    auto a = finger(1, 1);
    int leftOnTheirOwn = 0;
    int leftBeforeTheirFinalizer = 0;
    for (int round = 0; round < 20; ++round) {
        eval("(function () { var t = new Quazel.TouchInput(); t.ontouchstart = check; })();");
        ASSERT_TRUE(view_->touchDelegate());
        std::weak_ptr<QZTouchDelegate> binding = view_->touchDelegate();
        for (int step = 0; step < 2000 && view_->touchDelegate(); ++step) {
            eval("var junk = []; for (var i = 0; i < 200; ++i) junk.push({ i: i }); junk = null;");
            begin({a}, {a});
            scrubStack();
        }
        leftOnTheirOwn += view_->touchDelegate() == nullptr;
        // Still alive: only its script object (not yet finalized) holds it.
        leftBeforeTheirFinalizer += view_->touchDelegate() == nullptr && !binding.expired();
        collectGarbage();
        collectGarbage();
        EXPECT_EQ(view_->touchDelegate(), nullptr) << "round " << round;
    }
    EXPECT_EQ(evalNumber("broken"), 0);
    EXPECT_GT(evalNumber("sound"), 0);
    RecordProperty("leftOnTheirOwn", leftOnTheirOwn);
    RecordProperty("leftBeforeTheirFinalizer", leftBeforeTheirFinalizer);
}

TEST_F(QZBindingTouchInputTest, NothingIsDeliveredAfterTheViewGoes)
{
    eval("var t = new Quazel.TouchInput(); listen(t);");
    std::shared_ptr<QZTouchDelegate> kept = view_->touchDelegate();
    destroyView();
    auto a = finger(1, 1);
    kept->triggerEvent("touchstart", {a}, {a}, {a});
    SUCCEED();
}

} // namespace
