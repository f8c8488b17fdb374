#pragma once

#include "host/QZNumber.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

class BXObject;

// One native value of a one-character type code: what an invocation holds
// per argument and for its result. It owns what it points at: text ("*")
// and objects ("@") live as long as the value.
class BXTypedValue {
public:
    // "*": none is the null text pointer.
    using Text = std::optional<std::string>;
    using Storage = std::variant<std::monostate, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                                 uint64_t, float, double, bool, Text, std::shared_ptr<BXObject>>;

    BXTypedValue() = default;
    BXTypedValue(char code, Storage storage) : code_(code), storage_(std::move(storage)) {}

    // The zero of a code (0, false, nil, the null text pointer); codes that
    // are never converted hold nothing.
    static BXTypedValue zero(std::string_view typeCode);
    static BXTypedValue object(std::shared_ptr<BXObject> object) { return {'@', std::move(object)}; }
    static BXTypedValue text(Text text) { return {'*', std::move(text)}; }

    // The code without qualifiers ('v' when empty).
    char code() const { return code_; }
    const Storage& storage() const { return storage_; }

    // The value as a number of another type: integers saturate, floats
    // convert through the checked helpers; text, objects and nothing give 0.
    template <typename T>
    T numberAs() const
    {
        return std::visit([](const auto& value) -> T { return convert<T>(value); }, storage_);
    }

    // Null for anything but an object value.
    const std::shared_ptr<BXObject>& objectValue() const;
    // Null for anything but a non-null "*" value.
    const char* textValue() const;

private:
    template <typename T, typename V>
    static T convert(const V& value)
    {
        if constexpr (!std::is_arithmetic_v<V>) {
            return T{};
        } else if constexpr (std::is_same_v<T, bool>) {
            return value != 0;
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(value);
        } else if constexpr (std::is_floating_point_v<V>) {
            return QZCheckedInteger<T>(static_cast<double>(value));
        } else if constexpr (std::is_same_v<V, bool>) {
            return value ? 1 : 0;
        } else if (std::in_range<T>(value)) {
            return static_cast<T>(value);
        } else {
            return std::cmp_less(value, 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        }
    }

    char code_ = 'v';
    Storage storage_;
};
