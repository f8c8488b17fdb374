#pragma once

#include <JavaScriptCore/JavaScript.h>

// An extra read-only property of an event object; an array of them ends
// with a record whose name is none.
struct QZEventProperty {
    const char* name;
    JSValueRef value;
};
