#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>

// Reads a number straight from a script value's bits, without an engine
// call.
//
// Every engine call made inside a native function takes the engine's lock
// again and drops it, and for a number argument that costs several times
// the conversion itself: a 2D call with four number arguments spent about a
// third of its time converting them, half of that in the lock. On 64-bit
// builds the engine hands values out as their encoded bits, with numbers
// boxed in the space of NaNs. That encoding is
// the engine's own affair, so it is used only after `confirm` has checked,
// against the engine's own conversion, that values of every kind read as
// the engine reads them (or are refused). Until then, and for ever when the
// check fails, `read` refuses everything and callers take the engine's call.
class QZEncodedNumber {
public:
    // Runs the check once per process, in the first context given (later
    // calls answer its result). The check evaluates only literals.
    static bool confirm(JSContextRef context);

    // The value's number when it is a number and the encoding is confirmed
    // (confirming it in this context first if no check has run yet).
    static std::optional<double> read(JSContextRef context, JSValueRef value);

    // The decoding itself, whether or not confirmed; for the check and tests.
    static std::optional<double> decode(JSValueRef value);
};
