/*
 * Defines JavaScriptCore classes for three kinds of script object: constructor objects that stand
 * for a native class, wrappers that stand for native instances, and callable NativeMethod objects.
 * Property callbacks turn each member name into a getter, a setter, or a list of candidate
 * selectors, and BXMethodCall performs the calls. Every callback first reads its private data
 * through the kind-checked of(), and finalizers hand native objects and context state to
 * BXReleaseQueue rather than destroying them there. Script classes are created lazily, one per
 * native class and side, each parented on its superclass's class, and cached for good.
 */
#include "shell/bridge/BXScriptClasses.h"

#include "host/QZBindingBase.h"
#include "host/QZFinalizerScope.h"
#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXContextState.h"
#include "shell/bridge/BXMethodCall.h"
#include "shell/bridge/BXObject.h"
#include "shell/bridge/BXPrivateData.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/bridge/BXTypeCode.h"

#include <unordered_map>

using QZBindingTrampolines::guarded;

namespace {

// Neither side serves this name: instances find their static function.
constexpr std::string_view kMethodName = "method";

// ---- Members served by both kinds ---------------------------------------

using Accessor = BXMethodCall::Accessor;

// Runs a property callback for an object with private data of kind Data,
// with the member name; `method` is never served.
template <typename Data, typename R, typename Body>
R serveMember(JSContextRef context, JSObjectRef object, JSStringRef propertyName, R fallback, Body&& body)
{
    // A callback given an object of another kind, or a wrapper with no native object, gives the
    // fallback, which leaves the member to the engine.
    Data* data = Data::of(context, object);
    if (!data)
        return fallback;
    // The fallback is also what guarded is given, so a failing body answers the same way as an
    // unserved name.
    return guarded(fallback, [&]() -> R {
        std::string name = QZJSString::toUTF8(propertyName);
        // Declining "method" lets the engine reach the static function of that name on instance
        // wrappers. A native member of that name cannot hide it.
        if (name == kMethodName)
            return fallback;
        return body(*data, name);
    });
}

// A read: the getter's converted result at once, else a new NativeMethod
// over the candidates, else not served (null).
JSValueRef readMember(JSContextRef context, const BXCallTarget& target, const std::optional<Accessor>& getter,
                      const BXClass& cls, BXMethodCall::Side side, const std::string& name, JSValueRef* exception)
{
    if (getter) {
        // A getter runs at the moment of the read. Reading obj.count calls the count method and
        // converts its result by the getter's type code.
        JSValueRef value = BXMethodCall::callGetter(context, target, getter->selector, getter->typeCode, exception);
        // Served either way: a getter that gave nothing reads as undefined.
        return value || (exception && *exception) ? value : JSValueMakeUndefined(context);
    }
    // Without a getter, the name is looked up as a selector. If no candidates are found, null
    // tells the engine to carry on with its own lookup and the prototype chain.
    auto candidates = BXMethodCall::candidates(&cls, side, name);
    if (candidates.empty())
        return nullptr;
    // Each read makes a new NativeMethod, so two reads of the same member give two distinct
    // function objects.
    return BXScriptClasses::makeNativeMethod(context, std::move(candidates));
}

bool hasMember(const std::optional<Accessor>& getter, const BXClass& cls, BXMethodCall::Side side,
               const std::string& name)
{
    // The decision is the same one readMember makes, so the in operator agrees with what a read
    // would give.
    return getter || !BXMethodCall::candidates(&cls, side, name).empty();
}

// An assignment: served by a setter, or by a read-only declared property,
// which ignores it.
bool assignMember(JSContextRef context, const BXCallTarget& target, const std::optional<Accessor>& setter,
                  JSValueRef value, JSValueRef* exception)
{
    // Without a setter the assignment is not handled here, and the engine stores the value the
    // usual way.
    if (!setter)
        return false;
    // A read-only property still returns true, so the assignment is dropped instead of being
    // stored on the object.
    if (!setter->readOnly)
        BXMethodCall::callSetter(context, target, setter->selector, setter->typeCode, value, exception);
    return true;
}

// ---- Class objects ---------------------------------------------------------

// The no-argument class method that a read of `name` calls at once.
std::optional<Accessor> classGetter(const BXClass& cls, const std::string& name)
{
    // A class-side read calls the method at once only if the method has exactly the member's name,
    // is allowed, takes no arguments and returns something. So K4Thing.shared calls shared, while
    // a void method is offered as a NativeMethod instead.
    const BXMethod* method = cls.classMethod(name);
    if (!method || BXMethodCall::isForbidden(name) || method->parameterCount() != 0 ||
        BXTypeCode::base(method->signature.methodReturnType()) == 'v')
        return std::nullopt;
    return Accessor{method->selector, method->signature.methodReturnType()};
}

std::optional<Accessor> classSetter(const BXClass& cls, const std::string& name)
{
    // The setter for "count" must be the class method "setCount:" with exactly one parameter and a
    // void return.
    std::string selector = BXSetterSelector(name);
    const BXMethod* method = cls.classMethod(selector);
    if (!method || BXMethodCall::isForbidden(selector) || method->parameterCount() != 1 ||
        BXTypeCode::base(method->signature.methodReturnType()) != 'v')
        return std::nullopt;
    return Accessor{selector, method->signature.argumentType(2)};
}

bool classHasProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName)
{
    return serveMember<BXConstructorData>(
        context, object, propertyName, false, [&](BXConstructorData& data, const std::string& name) {
            // On the class side, the lookup uses the constructor's own class record and class
            // methods.
            return hasMember(classGetter(*data.cls, name), *data.cls, BXMethodCall::Side::Class, name);
        });
}

JSValueRef classGetProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception)
{
    return serveMember<BXConstructorData, JSValueRef>(
        context, object, propertyName, nullptr, [&](BXConstructorData& data, const std::string& name) {
            // The call target is the class itself, not an instance.
            return readMember(context, BXCallTarget::classSide(data.cls), classGetter(*data.cls, name), *data.cls,
                              BXMethodCall::Side::Class, name, exception);
        });
}

bool classSetProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName, JSValueRef value,
                      JSValueRef* exception)
{
    return serveMember<BXConstructorData>(
        context, object, propertyName, false, [&](BXConstructorData& data, const std::string& name) {
            // A class-side assignment is served only by a setter found through classSetter, and
            // returns false otherwise.
            return assignMember(context, BXCallTarget::classSide(data.cls), classSetter(*data.cls, name), value,
                                exception);
        });
}

void setNullToObjectError(JSContextRef context, JSValueRef* exception)
{
    // The engine's own TypeError for an object conversion of null.
    JSValueRef thrown = nullptr;
    // The engine's own TypeError comes from converting null to an object and keeping what that
    // conversion throws.
    JSValueToObject(context, JSValueMakeNull(context), &thrown);
    // An exception that is already set, for example one thrown by init, is kept. Null is used only
    // if the engine reported nothing.
    if (exception && !*exception)
        *exception = thrown ? thrown : JSValueMakeNull(context);
}

JSObjectRef classConstruct(JSContextRef context, JSObjectRef constructor, size_t argc, const JSValueRef argv[],
                           JSValueRef* exception)
{
    // A construct callback that returns null must set an exception, or the
    // engine goes down.
    JSObjectRef made = nullptr;
    // Calling new on a function object of another kind leaves made null, which ends in the
    // TypeError below.
    BXConstructorData* data = BXConstructorData::of(context, constructor);
    if (data) {
        made = guarded<JSObjectRef>(nullptr, [&]() -> JSObjectRef {
            // A class whose alloc gives nothing makes new fail with the TypeError below.
            std::shared_ptr<BXObject> allocated = data->cls->alloc();
            if (!allocated)
                return nullptr;
            // init is looked up on the class of the allocated object, and the script's constructor
            // arguments are passed to it.
            auto candidates = BXMethodCall::candidates(&allocated->objectClass(), BXMethodCall::Side::Instance, "init");
            JSValueRef result = BXMethodCall::call(context, BXCallTarget::instance(allocated.get()), candidates,
                                                   argc, argv, exception);
            // The allocation's own reference goes here; a wrapper holds the
            // object it stands for.
            allocated.reset();
            // A failed or empty init gives null. The exception from the call, or else the
            // TypeError, then reaches the script.
            if (!result)
                return nullptr;
            // The result of init becomes the constructed object, which need not be a wrapper of
            // the allocated object.
            return JSValueToObject(context, result, exception);
        });
    }
    if (!made)
        setNullToObjectError(context, exception);
    return made;
}

bool classHasInstance(JSContextRef context, JSObjectRef constructor, JSValueRef possibleInstance, JSValueRef*)
{
    BXConstructorData* data = BXConstructorData::of(context, constructor);
    BXInstanceData* instance = BXInstanceData::of(context, possibleInstance);
    // instanceof is true only for a live wrapper whose native object's class is a subclass of the
    // constructor's class, as isSubclassOf decides. Any other value gives false.
    return data && instance && instance->object && instance->object->objectClass().isSubclassOf(*data->cls);
}

void classFinalize(JSObjectRef object)
{
    // The engine runs finalize once for each class in an object's parent chain. Clearing the
    // private data after the first call makes later calls return at the kind check, so the data is
    // deleted only once.
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::BridgeConstructor)
        return;
    JSObjectSetPrivate(object, nullptr);
    auto* constructor = static_cast<BXConstructorData*>(data);
    // The state drops this constructor object for this class.
    constructor->state->forgetConstructor(constructor->cls, object);
    // The state may be the last thing that goes; its teardown calls no
    // engine function once the context is gone, and the queue keeps it
    // otherwise.
    BXReleaseQueue::defer(std::move(constructor->state));
    // Deleting the constructor data does not release the state, because the state was already
    // moved into the queue.
    delete constructor;
}

// ---- Instance wrappers -----------------------------------------------------

// A getter that is not forbidden.
std::optional<Accessor> instanceGetter(const BXClass& cls, const std::string& name)
{
    // The getter comes from BXMethodCall::getter and is dropped when its selector is forbidden, so
    // the member then falls back to the candidate lookup.
    auto getter = BXMethodCall::getter(cls, name);
    if (getter && BXMethodCall::isForbidden(getter->selector))
        return std::nullopt;
    return getter;
}

bool instanceHasProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName)
{
    return serveMember<BXInstanceData>(
        context, object, propertyName, false, [&](BXInstanceData& data, const std::string& name) {
            // The class of the native object decides the members, not the script class the wrapper
            // was made with.
            const BXClass& cls = data.object->objectClass();
            return hasMember(instanceGetter(cls, name), cls, BXMethodCall::Side::Instance, name);
        });
}

JSValueRef instanceGetProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName,
                               JSValueRef* exception)
{
    return serveMember<BXInstanceData, JSValueRef>(
        context, object, propertyName, nullptr, [&](BXInstanceData& data, const std::string& name) {
            // Held for the call: a getter may drop the last other reference.
            std::shared_ptr<BXObject> target = data.object;
            const BXClass& cls = target->objectClass();
            return readMember(context, BXCallTarget::instance(target.get()), instanceGetter(cls, name), cls,
                              BXMethodCall::Side::Instance, name, exception);
        });
}

bool instanceAssign(JSContextRef context, JSObjectRef object, JSStringRef propertyName, JSValueRef value,
                    JSValueRef* exception)
{
    return serveMember<BXInstanceData>(
        context, object, propertyName, false, [&](BXInstanceData& data, const std::string& name) {
            // The object is held for the call, as in a read, so a setter that drops its other
            // references cannot destroy it mid-call.
            std::shared_ptr<BXObject> target = data.object;
            return assignMember(context, BXCallTarget::instance(target.get()),
                                BXMethodCall::setter(target->objectClass(), name), value, exception);
        });
}

// Deleting is assigning null.
bool instanceDeleteProperty(JSContextRef context, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception)
{
    // The result is the assignment's result. Deleting a read-only property is therefore reported
    // as handled and changes nothing.
    return instanceAssign(context, object, propertyName, JSValueMakeNull(context), exception);
}

void instanceGetPropertyNames(JSContextRef context, JSObjectRef object, JSPropertyNameAccumulatorRef names)
{
    // A foreign object or an empty wrapper adds no names.
    BXInstanceData* data = BXInstanceData::of(context, object);
    if (!data)
        return;
    guarded(true, [&] {
        // Names are collected from declared properties along the whole superclass chain.
        // Properties whose names begin with '_' are not listed.
        for (const BXClass* cls = &data->object->objectClass(); cls; cls = cls->superclass()) {
            for (const BXPropertyAttributes& property : cls->properties()) {
                if (!property.name.starts_with('_'))
                    JSPropertyNameAccumulatorAddName(names, QZJSString(property.name));
            }
        }
        // The returned value only gives guarded a result type, and nothing reads it.
        return true;
    });
}

void instanceFinalize(JSObjectRef object)
{
    // As in classFinalize, this check runs once per class in the parent chain, and clearing the
    // private data stops later runs.
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::BridgeInstance)
        return;
    JSObjectSetPrivate(object, nullptr);
    QZFinalizerScope scope;
    auto* instance = static_cast<BXInstanceData*>(data);
    // The native object hears of finalization only when the state reports this wrapper as the
    // current one for it. An older, replaced wrapper passes on nothing.
    if (instance->state->wrapperFinalized(instance->object.get(), object) && instance->object) {
        guarded(true, [&] {
            instance->object->scriptObjectFinalized();
            return true;
        });
    }
    // The object's teardown may call the engine: it runs from the queue.
    BXReleaseQueue::defer(std::move(instance->object));
    // The state goes to the queue as well, after the object, because this wrapper may hold its
    // last reference.
    BXReleaseQueue::defer(std::move(instance->state));
    // Only the private data box is freed here. Its moved-from pointers own nothing.
    delete instance;
}

JSValueRef instanceMethodFunction(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t argc,
                                  const JSValueRef argv[], JSValueRef*)
{
    BXInstanceData* data = BXInstanceData::of(context, thisObject);
    // obj.method() called with no arguments, or on a value that is not a live wrapper, gives
    // undefined.
    if (argc == 0 || !data)
        return JSValueMakeUndefined(context);
    return guarded<JSValueRef>(JSValueMakeUndefined(context), [&]() -> JSValueRef {
        JSValueRef thrown = nullptr;
        JSStringRef text = JSValueToStringCopy(context, argv[0], &thrown);
        // If the argument cannot become a string, the result is undefined, and the conversion's
        // exception goes no further.
        if (!text)
            return JSValueMakeUndefined(context);
        std::string selector = QZJSString::toUTF8(QZJSString::adopt(text));
        // obj.method("count") gives a NativeMethod over that single selector. A forbidden
        // selector, or one the object does not respond to, gives null.
        if (BXMethodCall::isForbidden(selector) || !data->object->respondsToSelector(selector))
            return JSValueMakeNull(context);
        return BXScriptClasses::makeNativeMethod(context, {selector});
    });
}

// ---- NativeMethod ----------------------------------------------------------

JSValueRef nativeMethodCall(JSContextRef context, JSObjectRef function, JSObjectRef thisObject, size_t argc,
                            const JSValueRef argv[], JSValueRef* exception)
{
    // Calling a function object of another kind gives undefined.
    BXMethodData* method = BXMethodData::of(context, function);
    if (!method)
        return JSValueMakeUndefined(context);
    return guarded<JSValueRef>(JSValueMakeUndefined(context), [&]() -> JSValueRef {
        // The target depends on this. A wrapper calls the instance, a constructor calls the class,
        // and any other this leaves the target default-constructed.
        BXCallTarget target;
        // The held reference keeps the instance alive until the call returns, even if the call
        // frees its wrapper's last reference.
        std::shared_ptr<BXObject> held;
        if (BXInstanceData* instance = BXInstanceData::of(context, thisObject)) {
            held = instance->object;
            target = BXCallTarget::instance(held.get());
        } else if (BXConstructorData* constructor = BXConstructorData::of(context, thisObject)) {
            target = BXCallTarget::classSide(constructor->cls);
        }
        JSValueRef result = BXMethodCall::call(context, target, method->candidates, argc, argv, exception);
        // A call that gives nothing reads as undefined in the script.
        return result ? result : JSValueMakeUndefined(context);
    });
}

void nativeMethodFinalize(JSObjectRef object)
{
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::BridgeMethod)
        return;
    // Private data is cleared before the delete, as in the other finalizers.
    JSObjectSetPrivate(object, nullptr);
    delete data;
}

// The script class of a bridged class, made once from `definition`: named
// after the class, under its superclass's script class of the same kind.
JSClassRef cachedClass(std::unordered_map<const BXClass*, JSClassRef>& cache, const BXClass& cls,
                       JSClassRef (*classOf)(const BXClass&), JSClassDefinition definition)
{
    // Each native class gets one script class per cache, which is made on first use and never
    // released.
    auto found = cache.find(&cls);
    if (found != cache.end())
        return found->second;
    definition.className = cls.name().c_str();
    // The superclass's script class is looked up or made first, through classOf, so the parent
    // chain follows the native chain up to the root.
    definition.parentClass = cls.superclass() ? classOf(*cls.superclass()) : nullptr;
    JSClassRef made = JSClassCreate(&definition);
    cache.emplace(&cls, made);
    return made;
}

} // namespace

JSClassRef BXScriptClasses::classObjectClass(const BXClass& cls)
{
    // The cache for constructor classes is separate from the one for instance classes, because the
    // same BXClass maps to a different script class in each.
    static auto* cache = new std::unordered_map<const BXClass*, JSClassRef>();
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.finalize = classFinalize;
    definition.hasProperty = classHasProperty;
    definition.getProperty = classGetProperty;
    definition.setProperty = classSetProperty;
    definition.callAsConstructor = classConstruct;
    definition.hasInstance = classHasInstance;
    // The definition is passed by value, so each class gets its own name and parent set on a fresh
    // copy.
    return cachedClass(*cache, cls, &classObjectClass, definition);
}

JSClassRef BXScriptClasses::instanceClass(const BXClass& cls)
{
    static auto* cache = new std::unordered_map<const BXClass*, JSClassRef>();
    // The static function "method" is read-only, not enumerable and cannot be deleted on every
    // wrapper. The property callbacks decline the same name.
    static const JSStaticFunction functions[] = {
        {"method", instanceMethodFunction,
         kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete},
        {nullptr, nullptr, 0},
    };
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.staticFunctions = functions;
    definition.finalize = instanceFinalize;
    definition.hasProperty = instanceHasProperty;
    definition.getProperty = instanceGetProperty;
    definition.setProperty = instanceAssign;
    definition.deleteProperty = instanceDeleteProperty;
    definition.getPropertyNames = instanceGetPropertyNames;
    return cachedClass(*cache, cls, &instanceClass, definition);
}

JSClassRef BXScriptClasses::nativeMethodClass()
{
    // The NativeMethod class is created once and shared by all contexts. It has no automatic
    // prototype, because makeNativeMethod sets one on each object.
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "NativeMethod";
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        definition.finalize = nativeMethodFinalize;
        definition.callAsFunction = nativeMethodCall;
        return JSClassCreate(&definition);
    }();
    return cls;
}

JSObjectRef BXScriptClasses::makeConstructor(JSContextRef context, const std::shared_ptr<BXContextState>& state,
                                             const BXClass& cls)
{
    // The constructor object owns its new BXConstructorData until classFinalize deletes it.
    return JSObjectMake(context, classObjectClass(cls), new BXConstructorData(state, &cls));
}

JSObjectRef BXScriptClasses::makeWrapper(JSContextRef context, const std::shared_ptr<BXContextState>& state,
                                         std::shared_ptr<BXObject> object)
{
    // The script class follows the object's own class record, so a subclass instance gets its
    // subclass's wrapper class.
    JSClassRef jsClass = instanceClass(object->objectClass());
    return JSObjectMake(context, jsClass, new BXInstanceData(state, std::move(object)));
}

JSObjectRef BXScriptClasses::makeNativeMethod(JSContextRef context, std::vector<std::string> candidates)
{
    JSObjectRef method = JSObjectMake(context, nativeMethodClass(), new BXMethodData(std::move(candidates)));
    // The prototype of a throw-away function: the engine's function prototype.
    JSObjectRef scratch = JSObjectMakeFunction(context, nullptr, 0, nullptr, QZJSString(""), nullptr, 1, nullptr);
    // If that function cannot be made, the NativeMethod keeps the prototype it was created with.
    if (scratch)
        JSObjectSetPrototype(context, method, JSObjectGetPrototype(context, scratch));
    return method;
}
