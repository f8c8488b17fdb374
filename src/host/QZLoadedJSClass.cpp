/*
 * Holds a retained script class for as long as the record lives, and copies the record's constants
 * onto script objects as read-only, undeletable properties.
 */
#include "host/QZLoadedJSClass.h"

#include "host/QZScriptValue.h"

QZLoadedJSClass::QZLoadedJSClass(JSClassRef jsClass, std::vector<Constant> constants)
    : jsClass_(JSClassRetain(jsClass)), constants_(std::move(constants))
{
}

QZLoadedJSClass::~QZLoadedJSClass()
{
    // Balances the retain taken in the constructor.
    JSClassRelease(jsClass_);
}

void QZLoadedJSClass::defineConstants(JSContextRef context, JSObjectRef object) const
{
    constexpr JSPropertyAttributes constantAttributes = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
    for (const Constant& constant : constants_) {
        // Each constant becomes either a script string or a number, depending on isString.
        JSValueRef value = constant.isString ? stringToScriptValue(context, constant.stringValue)
                                             : JSValueMakeNumber(context, constant.numberValue);
        JSObjectSetProperty(context, object, constant.name, value, constantAttributes, nullptr);
    }
}
