#pragma once

class QZJavaScriptView;

// The script timers of one script view, polled once per frame.
class QZTimerCollection {
public:
    explicit QZTimerCollection(QZJavaScriptView* view) : view_(view) {}

    // Runs the timers that are due.
    void update() {}

private:
    QZJavaScriptView* view_; // not held: the view holds the collection
};
