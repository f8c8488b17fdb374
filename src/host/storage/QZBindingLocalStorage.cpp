/*
 * Maps the localStorage calls onto the application's user defaults store. Each call looks up
 * platform::UserDefaults::standard() anew, so the binding keeps nothing. Keys and values go
 * through script string conversion; a failed conversion makes the call do nothing, and getItem
 * then answers null. setItem synchronizes at once, while removals and clear do not.
 */
#include "host/storage/QZBindingLocalStorage.h"

#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "platform/system/UserDefaults.h"

#include <cstdint>

JSValueRef QZBindingLocalStorage::_func_getItem(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // With no argument nothing is answered, which differs from the null answered for a missing
    // item.
    if (argc < 1)
        return nullptr;
    auto key = scriptValueToString(context, argv[0]);
    // A key that cannot be turned into a string reads as absent.
    if (!key)
        return JSValueMakeNull(context);
    auto value = platform::UserDefaults::standard()->string(*key);
    // A key not in the store answers null, just as in browsers.
    if (!value)
        return JSValueMakeNull(context);
    return stringToScriptValue(context, *value);
}

JSValueRef QZBindingLocalStorage::_func_setItem(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 2)
        return nullptr;
    auto key = scriptValueToString(context, argv[0]);
    if (!key)
        return nullptr;
    auto value = scriptValueToString(context, argv[1]);
    if (!value)
        return nullptr;
    auto defaults = platform::UserDefaults::standard();
    // The value is moved in, then written out to the store straight away.
    defaults->setString(*key, std::move(*value));
    defaults->synchronize();
    return nullptr;
}

JSValueRef QZBindingLocalStorage::_func_removeItem(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // Only removed from the store in memory, with no synchronize call here.
    if (auto key = scriptValueToString(context, argv[0]))
        platform::UserDefaults::standard()->remove(*key);
    return nullptr;
}

JSValueRef QZBindingLocalStorage::_func_clear(JSContextRef, size_t, const JSValueRef[])
{
    // This empties the whole store, including settings that scripts never wrote.
    platform::UserDefaults::standard()->removeAll();
    return nullptr;
}

JSValueRef QZBindingLocalStorage::_func_key(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    // For example, key(-1) is below zero and answers nothing.
    const auto index = QZCheckedInteger<int64_t>(scriptValueToNumberFast(context, argv[0]));
    if (index < 0)
        return nullptr;
    // An index past the last key gives an empty result, so the call answers nothing.
    auto key = platform::UserDefaults::standard()->keyAt(static_cast<size_t>(index));
    return key ? stringToScriptValue(context, *key) : nullptr;
}

JSValueRef QZBindingLocalStorage::_get_length(JSContextRef context)
{
    // The count includes every key in the store, including the application's own settings.
    return JSValueMakeNumber(context, static_cast<double>(platform::UserDefaults::standard()->count()));
}

namespace {
constexpr QZBindingMember kQZBindingLocalStorageMembers[] = {
    QZFunction<&QZBindingLocalStorage::_func_getItem>("getItem"),
    QZFunction<&QZBindingLocalStorage::_func_setItem>("setItem"),
    QZFunction<&QZBindingLocalStorage::_func_removeItem>("removeItem"),
    QZFunction<&QZBindingLocalStorage::_func_clear>("clear"),
    QZFunction<&QZBindingLocalStorage::_func_key>("key"),
    QZReadOnlyProperty<&QZBindingLocalStorage::_get_length>("length"),
};
} // namespace

const QZBindingClassInfo QZBindingLocalStorage::classInfo = {"LocalStorage", &QZBindingBase::classInfo, kQZBindingLocalStorageMembers,
                                                             &QZMakeBinding<QZBindingLocalStorage>};
