#pragma once

#include "platform/Value.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Conversions between script values and native values, used by every
// binding. Native strings are UTF-8; they cross the engine boundary as
// UTF-16, so embedded NULs survive and lone surrogates become U+FFFD.

// The script's string conversion; none when it throws. Inside a native call
// from script the exception then stops the call (QZScriptException); outside
// one it is dropped.
std::optional<std::string> scriptValueToString(JSContextRef context, JSValueRef value);

JSValueRef stringToScriptValue(JSContextRef context, const std::string& text);

// Properties that take one name of a fixed list and keep its index
// (`responseType`, `binaryType`). Reading gives the name at the index, or
// at `fallback` when the index is outside the list; writing takes the
// index of the text that equals a name, and none for any other text.
JSValueRef choiceToScriptValue(JSContextRef context, std::span<const char* const> names, int32_t index,
                               int32_t fallback);
std::optional<int32_t> scriptValueToChoice(JSContextRef context, JSValueRef value,
                                           std::span<const char* const> names);

// Numbers read directly; true 1; false, null and undefined 0; strings and
// objects through the script's number conversion (NaN when it throws, with
// the exception handled as scriptValueToString's).
double scriptValueToNumberFast(JSContextRef context, JSValueRef value);

// Unprotects only when both are present: teardown code runs after the script
// view has let go of its context.
void unprotectScriptValue(JSContextRef context, JSValueRef value);

// Never null (given a context): anything that cannot be converted becomes
// script null, and so do containers nested deeper than kQZMaxConversionDepth.
JSValueRef nativeObjectToScriptValue(JSContextRef context, const platform::Value& value);

// Undefined and null give none, as do symbols and BigInts. An object met
// again inside itself (a cycle) becomes the null object there; so does any
// object nested deeper than kQZMaxConversionDepth, and every value past the
// first kQZMaxConvertedValues of one conversion. Array lengths are capped at
// kQZMaxConvertedArrayLength. Exceptions thrown during the walk are dropped.
std::optional<platform::Value> scriptValueToNativeObject(JSContextRef context, JSValueRef value);

inline constexpr int kQZMaxConversionDepth = 64;
// Below the value budget, so a capped array is read whole.
inline constexpr unsigned kQZMaxConvertedArrayLength = 1u << 17;
// Bounds the work of one conversion: an object graph with shared children
// (a grid of neighbours, say) has exponentially many paths within the depth.
inline constexpr size_t kQZMaxConvertedValues = size_t(1) << 18;
