#include "services/location/QZGeolocationCallback.h"

#include "host/QZJavaScriptView.h"

QZGeolocationCallback::QZGeolocationCallback(QZJavaScriptView* scriptView, JSValueRef callback, JSValueRef errback,
                                             bool oneShot)
    : scriptView_(scriptView), oneShot_(oneShot)
{
    JSContextRef context = scriptView ? scriptView->jsGlobalContext() : nullptr;
    callback_ = QZProtectedValue(context, callback);
    errback_ = QZProtectedValue(context, errback);
}

void QZGeolocationCallback::release(JSContextRef context)
{
    callback_.release(context);
    errback_.release(context);
}

bool QZGeolocationCallback::hearFailure(const platform::LocationError& failure)
{
    if (lastFailure_ == failure)
        return false;
    lastFailure_ = failure;
    return true;
}

// The last position replayed by a restart is no news, or a failure that
// comes with it would be heard again at every restart.
void QZGeolocationCallback::hearPosition(const platform::Location& location, double heading)
{
    if (lastLocation_ == location && lastHeading_ == heading)
        return;
    lastLocation_ = location;
    lastHeading_ = heading;
    lastFailure_.reset();
}
