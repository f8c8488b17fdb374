#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class BXClass;
class BXObject;

// Lets scripts use native classes without glue code per class: a class
// registered here becomes a global constructor; scripts construct it with
// `new`, read and write its declared properties, call its class and
// instance methods by selector prefix, and test membership with
// `instanceof`. Native objects cross to scripts as instance wrappers (one
// live wrapper per object), script objects cross to native code as
// BXJavaScriptObject proxies. Main thread only.
class BXJavaScriptBridge {
public:
    // Defines, for each class in order, a read-only, undeletable global
    // named after the class, holding its constructor object (one per class
    // and context group). A null entry ends the list.
    static void addConstructorsInContext(JSContextRef context, std::initializer_list<const BXClass*> classes);
    // Read-only, undeletable globals: a string object and a 32-bit integer.
    static void addGlobalConstantInContext(JSContextRef context, const char* name, const std::string& value);
    static void addGlobalConstantInContext(JSContextRef context, const char* name, int32_t value);

    // Native to script: null for nil and the null object, numbers (booleans
    // for "c" numbers reading 0 or 1, and "B"), strings, dates, Errors,
    // arrays and plain objects converted element by element, the script
    // object of a proxy, and otherwise the object's instance wrapper.
    static JSValueRef scriptValueForObject(const std::shared_ptr<BXObject>& object, JSContextRef context);
    // Script to native: nil for none, undefined and null; number objects for
    // booleans ("c") and numbers ("d"); string objects; the native object of
    // an instance wrapper; a proxy for every other object. With a slot, the
    // exception of a conversion that throws lands there.
    static std::shared_ptr<BXObject> objectForScriptValue(JSValueRef value, JSContextRef context,
                                                          JSValueRef* exception = nullptr);
};
