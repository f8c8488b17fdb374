#pragma once

#include "host/QZProtectedValue.h"
#include "platform/location/Location.h"

#include <JavaScriptCore/JavaScript.h>

#include <optional>

class QZJavaScriptView;

// One registered position request: its success and error functions, each
// protected while the record holds it, whether it ends after its first
// delivery, and what it heard last.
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

    // Every registration restarts the location service, which then reports
    // its last position and its standing failure again. A request hears one
    // failure once: again only after a position it had not heard, or
    // another failure, has come in between. False for such a repeat, which
    // the request is not given.
    bool hearFailure(const platform::LocationError& failure);
    // Every position is given; `heading` as the request is given it.
    void hearPosition(const platform::Location& location, double heading);

private:
    QZJavaScriptView* scriptView_; // not held
    QZProtectedValue callback_;
    QZProtectedValue errback_;
    bool oneShot_;
    std::optional<platform::Location> lastLocation_;
    double lastHeading_ = 0;
    // Heard since the last position that was news.
    std::optional<platform::LocationError> lastFailure_;
};
