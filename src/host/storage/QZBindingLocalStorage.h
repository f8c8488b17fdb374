#pragma once

#include "host/QZBindingBase.h"

// Script items kept across launches as strings in the application's user
// defaults (the store of the main bundle's identifier), next to the other
// settings the application keeps there: `length`, `key` and `clear` cover
// those too. `setItem` writes the store at once; removals are written on the
// store's own schedule. Keeps no state of its own.
class QZBindingLocalStorage : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    JSValueRef _func_getItem(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_setItem(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_removeItem(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_clear(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_key(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_length(JSContextRef context);
};
