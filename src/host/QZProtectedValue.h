#pragma once

#include <JavaScriptCore/JavaScript.h>

// One protect of a script value, owned by whoever holds this. Moving hands
// the protect over; copying is not possible, so a value is never unprotected
// twice.
//
// Letting go is explicit (release), because only the owner knows the context
// as it stands now: a binding passes scriptContext(), which is null once the
// script view has let go of its context, and then nothing is left to
// unprotect. Inside a finalizer the unprotect is queued for the view's next
// safe point. A value destroyed or overwritten while still held only forgets
// it: no engine call is made where the context may be gone.
class QZProtectedValue {
public:
    QZProtectedValue() = default;
    // Protects the value (outside finalizers); null context or value hold
    // nothing.
    QZProtectedValue(JSContextRef context, JSValueRef value);
    QZProtectedValue(QZProtectedValue&& other) noexcept;
    QZProtectedValue& operator=(QZProtectedValue&& other) noexcept;
    QZProtectedValue(const QZProtectedValue&) = delete;
    QZProtectedValue& operator=(const QZProtectedValue&) = delete;
    ~QZProtectedValue() = default;

    // Unprotects in the given context, or only forgets when it is null.
    void release(JSContextRef context);

    JSValueRef get() const { return value_; }
    // The value as an object; only for values known to be objects.
    JSObjectRef object() const { return const_cast<JSObjectRef>(value_); }
    explicit operator bool() const { return value_ != nullptr; }

private:
    JSValueRef value_ = nullptr;
};
