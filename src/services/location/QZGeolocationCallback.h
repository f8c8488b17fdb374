#pragma once

#include "host/QZProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

class QZJavaScriptView;

// One registered position request: its success and error functions, each
// protected while the record holds it, and whether it ends after its first
// delivery.
class QZGeolocationCallback {
public:
    // Either function may be none.
    QZGeolocationCallback(QZJavaScriptView* scriptView, JSValueRef callback, JSValueRef errback, bool oneShot);

    // Unprotects both functions in the given context (none once the view
    // has let go of its context: then they are only forgotten).
    void release(JSContextRef context);

    JSObjectRef callback() const { return callback_.object(); }
    JSObjectRef errback() const { return errback_.object(); }
    bool oneShot() const { return oneShot_; }

private:
    QZJavaScriptView* scriptView_; // not held
    QZProtectedValue callback_;
    QZProtectedValue errback_;
    bool oneShot_;
};
