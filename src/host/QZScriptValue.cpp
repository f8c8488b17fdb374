/*
 * Converts between script values and platform::Value in both directions, and converts strings,
 * numbers and fixed-name choices one at a time. Script-to-native runs a ScriptToNativeWalk, which
 * keeps the current object path to cut cycles, a depth limit and one value budget for the whole
 * walk. Native-to-script recurses through nativeToScript, makeArray and makeObject, sharing one
 * depth-report flag. String and number conversions that may run script first stop if the current
 * call scope already holds an exception, and raise any new one. Unprotects inside a finalizer go
 * to QZFinalizerScope instead of the engine.
 */
#include "host/QZScriptValue.h"

#include "host/QZEncodedNumber.h"
#include "host/QZFinalizerScope.h"

#include "host/QZJSString.h"
#include "host/QZNumber.h"
#include "host/QZScriptException.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

using platform::Value;

namespace {

// Deleter, so the names copied by JSObjectCopyPropertyNames are released on every path out of
// convertDictionary.
struct PropertyNameArrayRelease {
    void operator()(JSPropertyNameArrayRef names) const { JSPropertyNameArrayRelease(names); }
};
using PropertyNames = std::unique_ptr<std::remove_pointer_t<JSPropertyNameArrayRef>, PropertyNameArrayRelease>;

// Looked up at each conversion, not cached: scripts may replace the global.
JSObjectRef globalObjectProperty(JSContextRef context, const char* name)
{
    JSValueRef exception = nullptr;
    // A throwing getter on the global, a missing property and a non-object value all give null,
    // and isArray then reads every object as a dictionary.
    JSValueRef value = JSObjectGetProperty(context, JSContextGetGlobalObject(context), QZJSString(name), &exception);
    if (exception || !value || !JSValueIsObject(context, value))
        return nullptr;
    return JSValueToObject(context, value, nullptr);
}

// Some engine calls have no exception out-parameter yet can run script: a
// proxy's ownKeys trap behind JSObjectCopyPropertyNames. What such script
// throws stays pending and would surface in the next, unrelated, script
// evaluation. A trivial call that does take an out-parameter collects it.
void dropPendingException(JSContextRef context)
{
    JSValueRef exception = nullptr;
    // Converting a plain number runs no script; the call exists only for its out-parameter, which
    // is then discarded.
    JSValueToNumber(context, JSValueMakeNumber(context, 0), &exception);
}

// The state of one script-to-native conversion. The objects on the path are
// also held by the walk's own stack frames, so the collector keeps them.
class ScriptToNativeWalk {
public:
    explicit ScriptToNativeWalk(JSContextRef context)
        : context_(context)
        , arrayConstructor_(globalObjectProperty(context, "Array"))
        , lengthName_("length")
    {
        // The path never holds more than kQZMaxConversionDepth entries, because convertObject
        // refuses deeper objects before it pushes.
        path_.reserve(kQZMaxConversionDepth);
    }

    std::optional<Value> convert(JSValueRef value, int depth)
    {
        // Once the budget is spent a value becomes null rather than none, so an array element or
        // dictionary entry keeps its place.
        if (exhausted())
            return Value::null();
        // Every visited value costs one, primitives included; exhausted() is checked first, so the
        // unsigned budget never wraps below zero.
        --budget_;
        switch (JSValueGetType(context_, value)) {
        case kJSTypeBoolean:
            return Value::boolean(JSValueToBoolean(context_, value));
        case kJSTypeNumber:
            // No exception out-parameter: reading a number value runs no script.
            return Value::number(JSValueToNumber(context_, value, nullptr));
        case kJSTypeString: {
            // The value is already a string, so the copy enters no interpreter; none comes back
            // only when the copy fails.
            std::optional<std::string> text = scriptValueToString(context_, value);
            if (!text)
                return std::nullopt;
            return Value::string(std::move(*text));
        }
        case kJSTypeObject:
            return convertObject(JSValueToObject(context_, value, nullptr), depth);
        default:
            // undefined, null, symbols, BigInts
            return std::nullopt;
        }
    }

private:
    Value convertObject(JSObjectRef object, int depth)
    {
        if (!object)
            return Value::null();
        if (depth >= kQZMaxConversionDepth) {
            // Only the first depth overflow of a walk is logged; later ones stay silent through
            // reportedDepth_.
            reportOnce(reportedDepth_, "scriptValueToNativeObject: nesting too deep, the rest becomes null");
            return Value::null();
        }
        // Searches only the current path: an object reached twice through siblings (a shared
        // child) is converted each time, while one that contains itself becomes null at the inner
        // occurrence. Example: a = {self: a} converts to {self: null}.
        if (std::find(path_.begin(), path_.end(), object) != path_.end())
            return Value::null();
        path_.push_back(object);
        // The object is popped once its children are done, so a sibling that shares it is not
        // mistaken for a cycle.
        Value result = isArray(object) ? convertArray(object, depth) : convertDictionary(object, depth);
        path_.pop_back();
        return result;
    }

    bool isArray(JSObjectRef object)
    {
        // Without a usable global Array every object, arrays included, is read as a dictionary of
        // its property names.
        if (!arrayConstructor_)
            return false;
        JSValueRef exception = nullptr;
        bool result = JSValueIsInstanceOfConstructor(context_, object, arrayConstructor_, &exception);
        // A check that throws counts as not an array.
        return result && !exception;
    }

    unsigned arrayLength(JSObjectRef object)
    {
        JSValueRef exception = nullptr;
        JSValueRef lengthValue = JSObjectGetProperty(context_, object, lengthName_, &exception);
        // A length that cannot be read or converted gives an empty array.
        if (exception || !lengthValue)
            return 0;
        double length = JSValueToNumber(context_, lengthValue, &exception);
        if (exception)
            return 0;
        unsigned count = QZCheckedInteger<unsigned>(length);
        // Lengths above the cap are cut and logged for each such array; a length of 200000 becomes
        // 131072 (1 << 17).
        if (count > kQZMaxConvertedArrayLength) {
            platform::Log::line("scriptValueToNativeObject: array of " + std::to_string(count) + " elements cut to "
                + std::to_string(kQZMaxConvertedArrayLength));
            count = kQZMaxConvertedArrayLength;
        }
        return count;
    }

    Value convertArray(JSObjectRef object, int depth)
    {
        const unsigned count = arrayLength(object);
        Value::Array elements;
        // The reserve is bounded by the cap, at most 131072 elements.
        elements.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            // Stop reading: a path can hold many arrays of the largest length.
            if (exhausted()) {
                // The rest is filled with default-constructed Values so the array keeps its full
                // length; with the budget spent at index 10 of 100, the last 90 elements are
                // defaults.
                elements.resize(count);
                break;
            }
            JSValueRef exception = nullptr;
            JSValueRef element = JSObjectGetPropertyAtIndex(context_, object, i, &exception);
            if (exception || !element) {
                // Holes and throwing getters keep their index, filled with null.
                elements.push_back(Value::null());
                continue;
            }
            // Elements that convert to none (undefined, symbols) become null so the indices stay
            // aligned.
            elements.push_back(convert(element, depth + 1).value_or(Value::null()));
        }
        return Value::array(std::move(elements));
    }

    Value convertDictionary(JSObjectRef object, int depth)
    {
        PropertyNames names(JSObjectCopyPropertyNames(context_, object));
        // Called right after the copy, the one call in the walk with no exception out-parameter of
        // its own.
        dropPendingException(context_);
        const size_t count = JSPropertyNameArrayGetCount(names.get());
        Value::Dictionary entries;
        for (size_t i = 0; i < count; ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names.get(), i);
            if (exhausted()) {
                // Past the budget the name is still recorded with a default-constructed value, so
                // the dictionary keeps every key.
                entries.try_emplace(QZJSString::toUTF8(name));
                continue;
            }
            JSValueRef exception = nullptr;
            JSValueRef property = JSObjectGetProperty(context_, object, name, &exception);
            Value converted = Value::null();
            if (!exception && property)
                converted = convert(property, depth + 1).value_or(Value::null());
            // Names that come out equal in UTF-8 (two lone surrogates both turning into U+FFFD)
            // collapse into one key, and the later one wins.
            entries.insert_or_assign(QZJSString::toUTF8(name), std::move(converted));
        }
        return Value::dictionary(std::move(entries));
    }

    bool exhausted()
    {
        // The budget of kQZMaxConvertedValues (262144) values is shared by every branch of the
        // walk.
        if (budget_ > 0)
            return false;
        reportOnce(reportedBudget_, "scriptValueToNativeObject: value too large, the rest becomes null");
        return true;
    }

    static void reportOnce(bool& reported, const char* text)
    {
        // Each flag lets its message appear at most once per walk.
        if (reported)
            return;
        reported = true;
        platform::Log::line(text);
    }

    JSContextRef context_;
    JSObjectRef arrayConstructor_;
    QZJSString lengthName_;
    std::vector<JSObjectRef> path_;
    size_t budget_ = kQZMaxConvertedValues;
    bool reportedDepth_ = false;
    bool reportedBudget_ = false;
};

JSValueRef makeDate(JSContextRef context, double secondsSince1970)
{
    // The native value holds seconds and the script Date takes milliseconds, so 1.5 becomes 1500.
    JSValueRef milliseconds = JSValueMakeNumber(context, secondsSince1970 * 1000);
    JSValueRef exception = nullptr;
    JSObjectRef date = JSObjectMakeDate(context, 1, &milliseconds, &exception);
    // A Date that cannot be made becomes null.
    if (exception || !date)
        return JSValueMakeNull(context);
    return date;
}

// Declared ahead because makeArray and makeObject recurse back into it.
JSValueRef nativeToScript(JSContextRef context, const Value& value, int depth, bool& reportedDepth);

bool containerTooDeep(int depth, bool& reportedDepth)
{
    // Containers at depth 64 or more become null; only makeArray and makeObject check, so scalars
    // convert at any depth.
    if (depth < kQZMaxConversionDepth)
        return false;
    if (!reportedDepth) {
        reportedDepth = true;
        // reportedDepth is shared by one nativeObjectToScriptValue call, so this logs at most once
        // for it.
        platform::Log::line("nativeObjectToScriptValue: nesting too deep, the rest becomes null");
    }
    return true;
}

// Elements are stored as they are made: script values held only in native
// heap memory (a vector of arguments) would not be seen by the collector.
JSValueRef makeArray(JSContextRef context, const Value::Array& elements, int depth, bool& reportedDepth)
{
    if (containerTooDeep(depth, reportedDepth))
        return JSValueMakeNull(context);
    JSValueRef exception = nullptr;
    // Made empty and filled by index, so each element is reachable from the array as soon as it is
    // made.
    JSObjectRef array = JSObjectMakeArray(context, 0, nullptr, &exception);
    if (exception || !array)
        return JSValueMakeNull(context);
    for (size_t i = 0; i < elements.size(); ++i) {
        JSValueRef element = nativeToScript(context, elements[i], depth + 1, reportedDepth);
        // Reset before each store; a failed store leaves a hole and its exception is dropped.
        exception = nullptr;
        JSObjectSetPropertyAtIndex(context, array, static_cast<unsigned>(i), element, &exception);
    }
    return array;
}

JSValueRef makeObject(JSContextRef context, const Value::Dictionary& entries, int depth, bool& reportedDepth)
{
    if (containerTooDeep(depth, reportedDepth))
        return JSValueMakeNull(context);
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    if (!object)
        return JSValueMakeNull(context);
    for (const auto& [key, entry] : entries) {
        JSValueRef property = nativeToScript(context, entry, depth + 1, reportedDepth);
        JSValueRef exception = nullptr;
        // A failed store is dropped and the next entry is still set.
        JSObjectSetProperty(context, object, QZJSString(key), property, kJSPropertyAttributeNone, &exception);
    }
    return object;
}

JSValueRef nativeToScript(JSContextRef context, const Value& value, int depth, bool& reportedDepth)
{
    // Anything matching none of the checks becomes script null.
    if (value.isString())
        return stringToScriptValue(context, value.asString());
    if (value.isBoolean())
        return JSValueMakeBoolean(context, value.asBoolean());
    if (value.isNumber())
        return JSValueMakeNumber(context, value.asNumber());
    if (value.isDate())
        return makeDate(context, value.asDate());
    if (value.isArray())
        return makeArray(context, value.asArray(), depth, reportedDepth);
    if (value.isDictionary())
        return makeObject(context, value.asDictionary(), depth, reportedDepth);
    return JSValueMakeNull(context);
}

} // namespace

std::optional<std::string> scriptValueToString(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return std::nullopt;
    // A string converts without entering the interpreter; anything else may
    // run script, which must not run again once the call has thrown.
    if (!JSValueIsString(context, value))
        QZScriptException::stopIfPending();
    JSValueRef exception = nullptr;
    JSStringRef copy = JSValueToStringCopy(context, value, &exception);
    // Adopted before the exception check, so the copy is released on every path.
    QZJSString string = QZJSString::adopt(copy);
    if (exception)
        QZScriptException::raise(context, exception);
    if (exception || !copy)
        return std::nullopt;
    return QZJSString::toUTF8(string);
}

JSValueRef stringToScriptValue(JSContextRef context, const std::string& text)
{
    return JSValueMakeString(context, QZJSString(text));
}

JSValueRef choiceToScriptValue(JSContextRef context, std::span<const char* const> names, int32_t index,
                               int32_t fallback)
{
    // Only index is checked; fallback is used as given, so it must lie within names. With three
    // names, index 5 or -1 reads names[fallback], and index 2 reads names[2].
    const bool inList = index >= 0 && static_cast<size_t>(index) < names.size();
    return stringToScriptValue(context, names[static_cast<size_t>(inList ? index : fallback)]);
}

std::optional<int32_t> scriptValueToChoice(JSContextRef context, JSValueRef value, std::span<const char* const> names)
{
    const std::optional<std::string> text = scriptValueToString(context, value);
    if (!text)
        return std::nullopt;
    // Exact byte comparison; if the list repeats a name, the first index wins.
    for (size_t index = 0; index < names.size(); ++index) {
        if (*text == names[index])
            return static_cast<int32_t>(index);
    }
    return std::nullopt;
}

double scriptValueToNumberFast(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return 0;
    // Each engine call takes and drops the engine's lock, which costs more
    // than the conversion of a number itself: numbers are read from their
    // bits with no call at all, other values are converted first and the
    // type is asked only for what converts to NaN (undefined reads as 0
    // here, not NaN).
    QZScriptException::stopIfPending();
    // Numbers are decoded from the value's bits without an engine call; other values fall through
    // to the full conversion.
    if (const std::optional<double> number = QZEncodedNumber::read(context, value))
        return *number;
    JSValueRef exception = nullptr;
    const double number = JSValueToNumber(context, value, &exception);
    if (exception) {
        QZScriptException::raise(context, exception);
        // Reached only outside a call scope, where raise returns.
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The type is asked only for NaN results: undefined gives 0, while a string such as "abc" or
    // an object that converts to NaN still gives NaN.
    if (std::isnan(number) && JSValueIsUndefined(context, value))
        return 0;
    return number;
}

void unprotectScriptValue(JSContextRef context, JSValueRef value)
{
    // After teardown the context is null and the value is only forgotten.
    if (!context || !value)
        return;
    // Inside a finalizer the engine must not be called: the script view
    // carries the unprotect out at its next frame.
    if (QZFinalizerScope::isActive()) {
        QZFinalizerScope::deferUnprotect(context, value);
        return;
    }
    JSValueUnprotect(context, value);
}

JSValueRef nativeObjectToScriptValue(JSContextRef context, const platform::Value& value)
{
    // Without a context there is nothing to make values in, so the result is null.
    if (!context)
        return nullptr;
    // One flag for the whole tree, so a deep value logs once.
    bool reportedDepth = false;
    return nativeToScript(context, value, 0, reportedDepth);
}

std::optional<platform::Value> scriptValueToNativeObject(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return std::nullopt;
    // Out of memory anywhere in the walk drops the partly built value and gives none.
    try {
        ScriptToNativeWalk walk(context);
        return walk.convert(value, 0);
    } catch (const std::bad_alloc&) {
        platform::Log::line("scriptValueToNativeObject: out of memory");
        return std::nullopt;
    }
}
