#pragma once

#include "shell/bridge/BXTypedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string_view>

class BXException;

// The bridge's conversions between script values and native values of a
// type code. Main thread only: they may run script code (toString,
// valueOf) and make wrappers.

// Reads the value as the code says (qualifiers skipped). Codes that are not
// converted give undefined; "*" with the null pointer gives "".
JSValueRef scriptValueFromTypedValue(JSContextRef context, const BXTypedValue& value, std::string_view typeCode);

// Converts a script value to the code's native type. Integers truncate
// toward zero and saturate (NaN gives 0); "c"/"s" keep the low bits of the
// 32-bit conversion and unsigned codes take the signed one. None for codes
// that are not converted, and when a conversion throws: the exception is
// then in the slot when one was given.
std::optional<BXTypedValue> scriptValueToTypedValue(JSContextRef context, JSValueRef value, std::string_view typeCode,
                                                    JSValueRef* exception);

// A new Error whose message is the exception's description.
JSObjectRef errorForException(JSContextRef context, const BXException& exception);
