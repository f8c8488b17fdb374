/*
 * Converts between native bridge objects and script values and installs globals. Native to script,
 * convert tests the object's dynamic class in a fixed order, recurses into arrays and dictionaries
 * with a depth count, and otherwise finds or records an instance wrapper in the group's
 * BXContextState. Script to native goes by the value's script type: it unwraps instance wrappers
 * and makes proxies for any other object. Globals are defined read-only and undeletable.
 */
#include "shell/bridge/BXJavaScriptBridge.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "shell/bridge/BXArray.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXContextState.h"
#include "shell/bridge/BXDate.h"
#include "shell/bridge/BXDictionary.h"
#include "shell/bridge/BXError.h"
#include "shell/bridge/BXJavaScriptObject.h"
#include "shell/bridge/BXNull.h"
#include "shell/bridge/BXNumber.h"
#include "shell/bridge/BXPrivateData.h"
#include "shell/bridge/BXScriptClasses.h"
#include "shell/bridge/BXScriptValue.h"
#include "shell/bridge/BXString.h"

namespace {

// Constants and constructors alike stay fixed once defined: a script can neither reassign nor
// delete them.
constexpr JSPropertyAttributes kConstantAttributes = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;

// The property goes on the global object, and any exception the engine reports is discarded.
void defineGlobal(JSContextRef context, const char* name, JSValueRef value)
{
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), QZJSString(name), value, kConstantAttributes,
                        nullptr);
}

// Declared ahead because the container converters recurse through it.
JSValueRef convert(const std::shared_ptr<BXObject>& object, JSContextRef context, int depth);

JSValueRef convertArray(const BXArray& array, JSContextRef context, int depth)
{
    // Each element goes into the script array as soon as it is made: values
    // kept in native memory meanwhile would not be collector roots.
    JSObjectRef result = JSObjectMakeArray(context, 0, nullptr, nullptr);
    // Each element is converted one level deeper, so nesting beyond kQZMaxConversionDepth turns
    // into null.
    const auto& elements = array.elements();
    for (size_t i = 0; i < elements.size(); ++i)
        JSObjectSetPropertyAtIndex(context, result, static_cast<unsigned>(i), convert(elements[i], context, depth + 1),
                                   nullptr);
    return result;
}

JSValueRef convertDictionary(const BXDictionary& dictionary, JSContextRef context, int depth)
{
    // A plain object whose values are converted and set one by one, for the same rooting reason as
    // arrays; properties are set in entry order, so scripts enumerate non-index keys in the
    // dictionary's order.
    JSObjectRef result = JSObjectMake(context, nullptr, nullptr);
    for (const auto& [key, value] : dictionary.entries())
        JSObjectSetProperty(context, result, QZJSString(key), convert(value, context, depth + 1),
                            kJSPropertyAttributeNone, nullptr);
    return result;
}

// Reuses the object's live wrapper when there is one, so converting the same object twice while
// its wrapper lives yields the same script object; a new wrapper is recorded so the next call
// finds it.
JSValueRef wrapperFor(const std::shared_ptr<BXObject>& object, JSContextRef context)
{
    std::shared_ptr<BXContextState> state = BXContextState::forContext(context);
    if (JSObjectRef wrapper = state->liveWrapper(context, object.get()))
        return wrapper;
    JSObjectRef wrapper = BXScriptClasses::makeWrapper(context, state, object);
    state->recordWrapper(context, object.get(), wrapper);
    return wrapper;
}

JSValueRef convert(const std::shared_ptr<BXObject>& object, JSContextRef context, int depth)
{
    // Containers that hold themselves end here.
    if (!object || depth > kQZMaxConversionDepth || dynamic_cast<const BXNull*>(object.get()))
        return JSValueMakeNull(context);
    if (auto* number = dynamic_cast<const BXNumber*>(object.get())) {
        // A "c" number becomes a boolean only when boolValue, read as an unsigned byte, is 0 or 1;
        // any other reading falls through to a plain number.
        if (number->typeCode() == 'c') {
            auto reading = static_cast<uint8_t>(number->boolValue());
            if (reading <= 1)
                return JSValueMakeBoolean(context, reading == 1);
        } else if (number->typeCode() == 'B') {
            // A "B" number becomes true for any nonzero value.
            return JSValueMakeBoolean(context, number->doubleValue() != 0);
        }
        return JSValueMakeNumber(context, number->doubleValue());
    }
    if (auto* string = dynamic_cast<const BXString*>(object.get()))
        return stringToScriptValue(context, string->text());
    if (auto* date = dynamic_cast<const BXDate*>(object.get())) {
        // Seconds become the milliseconds the script Date constructor takes, so 1.5 seconds gives
        // 1500.
        JSValueRef milliseconds = JSValueMakeNumber(context, date->timeIntervalSince1970() * 1000);
        return JSObjectMakeDate(context, 1, &milliseconds, nullptr);
    }
    if (auto* error = dynamic_cast<const BXError*>(object.get()))
        return errorForException(context, error->exception());
    if (auto* array = dynamic_cast<const BXArray*>(object.get()))
        return convertArray(*array, context, depth);
    if (auto* dictionary = dynamic_cast<const BXDictionary*>(object.get()))
        return convertDictionary(*dictionary, context, depth);
    if (auto* proxy = dynamic_cast<const BXJavaScriptObject*>(object.get())) {
        // A proxy hands back its own script object, or null once its context is gone, so a script
        // object that crossed into native code comes back as itself.
        JSObjectRef scriptObject = proxy->object();
        return scriptObject ? scriptObject : JSValueMakeNull(context);
    }
    // The tests above run in order, so a subclass of any class listed converts as that class; only
    // an object that matches none of them gets a wrapper.
    return wrapperFor(object, context);
}

} // namespace

void BXJavaScriptBridge::addConstructorsInContext(JSContextRef context, std::initializer_list<const BXClass*> classes)
{
    // Constructors are kept per context group, so a later call from the same group, even from
    // another context in it, reuses the existing constructor object.
    std::shared_ptr<BXContextState> state = BXContextState::forContext(context);
    for (const BXClass* cls : classes) {
        // A null entry stops the loop, and classes after it are not defined.
        if (!cls)
            break;
        JSObjectRef constructor = state->constructor(cls);
        if (!constructor) {
            constructor = BXScriptClasses::makeConstructor(context, state, *cls);
            state->setConstructor(cls, constructor);
        }
        // The global is defined even when the constructor already existed, so every context that
        // calls this gets the name on its own global object.
        defineGlobal(context, cls->name().c_str(), constructor);
    }
}

void BXJavaScriptBridge::addGlobalConstantInContext(JSContextRef context, const char* name, const std::string& value)
{
    defineGlobal(context, name, scriptValueFromTypedValue(context, BXTypedValue::object(BXString::make(value)), "@"));
}

void BXJavaScriptBridge::addGlobalConstantInContext(JSContextRef context, const char* name, int32_t value)
{
    defineGlobal(context, name, scriptValueFromTypedValue(context, BXTypedValue('i', value), "i"));
}

JSValueRef BXJavaScriptBridge::scriptValueForObject(const std::shared_ptr<BXObject>& object, JSContextRef context)
{
    return convert(object, context, 0);
}

std::shared_ptr<BXObject> BXJavaScriptBridge::objectForScriptValue(JSValueRef value, JSContextRef context,
                                                                   JSValueRef* exception)
{
    if (!value)
        return nullptr;
    switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
        return nullptr;
    case kJSTypeBoolean:
        return BXNumber::withBool(JSValueToBoolean(context, value));
    case kJSTypeNumber:
        return BXNumber::withDouble(JSValueToNumber(context, value, nullptr));
    case kJSTypeString: {
        // Strings go through the "*" conversion so that the exception slot can receive a failure;
        // a missing result or null text gives nil, not an empty string.
        auto text = scriptValueToTypedValue(context, value, "*", exception);
        const auto* storage = text ? std::get_if<BXTypedValue::Text>(&text->storage()) : nullptr;
        return storage && *storage ? BXString::make(**storage) : nullptr;
    }
    case kJSTypeObject: {
        // A wrapper made by this bridge gives back its native object, so native objects round-trip
        // as themselves; any other object, functions included, becomes a proxy.
        if (BXInstanceData* instance = BXInstanceData::of(context, value))
            return instance->object;
        return BXJavaScriptObject::initWithScriptObject(JSValueToObject(context, value, nullptr), context);
    }
    default:
        // Symbols and big integers have no native form.
        return nullptr;
    }
}
