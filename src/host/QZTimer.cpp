/*
 * Implements one script timer. The constructor sets the first due moment one interval after now
 * and protects the callback in the view's global context. check() calls the callback once that
 * moment has passed, then either moves the target or deactivates the timer. The destructor
 * releases the protection.
 */
#include "host/QZTimer.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "platform/runloop/Clock.h"

QZTimer::QZTimer(QZJavaScriptView* view, JSObjectRef callback, double interval, bool repeat)
    : interval_(interval)
    , callback_(callback)
    , repeat_(repeat)
    , scriptView_(view)
    , target_(platform::Clock::now() + interval)
{
    // Without a view, a context or a callback, nothing is protected and the callback is dropped,
    // so check() never invokes it.
    JSContextRef context = scriptView_ ? scriptView_->jsGlobalContext() : nullptr;
    if (context && callback_)
        JSValueProtect(context, callback_);
    else
        callback_ = nullptr;
}

QZTimer::~QZTimer()
{
    unprotectScriptValue(scriptView_ ? scriptView_->jsGlobalContext() : nullptr, callback_);
}

void QZTimer::check()
{
    if (!active_)
        return;
    // A NaN or infinite target never comes due.
    if (!(target_ - platform::Clock::now() <= 0))
        return;
    if (scriptView_ && callback_ && scriptView_->jsGlobalContext() &&
        JSObjectIsFunction(scriptView_->jsGlobalContext(), callback_))
        scriptView_->invokeCallback(callback_, nullptr, 0, nullptr);
    // Measured after the callback ran: intervals drift by the frame phase.
    if (repeat_)
        target_ = platform::Clock::now() + interval_;
    else
        active_ = false;
}
