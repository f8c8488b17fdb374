/*
 * Tests the window events binding, which turns view pause, resume and size changes, plus
 * application lifecycle notifications, into pagehide, pageshow and resize script events. Every
 * test uses a 320 by 568 view. watch adds both a listener and an on-handler for each type, so the
 * log shows that listeners run before on-handlers and whether this and target are the binding. The
 * newest binding becomes the view's delegate, and collected or replaced bindings must fire nothing
 * and fail nothing.
 */
#include "support/ScriptViewFixture.h"

#include "host/QZWindowEventsDelegate.h"
#include "host/input/QZBindingWindowEvents.h"
#include "platform/ui/Application.h"
#include "platform/runloop/NotificationCenter.h"

#include <memory>
#include <string>

namespace {

class QZBindingWindowEventsTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView(320, 568);
        // Events are logged as "name type this-is-target".
        eval("var log = [];"
             "function watch(events, name) {"
             "  ['pagehide', 'pageshow', 'resize'].forEach(function (type) {"
             "    events.addEventListener(type, function (e) { log.push(name + ' ' + e.type + ' ' + (this === events && e.target === events)); });"
             "    events['on' + type] = function (e) { log.push(name + ' on' + e.type); }; });"
             "}");
    }

    // Resize events come from layout, so the frame is set and then layout is forced.
    void resizeTo(float width, float height)
    {
        view_->setFrame(platform::Rect{0, 0, width, height});
        view_->layoutIfNeeded();
    }
};

TEST_F(QZBindingWindowEventsTest, PauseResumeAndResize)
{
    eval("var events = new Quazel.WindowEvents(); watch(events, 'w');");
    view_->pause();
    // Repeated pauses, repeated resumes and a repeated resize each produce a single event.
    view_->pause();
    view_->resume();
    view_->resume();
    resizeTo(568, 320);
    resizeTo(568, 320);
    EXPECT_EQ(eval("log.join('|')"), "w pagehide true|w onpagehide|w pageshow true|w onpageshow|w resize true|w onresize");
}

TEST_F(QZBindingWindowEventsTest, LifecycleNotificationsReachIt)
{
    eval("var events = new Quazel.WindowEvents(); events.onpagehide = function () { log.push('hide'); };"
         "events.onpageshow = function () { log.push('show'); };");
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::kWillResignActiveNotification);
    center.post(platform::kDidEnterBackgroundNotification);
    center.post(platform::kWillEnterForegroundNotification);
    center.post(platform::kDidBecomeActiveNotification);
    // Four notifications yield exactly one hide and one show.
    EXPECT_EQ(eval("log.join()"), "hide,show");
}

TEST_F(QZBindingWindowEventsTest, ALayoutThatKeepsTheSizeFiresNothing)
{
    eval("var events = new Quazel.WindowEvents(); watch(events, 'w');");
    // 320 by 568 is the size the view was made with, so neither this call nor the forced layout
    // changes anything.
    resizeTo(320, 568);
    view_->setNeedsLayout();
    view_->layoutIfNeeded();
    EXPECT_EQ(eval("log.length"), "0");
}

TEST_F(QZBindingWindowEventsTest, TheSecondReplacesTheFirst)
{
    eval("var first = new Quazel.WindowEvents(); watch(first, 'first');"
         "var second = new Quazel.WindowEvents(); watch(second, 'second');");
    view_->pause();
    view_->resume();
    resizeTo(100, 100);
    EXPECT_EQ(eval("log.join('|')"),
              "second pagehide true|second onpagehide|second pageshow true|second onpageshow|second resize true|second onresize");
    EXPECT_EQ(view_->windowEventsDelegate().get(),
              static_cast<QZWindowEventsDelegate*>(
                  bindingOf<QZBindingWindowEvents>("second")));
}

TEST_F(QZBindingWindowEventsTest, ACollectedBindingFiresNothingAndLeavesTheView)
{
    // The binding is reachable only inside the function, so collection can free it.
    eval("var calls = 0; (function () { var w = new Quazel.WindowEvents(); w.onpagehide = function () { ++calls; }; })();");
    ASSERT_TRUE(view_->windowEventsDelegate());
    std::weak_ptr<QZWindowEventsDelegate> delegate = view_->windowEventsDelegate();
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(view_->windowEventsDelegate(), nullptr);
    EXPECT_TRUE(delegate.expired());
    view_->pause();
    EXPECT_EQ(evalNumber("calls"), 0);
}

TEST_F(QZBindingWindowEventsTest, AListenerThatReplacesTheBindingFinishesSafely)
{
    eval("var events = new Quazel.WindowEvents();"
         "events.addEventListener('pagehide', function () { log.push('first'); events = new Quazel.WindowEvents(); });"
         "events.addEventListener('pagehide', function () { log.push('second'); });");
    // The first listener replaces events, yet the second listener still runs. The new binding has
    // no handlers, so resume adds nothing.
    view_->pause();
    collectGarbage();
    view_->resume();
    EXPECT_EQ(eval("log.join()"), "first,second");
}

} // namespace
