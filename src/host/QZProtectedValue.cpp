/*
 * Holds one protect of a script value: construction protects, moves hand it over by nulling the
 * source, and release unprotects through the finalizer-aware helper.
 */
#include "host/QZProtectedValue.h"

#include "host/QZScriptValue.h"

#include <utility>

QZProtectedValue::QZProtectedValue(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return;
    JSValueProtect(context, value);
    value_ = value;
}

QZProtectedValue::QZProtectedValue(QZProtectedValue&& other) noexcept
    : value_(std::exchange(other.value_, nullptr))
{
}

QZProtectedValue& QZProtectedValue::operator=(QZProtectedValue&& other) noexcept
{
    // A self-move keeps the value; any other move overwrites a value already held, which is only
    // forgotten, never unprotected.
    if (this != &other)
        value_ = std::exchange(other.value_, nullptr);
    return *this;
}

void QZProtectedValue::release(JSContextRef context)
{
    // Queued instead inside a finalizer (QZFinalizerScope).
    unprotectScriptValue(context, std::exchange(value_, nullptr));
}
