/*
 * Lets a script object stand in for a native object: the proxy protects the script object while
 * the proxy lives and answers messages by forwarding them to script. A selector resolves to the
 * script property named by its text before the first colon, or else to whatever the object's
 * "method" hook returns; a setFoo: selector with no such answer falls back to setting the property
 * foo. Signatures come from a "methodSignature" hook or default to objects throughout. Each entry
 * point first asks the context handle, so nothing touches a context whose group has let go of its
 * objects.
 */
#include "shell/bridge/BXJavaScriptObject.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXContextState.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXInvocation.h"
#include "shell/bridge/BXScriptValue.h"
#include "shell/bridge/BXTypeCode.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Null unless the named property holds a function object.
JSObjectRef callableProperty(JSContextRef context, JSObjectRef object, const char* name)
{
    JSValueRef value = JSObjectGetProperty(context, object, QZJSString(name), nullptr);
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    JSObjectRef function = JSValueToObject(context, value, nullptr);
    return function && JSObjectIsFunction(context, function) ? function : nullptr;
}

// Script values kept in native memory are no collector roots: these stay
// protected until the call is over.
class ProtectedArguments {
public:
    explicit ProtectedArguments(JSContextRef context) : context_(context) {}
    ~ProtectedArguments()
    {
        for (JSValueRef value : values_)
            JSValueUnprotect(context_, value);
    }
    ProtectedArguments(const ProtectedArguments&) = delete;
    ProtectedArguments& operator=(const ProtectedArguments&) = delete;

    // Each value is protected as it is added, so earlier arguments survive a collection set off
    // while later ones are converted; the destructor unprotects them all on every way out, a throw
    // included.
    void add(JSValueRef value)
    {
        JSValueProtect(context_, value);
        values_.push_back(value);
    }
    size_t size() const { return values_.size(); }
    const JSValueRef* data() const { return values_.data(); }

private:
    JSContextRef context_;
    std::vector<JSValueRef> values_;
};

} // namespace

// A proxy keeps the global context rather than the caller's and shares the group's handle, so it
// learns when the group lets go of its objects.
std::shared_ptr<BXJavaScriptObject> BXJavaScriptObject::initWithScriptObject(JSObjectRef object, JSContextRef context)
{
    if (!object || !context)
        return nullptr;
    JSGlobalContextRef global = JSContextGetGlobalContext(context);
    if (!global)
        return nullptr;
    return std::make_shared<BXJavaScriptObject>(object, global, BXContextState::forContext(context)->handle());
}

BXJavaScriptObject::BXJavaScriptObject(JSObjectRef object, JSGlobalContextRef context,
                                       std::shared_ptr<BXContextHandle> handle)
    : object_(object), context_(context), handle_(std::move(handle))
{
    // The protect keeps the script object alive as long as the proxy; the destructor balances it.
    JSValueProtect(context_, object_);
}

BXJavaScriptObject::~BXJavaScriptObject()
{
    // Inside a finalizer this is queued; once the context is gone there is
    // nothing left to unprotect.
    unprotectScriptValue(context(), object_);
}

JSGlobalContextRef BXJavaScriptObject::context() const
{
    return handle_->context();
}

JSObjectRef BXJavaScriptObject::object() const
{
    // After the group is released, callers see null even though object_ is still stored.
    return handle_->isAlive() ? object_ : nullptr;
}

JSValueRef BXJavaScriptObject::scriptFunctionForSelector(const std::string& selector) const
{
    JSContextRef ctx = context();
    if (!ctx)
        return nullptr;
    // Only the part before the first colon names the property, so "add:to:" looks up "add"; a
    // selector without a colon is used whole.
    std::string name = selector.substr(0, selector.find(':'));
    QZJSString property(name);
    if (JSObjectHasProperty(ctx, object_, property))
        return JSObjectGetProperty(ctx, object_, property, nullptr);
    JSObjectRef method = callableProperty(ctx, object_, "method");
    if (!method)
        return nullptr;
    JSValueRef argument = stringToScriptValue(ctx, selector);
    // The hook gets the full selector, and an undefined or null answer means there is no function.
    JSValueRef answer = JSObjectCallAsFunction(ctx, method, object_, 1, &argument, nullptr);
    if (!answer || JSValueIsUndefined(ctx, answer) || JSValueIsNull(ctx, answer))
        return nullptr;
    return answer;
}

std::optional<std::string> BXJavaScriptObject::setterPropertyName(const std::string& selector)
{
    // Needs "set", an uppercase letter and exactly one colon; the middle part, with its first
    // letter lowercased, names the property, so "setTitle:" gives "title", while "setup:" and
    // "setA:b:" give none; the size check makes selector[3] exist.
    if (selector.size() <= 3 || !selector.starts_with("set") || !std::isupper(static_cast<unsigned char>(selector[3])) ||
        std::count(selector.begin(), selector.end(), ':') != 1)
        return std::nullopt;
    std::string name = selector.substr(3, selector.size() - 4);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

bool BXJavaScriptObject::respondsToSelector(const std::string& selector) const
{
    if (!context())
        return false;
    // A setter-shaped selector counts as answered even when the object lacks that property, and
    // the lookup may call the script's "method" hook.
    return scriptFunctionForSelector(selector) || setterPropertyName(selector);
}

// A string answer from the script's "methodSignature" hook, called with the selector, is parsed as
// the signature; any other answer falls back to an object return, the receiver, the selector and
// one object per colon, so "add:to:" gives "@@:@@".
std::optional<BXMethodSignature> BXJavaScriptObject::methodSignatureForSelector(const std::string& selector) const
{
    if (JSContextRef ctx = context()) {
        if (JSObjectRef hook = callableProperty(ctx, object_, "methodSignature")) {
            JSValueRef argument = stringToScriptValue(ctx, selector);
            JSValueRef answer = JSObjectCallAsFunction(ctx, hook, object_, 1, &argument, nullptr);
            if (answer && JSValueIsString(ctx, answer)) {
                if (auto text = scriptValueToString(ctx, answer))
                    return BXMethodSignature::parse(*text);
            }
        }
    }
    std::string types = "@@:";
    types.append(std::count(selector.begin(), selector.end(), ':'), '@');
    return BXMethodSignature::parse(types);
}

void BXJavaScriptObject::forwardInvocation(BXInvocation& invocation)
{
    JSContextRef ctx = context();
    // With the context gone the message is dropped and the return value stays zero.
    if (!ctx)
        return;
    const BXMethodSignature& signature = invocation.methodSignature();
    JSValueRef answer = scriptFunctionForSelector(invocation.selector());
    if (answer) {
        // An answer that is not a function serves as the result itself, so a plain property value
        // works as the reply.
        JSObjectRef function = JSValueIsObject(ctx, answer) ? JSValueToObject(ctx, answer, nullptr) : nullptr;
        if (function && JSObjectIsFunction(ctx, function)) {
            ProtectedArguments arguments(ctx);
            // Script arguments start at index 2, past the receiver and selector, and each is
            // converted by its declared code.
            for (size_t i = 2; i < signature.numberOfArguments(); ++i)
                arguments.add(scriptValueFromTypedValue(ctx, invocation.argument(i), signature.argumentType(i)));
            JSValueRef thrown = nullptr;
            // The script object is passed as this, so the function runs on the object the proxy
            // stands for.
            answer = JSObjectCallAsFunction(ctx, function, object_, arguments.size(), arguments.data(), &thrown);
            // A throwing answer leaves the result zero.
            if (thrown || !answer)
                return;
        }
        // A void method ignores the answer.
        if (BXTypeCode::base(signature.methodReturnType()) == 'v')
            return;
        // A result that does not convert leaves the zero return value.
        if (auto result = scriptValueToTypedValue(ctx, answer, signature.methodReturnType(), nullptr))
            invocation.setReturnValue(std::move(*result));
        return;
    }
    // The setter fallback needs at least one method argument, and writes argument 2, converted by
    // its code, to the property.
    if (auto property = setterPropertyName(invocation.selector()); property && signature.numberOfArguments() > 2) {
        JSValueRef value = scriptValueFromTypedValue(ctx, invocation.argument(2), signature.argumentType(2));
        JSObjectSetProperty(ctx, object_, QZJSString(*property), value, kJSPropertyAttributeNone, nullptr);
        return;
    }
    // Neither a function answer nor a setter shape applies, so the message is unrecognized.
    throw BXException::unrecognizedSelector(invocation.selector(), this);
}

const BXClass& BXJavaScriptObject::classRecord()
{
    // A root of its own: it answers messages through the script object,
    // not through inherited methods.
    static const BXClass record("BXJavaScriptObject", nullptr, nullptr, {});
    return record;
}
