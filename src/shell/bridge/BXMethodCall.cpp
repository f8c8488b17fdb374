/*
 * Finds and performs script calls on native objects and classes. candidates gathers selectors by
 * prefix up the superclass chain. call takes a single candidate as is, or else runs choose over
 * six passes that loosen arity and then type matching; it then converts the script arguments into
 * a BXInvocation and sends it under guardedInvoke, so native exceptions do not escape into the
 * script engine. getter and setter map a member name to a selector and type code, and callGetter
 * and callSetter build a signature from that code alone.
 */
#include "shell/bridge/BXMethodCall.h"

#include "host/QZJSString.h"
#include "platform/Log.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXInvocation.h"
#include "shell/bridge/BXObject.h"
#include "shell/bridge/BXScriptValue.h"
#include "shell/bridge/BXTypeCode.h"

#include <algorithm>
#include <array>

namespace {

// Set as a plain string exception when no pass of the overload choice settles on one selector.
constexpr const char* kAmbiguous =
    "Multiple selectors were found for this function and arguments, making this call ambiguous.";

// An object target looks in its class's instance methods, a class target in its class methods; an
// empty target finds nothing.
const BXMethod* methodOf(const BXCallTarget& target, const std::string& selector)
{
    if (target.object)
        return target.object->objectClass().instanceMethod(selector);
    return target.cls ? target.cls->classMethod(selector) : nullptr;
}

// Whether a script argument suits a parameter code once qualifiers are stripped: undefined and
// null suit only "v" or "^v", booleans "B" or "c", numbers the numeric codes, strings "*" or "@",
// and objects only "@"; other script types and an empty code suit nothing.
bool argumentMatches(JSContextRef context, JSValueRef argument, std::string_view typeCode)
{
    std::string_view bare = BXTypeCode::withoutQualifiers(typeCode);
    char code = bare.empty() ? 0 : bare.front();
    switch (JSValueGetType(context, argument)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
        return bare == "v" || bare == "^v";
    case kJSTypeBoolean:
        return code == 'B' || code == 'c';
    case kJSTypeNumber:
        return code != 0 && std::string_view("cCsSiIlLqQfdD").find(code) != std::string_view::npos;
    case kJSTypeString:
        return code == '*' || code == '@';
    case kJSTypeObject:
        return code == '@';
    default:
        return false;
    }
}

// Runs a native call, turning the bridge's exception into a script Error in
// the slot; anything else a native method throws is logged. False when the
// call raised.
template <typename Call>
bool guardedInvoke(JSContextRef context, JSValueRef* exception, Call&& call)
{
    try {
        call();
        return true;
    } catch (const BXException& raised) {
        // The Error reaches the script only when a slot was given; other exceptions leave the slot
        // alone, so the script sees no error, only the log line.
        if (exception)
            *exception = errorForException(context, raised);
    } catch (const std::exception& error) {
        platform::Log::line(std::string("BXJavaScriptBridge: native exception: ") + error.what());
    } catch (...) {
        platform::Log::line("BXJavaScriptBridge: unknown native exception");
    }
    return false;
}

void send(BXInvocation& invocation, const BXCallTarget& target)
{
    if (target.object)
        invocation.invoke(*target.object);
    else
        invocation.invoke(*target.cls);
}

} // namespace

// An object answers for itself, so proxies such as script objects can accept selectors no class
// lists; a class checks only its class methods.
bool BXCallTarget::respondsToSelector(const std::string& selector) const
{
    if (object)
        return object->respondsToSelector(selector);
    return cls && cls->classMethod(selector);
}

std::optional<BXMethodSignature> BXCallTarget::signatureFor(const std::string& selector) const
{
    if (object)
        return object->methodSignatureForSelector(selector);
    const BXMethod* method = cls ? cls->classMethod(selector) : nullptr;
    if (!method)
        return std::nullopt;
    return method->signature;
}

bool BXMethodCall::isForbidden(std::string_view selector)
{
    static constexpr std::array<std::string_view, 12> forbidden = {
        "alloc", "allocWithZone:", "autorelease", "copy", "copyWithZone:", "dealloc",
        "finalize", "mutableCopy", "mutableCopyWithZone:", "new", "release", "retain",
    };
    return selector.empty() || std::find(forbidden.begin(), forbidden.end(), selector) != forbidden.end();
}

std::vector<std::string> BXMethodCall::candidates(const BXClass* cls, Side side, std::string_view name)
{
    std::vector<std::string> found;
    // Walks from the class up through its superclasses; a selector already found is skipped, so a
    // subclass override hides the superclass's one. Prefix matching means "play" gathers "play",
    // "play:" and "playFrom:to:" alike.
    for (const BXClass* level = cls; level; level = level->superclass()) {
        const auto& methods = side == Side::Instance ? level->instanceMethods() : level->classMethods();
        for (const BXMethod& method : methods) {
            const std::string& selector = method.selector;
            if (isForbidden(selector) || std::find(found.begin(), found.end(), selector) != found.end())
                continue;
            // Class objects declare no properties.
            if (side == Side::Instance && level->property(selector))
                continue;
            if (selector.starts_with(name))
                found.push_back(selector);
        }
    }
    return found;
}

// Scores each candidate that fits the arity rule by its matching arguments; a higher score
// replaces the choice, but a score equal to the best so far ends the pass with none at once. At
// typeLevel 0 every score is 0, so a pass picks only when one candidate fits. Example: "play" and
// "play:" with one "@" parameter, given a string: the first pass skips "play" and picks "play:"
// with score 1.
std::optional<std::string> BXMethodCall::choose(const std::vector<std::string>& candidates,
                                                const BXCallTarget& target, JSContextRef context, size_t argc,
                                                const JSValueRef argv[], bool exactArity, int typeLevel)
{
    std::optional<std::string> choice;
    int best = -1;
    for (const std::string& selector : candidates) {
        const BXMethod* method = methodOf(target, selector);
        if (!method)
            continue;
        size_t parameters = method->parameterCount();
        if (exactArity && parameters != argc)
            continue;
        // Loose passes still drop parameterless methods when arguments are given; other counts may
        // differ from argc.
        if (parameters == 0 && !exactArity && argc != 0)
            continue;
        int score = 0;
        size_t compared = std::min(parameters, argc);
        // Level 2 requires every compared argument to match and level 1 at least one; with nothing
        // to compare, the score stays 0.
        if (typeLevel > 0 && compared > 0) {
            bool dropped = false;
            for (size_t i = 0; i < compared; ++i) {
                if (argumentMatches(context, argv[i], method->signature.argumentType(i + 2)))
                    ++score;
                else if (typeLevel == 2)
                    dropped = true;
            }
            if (dropped || score == 0)
                continue;
        }
        if (score < best)
            continue;
        if (score == best)
            return std::nullopt; // a tie ends the pass
        choice = selector;
        best = score;
    }
    return choice;
}

JSValueRef BXMethodCall::call(JSContextRef context, const BXCallTarget& target,
                              const std::vector<std::string>& candidates, size_t argc, const JSValueRef argv[],
                              JSValueRef* exception)
{
    if (target.empty() || candidates.empty())
        return nullptr;
    std::optional<std::string> selector;
    // A single candidate skips the choice, so mismatched types surface only in argument
    // conversion.
    if (candidates.size() == 1) {
        selector = candidates.front();
    } else {
        // Exact arity first, from strictest to no type check, then the same three levels with
        // loose arity.
        static constexpr std::array<std::pair<bool, int>, 6> passes = {
            {{true, 2}, {true, 1}, {true, 0}, {false, 2}, {false, 1}, {false, 0}}};
        for (const auto& [exactArity, typeLevel] : passes) {
            selector = choose(candidates, target, context, argc, argv, exactArity, typeLevel);
            if (selector)
                break;
        }
        if (!selector) {
            if (exception)
                *exception = JSValueMakeString(context, QZJSString(kAmbiguous));
            return nullptr;
        }
    }
    // A target that lacks the selector produces nothing, even when it was
    // the only candidate.
    if (!target.respondsToSelector(*selector))
        return nullptr;
    std::optional<BXMethodSignature> signature = target.signatureFor(*selector);
    if (!signature)
        return nullptr;
    BXInvocation invocation(*signature);
    invocation.setSelector(*selector);
    // Extra script arguments are dropped; parameters without one stay unset, as do those whose
    // conversion yields nothing.
    size_t count = std::min(argc, signature->numberOfArguments() - 2);
    for (size_t i = 0; i < count; ++i) {
        JSValueRef thrown = nullptr;
        // The first conversion that throws ends the call before anything is sent.
        auto converted = scriptValueToTypedValue(context, argv[i], signature->argumentType(i + 2), &thrown);
        if (thrown) {
            if (exception)
                *exception = thrown;
            return nullptr;
        }
        if (converted)
            invocation.setArgument(i + 2, std::move(*converted));
    }
    JSValueRef result = nullptr;
    // The result is converted inside the guard too, so its exceptions are caught; result stays
    // null on a raised call or a void method.
    guardedInvoke(context, exception, [&] {
        send(invocation, target);
        if (signature->methodReturnLength() != 0)
            result = scriptValueFromTypedValue(context, invocation.returnValue(), signature->methodReturnType());
    });
    return result;
}

std::optional<BXMethodCall::Accessor> BXMethodCall::getter(const BXClass& cls, std::string_view name)
{
    // A declared property wins and keeps its read-only flag; otherwise a non-void instance method
    // of that exact name with no parameters acts as the getter.
    if (const BXPropertyAttributes* property = cls.property(name))
        return Accessor{property->getterSelector(), property->typeCode, property->readOnly};
    const BXMethod* method = cls.instanceMethod(name);
    if (method && BXTypeCode::base(method->signature.methodReturnType()) != 'v' && method->parameterCount() == 0)
        return Accessor{method->selector, method->signature.methodReturnType()};
    return std::nullopt;
}

std::optional<BXMethodCall::Accessor> BXMethodCall::setter(const BXClass& cls, std::string_view name)
{
    if (const BXPropertyAttributes* property = cls.property(name)) {
        if (property->readOnly)
            return Accessor{{}, property->typeCode, true};
        std::string selector = property->setterSelector();
        if (isForbidden(selector))
            return std::nullopt;
        return Accessor{selector, property->typeCode};
    }
    // Without a property, the selector BXSetterSelector forms must name an instance method with
    // one parameter and a void result; that parameter's type becomes the accessor's.
    std::string selector = BXSetterSelector(name);
    const BXMethod* method = cls.instanceMethod(selector);
    if (!method || isForbidden(selector) || method->parameterCount() != 1 ||
        BXTypeCode::base(method->signature.methodReturnType()) != 'v')
        return std::nullopt;
    return Accessor{selector, method->signature.argumentType(2)};
}

JSValueRef BXMethodCall::callGetter(JSContextRef context, const BXCallTarget& target, const std::string& selector,
                                    const std::string& typeCode, JSValueRef* exception)
{
    // A forbidden selector yields undefined here, not null.
    if (isForbidden(selector))
        return JSValueMakeUndefined(context);
    // The signature comes from the accessor's type code alone, not from the class's method; a
    // malformed code gives null.
    auto signature = BXMethodSignature::parse(typeCode + "@:");
    if (!signature)
        return nullptr;
    BXInvocation invocation(*signature);
    invocation.setSelector(selector);
    JSValueRef result = nullptr;
    guardedInvoke(context, exception, [&] {
        send(invocation, target);
        result = scriptValueFromTypedValue(context, invocation.returnValue(), typeCode);
    });
    return result;
}

void BXMethodCall::callSetter(JSContextRef context, const BXCallTarget& target, const std::string& selector,
                              const std::string& typeCode, JSValueRef value, JSValueRef* exception)
{
    if (isForbidden(selector))
        return;
    auto signature = BXMethodSignature::parse("v@:" + typeCode);
    if (!signature)
        return;
    BXInvocation invocation(*signature);
    invocation.setSelector(selector);
    JSValueRef thrown = nullptr;
    auto converted = scriptValueToTypedValue(context, value, typeCode, &thrown);
    if (thrown) {
        if (exception)
            *exception = thrown;
        return;
    }
    if (converted)
        invocation.setArgument(2, std::move(*converted));
    guardedInvoke(context, exception, [&] { send(invocation, target); });
}
