#include "host/QZLoadedJSClass.h"

QZLoadedJSClass::QZLoadedJSClass(JSClassRef jsClass, std::vector<Constant> constants)
    : jsClass_(JSClassRetain(jsClass)), constants_(std::move(constants))
{
}

QZLoadedJSClass::~QZLoadedJSClass()
{
    JSClassRelease(jsClass_);
}
