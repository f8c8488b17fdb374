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
