#pragma once

#include <JavaScriptCore/JavaScript.h>

class QZJavaScriptView;

// One script timer: a callback due at a moment of the clock, once or again
// and again. The callback stays protected for the timer's whole life and is
// unprotected only by the destructor, so a timer cancelled while it runs (or
// while the collection's update holds it) lets go of it exactly once.
class QZTimer {
public:
    QZTimer(QZJavaScriptView* view, JSObjectRef callback, double interval, bool repeat);
    ~QZTimer();
    QZTimer(const QZTimer&) = delete;
    QZTimer& operator=(const QZTimer&) = delete;

    // Runs the callback when the timer is due; a repeating timer is then due
    // again one interval after the callback returned, a one-shot timer
    // becomes inactive.
    void check();

    bool active() const { return active_; }
    bool repeat() const { return repeat_; }
    double interval() const { return interval_; }
    // Seconds on the engine clock (platform::Clock::now()).
    double target() const { return target_; }
    void setTarget(double target) { target_ = target; }

private:
    double interval_;
    JSObjectRef callback_; // protected while the timer lives
    bool active_ = true;
    bool repeat_;
    QZJavaScriptView* scriptView_; // not held: the view outlives its timers
    double target_;
};
