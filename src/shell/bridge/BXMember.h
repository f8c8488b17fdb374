/*
 * Turns C++ member functions into rows of a class's member table. types derives the type-code text
 * from the function's own type. The stored invoker unpacks an invocation: argument converts each
 * slot from index 2 on to the matching C++ parameter, the member is called, and result wraps its
 * return into a typed value that run stores on the invocation. BXInstanceMethod and BXClassMethod
 * pair the two, while BXDeclaredProperty makes a row with attribute text and no invoker.
 */
#pragma once

#include "shell/bridge/BXException.h"
#include "shell/bridge/BXInvocation.h"
#include "shell/bridge/BXMethod.h"
#include "shell/bridge/BXObject.h"
#include "shell/bridge/BXString.h"
#include "shell/bridge/BXTypeCode.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

// One line of a class's member table (see BXObject.h). Method types come
// from the C++ member's type, so a type code cannot disagree with the code
// that reads the arguments.
struct BXMember {
    enum class Kind { InstanceMethod, ClassMethod, Property };

    Kind kind = Kind::InstanceMethod;
    const char* name = nullptr;   // selector, or property name
    std::string text;             // method types, or property attribute text
    // Null in property rows.
    BXMethod::Invoker invoker = nullptr;
};

namespace BXMemberDetail {

// Splits a function-pointer type into its result and parameter tuple, plus the class for member
// functions; const members reuse the non-const split, and free functions have no Class, so they
// only suit class methods.
template <typename T>
struct Traits;
template <typename K, typename R, typename... A>
struct Traits<R (K::*)(A...)> {
    using Class = K;
    using Result = R;
    using Arguments = std::tuple<A...>;
};
template <typename K, typename R, typename... A>
struct Traits<R (K::*)(A...) const> : Traits<R (K::*)(A...)> {};
template <typename R, typename... A>
struct Traits<R (*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
};

template <typename Tuple>
struct ArgumentCodes;
template <typename... A>
struct ArgumentCodes<std::tuple<A...>> {
    // Appends each parameter's code in declaration order through a fold; no parameters give empty
    // text.
    static std::string text()
    {
        std::string codes;
        ((codes += BXTypeCode::of<A>()), ...);
        return codes;
    }
};

template <typename F>
std::string types()
{
    using T = Traits<F>;
    // Result code, then "@" and ":" for the receiver and selector, then the parameters, so a
    // member with two parameters yields five codes: numberOfArguments is 4 and parameterCount 2.
    return std::string(BXTypeCode::of<typename T::Result>()) + "@:" + ArgumentCodes<typename T::Arguments>::text();
}

[[noreturn]] void throwWrongArgument(const BXInvocation& invocation, size_t index, const char* expected);

// Reads argument `index` of an invocation as the C++ parameter type T.
// Object parameters take nil as null (text as ""), and refuse objects of
// another class with a BXException.
template <typename T, typename U = std::remove_cvref_t<T>>
U argument(const BXInvocation& invocation, size_t index)
{
    // The index counts the receiver and selector, so the first parameter is index 2.
    const BXTypedValue& value = invocation.argument(index);
    if constexpr (std::is_arithmetic_v<U>) {
        return value.numberAs<U>();
    } else if constexpr (std::is_same_v<U, const char*>) {
        return value.textValue();
    } else if constexpr (std::is_same_v<U, void*>) {
        // Raw pointers are never converted from scripts.
        return nullptr;
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::optional<std::string>>) {
        // A nil object gives U{}: empty text for std::string, nullopt for the optional; anything
        // but a BXString is refused.
        const std::shared_ptr<BXObject>& object = value.objectValue();
        if (!object)
            return U{};
        auto* text = dynamic_cast<BXString*>(object.get());
        if (!text)
            throwWrongArgument(invocation, index, "a string");
        return U{text->text()};
    } else {
        using Pointee = typename U::element_type;
        const std::shared_ptr<BXObject>& object = value.objectValue();
        if (!object)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<Pointee>(object);
        if (!typed)
            throwWrongArgument(invocation, index, "an object of another class");
        return typed;
    }
}

template <typename R>
BXTypedValue result(R value)
{
    using U = std::remove_cvref_t<R>;
    // Tags the value with U's first code character; bool and char are stored as 8-bit, long and
    // long long as 64-bit signed and their unsigned forms as 64-bit unsigned, so the width of long
    // never changes the stored type; a null C string becomes empty text, an empty optional a nil
    // object, and anything else is taken as an object pointer.
    constexpr char code = BXTypeCode::of<U>()[0];
    if constexpr (std::is_same_v<U, bool>)
        return {code, static_cast<int8_t>(value ? 1 : 0)};
    else if constexpr (std::is_same_v<U, char>)
        return {code, static_cast<int8_t>(value)};
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>)
        return {code, static_cast<int64_t>(value)};
    else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>)
        return {code, static_cast<uint64_t>(value)};
    else if constexpr (std::is_arithmetic_v<U>)
        return {code, value};
    else if constexpr (std::is_same_v<U, const char*>)
        return BXTypedValue::text(value ? BXTypedValue::Text(value) : std::nullopt);
    else if constexpr (std::is_same_v<U, std::string>)
        return BXTypedValue::object(BXString::make(std::move(value)));
    else if constexpr (std::is_same_v<U, std::optional<std::string>>)
        return BXTypedValue::object(value ? BXString::make(std::move(*value)) : nullptr);
    else
        return BXTypedValue::object(std::move(value));
}

template <typename R, typename Call>
void run(BXInvocation& invocation, Call&& call)
{
    // Void members leave the invocation's return value untouched.
    if constexpr (std::is_void_v<R>)
        call();
    else
        invocation.setReturnValue(result<R>(call()));
}

// The null tuple pointer only carries the parameter types for deduction; I + 2 skips receiver and
// selector, and a BXException from any argument escapes before the member runs.
template <auto Method, typename... A, size_t... I>
void callInstance(typename Traits<decltype(Method)>::Class& self, BXInvocation& invocation, std::tuple<A...>*,
                  std::index_sequence<I...>)
{
    using R = typename Traits<decltype(Method)>::Result;
    run<R>(invocation, [&] { return (self.*Method)(argument<A>(invocation, I + 2)...); });
}

template <auto Function, typename... A, size_t... I>
void callClass(BXInvocation& invocation, std::tuple<A...>*, std::index_sequence<I...>)
{
    using R = typename Traits<decltype(Function)>::Result;
    run<R>(invocation, [&] { return Function(argument<A>(invocation, I + 2)...); });
}

template <auto Method>
void invokeInstance(BXObject* receiver, BXInvocation& invocation)
{
    using T = Traits<decltype(Method)>;
    // A null receiver or one of another class fails the cast and is reported as an unrecognized
    // selector.
    auto* self = dynamic_cast<typename T::Class*>(receiver);
    if (!self)
        throw BXException::unrecognizedSelector(invocation.selector(), receiver);
    constexpr size_t count = std::tuple_size_v<typename T::Arguments>;
    callInstance<Method>(*self, invocation, static_cast<typename T::Arguments*>(nullptr),
                         std::make_index_sequence<count>());
}

template <auto Function>
void invokeClass(BXObject*, BXInvocation& invocation)
{
    using T = Traits<decltype(Function)>;
    // The receiver is ignored: class methods are plain functions.
    constexpr size_t count = std::tuple_size_v<typename T::Arguments>;
    callClass<Function>(invocation, static_cast<typename T::Arguments*>(nullptr), std::make_index_sequence<count>());
}

} // namespace BXMemberDetail

template <auto Method>
BXMember BXInstanceMethod(const char* selector)
{
    // Method must be a member-function pointer; its own type fixes both the type codes and the
    // argument reading.
    return {BXMember::Kind::InstanceMethod, selector, BXMemberDetail::types<decltype(Method)>(),
            &BXMemberDetail::invokeInstance<Method>};
}

template <auto Function>
BXMember BXClassMethod(const char* selector)
{
    return {BXMember::Kind::ClassMethod, selector, BXMemberDetail::types<decltype(Function)>(),
            &BXMemberDetail::invokeClass<Function>};
}

inline BXMember BXDeclaredProperty(const char* name, const char* attributes)
{
    return {BXMember::Kind::Property, name, attributes, nullptr};
}
