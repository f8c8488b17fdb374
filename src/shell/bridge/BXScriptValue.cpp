/*
 * Converts values in both directions between script values and typed native values, choosing by
 * the base letter of an Objective-C style type code. Integers are narrowed by taking their low
 * bits, and 'c' bytes of 0 or 1 read back as booleans. Objects pass through BXJavaScriptBridge.
 * Conversion failures give an empty optional and report the script's exception through the
 * out-parameter, and errorForException turns a native exception into a script Error.
 */
#include "shell/bridge/BXScriptValue.h"

#include "host/QZJSString.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXTypeCode.h"

JSValueRef scriptValueFromTypedValue(JSContextRef context, const BXTypedValue& value, std::string_view typeCode)
{
    switch (BXTypeCode::base(typeCode)) {
    case 'c': {
        auto byte = value.numberAs<int8_t>();
        auto unsignedByte = static_cast<uint8_t>(byte);
        // Only bytes 0 and 1 become booleans. A byte of -1 has the unsigned form 255 and stays the
        // number -1.
        if (unsignedByte <= 1)
            return JSValueMakeBoolean(context, unsignedByte == 1);
        return JSValueMakeNumber(context, byte);
    }
    case 'C':
        return JSValueMakeNumber(context, value.numberAs<uint8_t>());
    case 's':
        return JSValueMakeNumber(context, value.numberAs<int16_t>());
    case 'S':
        return JSValueMakeNumber(context, value.numberAs<uint16_t>());
    case 'i':
    case 'l':
        return JSValueMakeNumber(context, value.numberAs<int32_t>());
    case 'I':
    case 'L':
        return JSValueMakeNumber(context, value.numberAs<uint32_t>());
    case 'q':
        // A 64-bit integer becomes a double, so magnitudes beyond 2^53 round to the nearest value
        // a double can hold.
        return JSValueMakeNumber(context, static_cast<double>(value.numberAs<int64_t>()));
    case 'Q':
        return JSValueMakeNumber(context, static_cast<double>(value.numberAs<uint64_t>()));
    case 'f':
        return JSValueMakeNumber(context, value.numberAs<float>());
    case 'd':
    case 'D':
        return JSValueMakeNumber(context, value.numberAs<double>());
    case 'B':
        return JSValueMakeBoolean(context, value.numberAs<bool>());
    case '*': {
        const char* text = value.textValue();
        // A null C string reads as the empty script string.
        return stringToScriptValue(context, text ? text : "");
    }
    case '@':
        return BXJavaScriptBridge::scriptValueForObject(value.objectValue(), context);
    default:
        // Type codes with no case here, such as 'v', give undefined.
        return JSValueMakeUndefined(context);
    }
}

namespace {

// The script's ToNumber; none when it throws. NaN stays NaN here.
std::optional<double> toNumber(JSContextRef context, JSValueRef value, JSValueRef* exception)
{
    // JSValueToNumber reports failure only through thrown. A result that is NaN is still a
    // success.
    JSValueRef thrown = nullptr;
    double number = JSValueToNumber(context, value, &thrown);
    if (thrown) {
        if (exception)
            *exception = thrown;
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> toText(JSContextRef context, JSValueRef value, JSValueRef* exception)
{
    JSValueRef thrown = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &thrown);
    // A null string copy marks failure, and the exception thrown during conversion goes out
    // through the out-parameter.
    if (!string) {
        if (exception)
            *exception = thrown;
        return std::nullopt;
    }
    return QZJSString::toUTF8(QZJSString::adopt(string));
}

} // namespace

std::optional<BXTypedValue> scriptValueToTypedValue(JSContextRef context, JSValueRef value, std::string_view typeCode,
                                                    JSValueRef* exception)
{
    // Only the base letter of the code chooses the conversion.
    char code = BXTypeCode::base(typeCode);
    switch (code) {
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L': {
        auto number = toNumber(context, value, exception);
        if (!number)
            return std::nullopt;
        // All widths up to 32 bits go through one checked 32-bit integer, and the narrower codes
        // keep only its low bits. A value of 300 stored as 'C' becomes 44, and 255 stored as 'c'
        // becomes -1.
        auto integer = QZCheckedInteger<int32_t>(*number);
        auto bits = static_cast<uint32_t>(integer);
        switch (code) {
        case 'c':
            return BXTypedValue(code, static_cast<int8_t>(static_cast<uint8_t>(bits)));
        case 'C':
            return BXTypedValue(code, static_cast<uint8_t>(bits));
        case 's':
            return BXTypedValue(code, static_cast<int16_t>(static_cast<uint16_t>(bits)));
        case 'S':
            return BXTypedValue(code, static_cast<uint16_t>(bits));
        case 'i':
        case 'l':
            return BXTypedValue(code, integer);
        default:
            // 'I' and 'L' keep all 32 bits as an unsigned value, so -1 becomes 4294967295.
            return BXTypedValue(code, bits);
        }
    }
    case 'q':
    case 'Q': {
        auto number = toNumber(context, value, exception);
        if (!number)
            return std::nullopt;
        auto integer = QZCheckedInteger<int64_t>(*number);
        if (code == 'q')
            return BXTypedValue(code, integer);
        // 'Q' reuses the signed 64-bit integer's bits, so -1 becomes 18446744073709551615.
        return BXTypedValue(code, static_cast<uint64_t>(integer));
    }
    case 'f':
    case 'd':
    case 'D': {
        auto number = toNumber(context, value, exception);
        if (!number)
            return std::nullopt;
        if (code == 'f')
            return BXTypedValue(code, QZCheckedFloat(*number));
        return BXTypedValue(code, *number);
    }
    case 'B':
        // ToBoolean cannot throw, so a 'B' conversion always succeeds.
        return BXTypedValue(code, JSValueToBoolean(context, value));
    case '*': {
        auto text = toText(context, value, exception);
        if (!text)
            return std::nullopt;
        return BXTypedValue::text(std::move(*text));
    }
    case '@': {
        JSValueRef thrown = nullptr;
        auto object = BXJavaScriptBridge::objectForScriptValue(value, context, &thrown);
        // Failure is judged by the bridge's thrown exception and not by an empty object, so a
        // converted null object still counts as a success.
        if (thrown) {
            if (exception)
                *exception = thrown;
            return std::nullopt;
        }
        return BXTypedValue::object(std::move(object));
    }
    default:
        // An unsupported type code fails without setting any exception.
        return std::nullopt;
    }
}

JSObjectRef errorForException(JSContextRef context, const BXException& exception)
{
    JSValueRef message = stringToScriptValue(context, exception.description());
    // The Error's message is the exception's description. No exception out-parameter is passed, so
    // a failure to build the Error is not reported.
    return JSObjectMakeError(context, 1, &message, nullptr);
}
