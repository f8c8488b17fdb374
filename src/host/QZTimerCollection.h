#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <map>
#include <memory>

class QZJavaScriptView;
class QZTimer;

// The script timers of one script view, polled once per frame by the view's
// run(), so timers fire on frame boundaries and not while the view is
// paused. Ids start at 1, grow by 1 and are never reused. Main thread only.
class QZTimerCollection {
public:
    explicit QZTimerCollection(QZJavaScriptView* view);
    ~QZTimerCollection();
    QZTimerCollection(const QZTimerCollection&) = delete;
    QZTimerCollection& operator=(const QZTimerCollection&) = delete;

    // The interval in seconds of a script delay in milliseconds: single
    // precision, and anything below 0.018 s (18 ms included, through the
    // rounding) becomes 0. NaN and +infinity stay: such a timer never fires.
    static double intervalForDelay(double milliseconds);

    // The new timer's id, or 0 (no timer made) once every id was handed out.
    int32_t scheduleCallback(JSObjectRef callback, double interval, bool repeat);
    // An id that names no timer is ignored.
    void cancelId(int32_t id);

    // Runs the timers that are due. Timers made meanwhile wait for the next
    // update; a timer cancelled by an earlier callback does not run.
    void update();

    size_t count() const { return timers_.size(); }
    int32_t lastId() const { return lastId_; }
    // Lets tests reach the end of the id range without making two billion
    // timers.
    void setLastIdForTesting(int32_t id) { lastId_ = id; }

private:
    std::map<int32_t, std::shared_ptr<QZTimer>> timers_; // ascending ids: due timers run oldest first
    int32_t lastId_ = 0;
    QZJavaScriptView* scriptView_; // not held: the view holds the collection
};
