#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BXClass;
class BXObject;
class BXMethodSignature;

// Who a bridge call goes to: an object (its instance methods) or a class
// (its class methods).
struct BXCallTarget {
    BXObject* object = nullptr;
    const BXClass* cls = nullptr;

    static BXCallTarget instance(BXObject* object) { return {object, nullptr}; }
    static BXCallTarget classSide(const BXClass* cls) { return {nullptr, cls}; }
    bool empty() const { return !object && !cls; }
    bool respondsToSelector(const std::string& selector) const;
    std::optional<BXMethodSignature> signatureFor(const std::string& selector) const;
};

// How the bridge finds and calls methods for scripts: the candidate search
// by selector prefix, the overload choice by arity and argument types, and
// the calls of methods, getters and setters with converted arguments.
// A "nothing" result is null: callers make it undefined (or an error).
class BXMethodCall {
public:
    enum class Side { Instance, Class };

    // The selectors no script may list or call.
    static bool isForbidden(std::string_view selector);

    // Selectors of the class and its superclasses that begin with `name`,
    // in search order, without forbidden ones and those naming a declared
    // property.
    static std::vector<std::string> candidates(const BXClass* cls, Side side, std::string_view name);

    // One pass of the overload choice; none when the pass yields nothing.
    static std::optional<std::string> choose(const std::vector<std::string>& candidates, const BXCallTarget& target,
                                             JSContextRef context, size_t argc, const JSValueRef argv[],
                                             bool exactArity, int typeLevel);

    static JSValueRef call(JSContextRef context, const BXCallTarget& target, const std::vector<std::string>& candidates,
                           size_t argc, const JSValueRef argv[], JSValueRef* exception);

    struct Accessor {
        std::string selector;
        std::string typeCode;
        bool readOnly = false;
    };
    // The getter and setter of member `name` of instances of a class.
    static std::optional<Accessor> getter(const BXClass& cls, std::string_view name);
    static std::optional<Accessor> setter(const BXClass& cls, std::string_view name);

    static JSValueRef callGetter(JSContextRef context, const BXCallTarget& target, const std::string& selector,
                                 const std::string& typeCode, JSValueRef* exception);
    static void callSetter(JSContextRef context, const BXCallTarget& target, const std::string& selector,
                           const std::string& typeCode, JSValueRef value, JSValueRef* exception);
};
