#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

class BXObject;

template <typename T>
struct BXIsObjectPointer : std::false_type {};
template <typename T>
struct BXIsObjectPointer<std::shared_ptr<T>> : std::is_base_of<BXObject, T> {};

template <typename>
inline constexpr bool BXAlwaysFalse = false;

// One-character type codes as method signatures spell them ("c" signed
// 8-bit, "q" signed 64-bit, "@" object, "*" UTF-8 text, "v" nothing, ...).
namespace BXTypeCode {

// The code with its qualifier letters (r, n, N, o, O, R, V) skipped.
std::string_view withoutQualifiers(std::string_view code);
// The first character after the qualifiers, or 0 for an empty code.
char base(std::string_view code);
// Bytes a value of the code takes (0 for "v"; pointers for "*", "@", "^").
size_t size(std::string_view code);

// The code of a C++ parameter or result type. A C++ bool carries "c", as
// declared booleans do, so a script boolean and a script number both match
// it. Text crosses as a string object ("@"); "*" is a raw text pointer.
template <typename T>
constexpr std::string_view of()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<U>)
        return "v";
    else if constexpr (std::is_same_v<U, bool>)
        return "c";
    else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char>)
        return "c";
    else if constexpr (std::is_same_v<U, unsigned char>)
        return "C";
    else if constexpr (std::is_same_v<U, short>)
        return "s";
    else if constexpr (std::is_same_v<U, unsigned short>)
        return "S";
    else if constexpr (std::is_same_v<U, int>)
        return "i";
    else if constexpr (std::is_same_v<U, unsigned int>)
        return "I";
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>)
        return "q";
    else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>)
        return "Q";
    else if constexpr (std::is_same_v<U, float>)
        return "f";
    else if constexpr (std::is_same_v<U, double>)
        return "d";
    else if constexpr (std::is_same_v<U, const char*>)
        return "*";
    else if constexpr (std::is_same_v<U, void*>)
        return "^v";
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::optional<std::string>>)
        return "@";
    else if constexpr (BXIsObjectPointer<U>::value)
        return "@";
    else
        static_assert(BXAlwaysFalse<U>, "no type code for this C++ type");
}

} // namespace BXTypeCode
