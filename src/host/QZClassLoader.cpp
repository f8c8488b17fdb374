/*
 * Turns binding class descriptors into script constructors under one global namespace object.
 * Reading a property of that object looks the name up in QZBindingRegistry. For a class derived
 * from QZBindingBase it returns a fresh constructor whose private record names the descriptor and
 * the view. Calling that constructor with new creates the native binding and its script object,
 * and instanceof compares descriptors along the parent chain. Each descriptor's script class is
 * built on first need and cached by descriptor address; its functions, properties and constants
 * are flattened from the class and its parents.
 */
#include "host/QZClassLoader.h"

#include "host/QZBindingBase.h"
#include "host/QZBindingClassInfo.h"
#include "host/QZBindingRegistry.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZLoadedJSClass.h"
#include "platform/Log.h"

#include <set>
#include <vector>

namespace {

// Does nothing when the engine gave no exception slot. Otherwise the message becomes the single
// argument of a new Error object.
void setException(JSContextRef context, JSValueRef* exception, const char* message)
{
    if (!exception)
        return;
    JSValueRef text = JSValueMakeString(context, QZJSString(message));
    *exception = JSObjectMakeError(context, 1, &text, nullptr);
}

// Every failure path sets the exception before returning null. C++ exceptions from creating or
// initializing the binding are logged and stopped here, so none unwinds through the engine. The
// binding is moved into its script object only after initWithContext has seen the call's
// arguments.
JSObjectRef constructBinding(JSContextRef context, JSObjectRef constructor, size_t argc, const JSValueRef argv[],
                             JSValueRef* exception)
{
    QZPrivateData* data = QZPrivateData::of(constructor);
    // Returning null without an exception would bring the engine down.
    if (!data || data->kind() != QZPrivateData::Kind::Constructor) {
        setException(context, exception, "Not a constructor");
        return nullptr;
    }
    auto* record = static_cast<QZConstructorRecord*>(data);
    if (!record->info->create || !record->view) {
        setException(context, exception, "This class cannot be constructed");
        return nullptr;
    }
    try {
        std::shared_ptr<QZBindingBase> binding = record->info->create();
        binding->initWithContext(context, argc, argv);
        JSObjectRef object = QZBindingBase::createJSObjectWithContext(context, record->view, std::move(binding));
        if (object)
            return object;
    } catch (const std::exception& error) {
        platform::Log::line(std::string("Error: native exception in a constructor: ") + error.what());
    } catch (...) {
        platform::Log::line("Error: native exception in a constructor.");
    }
    setException(context, exception, "The object could not be made");
    return nullptr;
}

// Answers instanceof. It gives false for anything that is not a binding object; otherwise it
// checks whether the object's class is the constructor's class or derives from it.
bool hasInstance(JSContextRef context, JSObjectRef constructor, JSValueRef possibleInstance, JSValueRef*)
{
    QZPrivateData* data = QZPrivateData::of(constructor);
    if (!data || data->kind() != QZPrivateData::Kind::Constructor)
        return false;
    QZBindingBase* binding = QZBindingBase::fromValue(context, possibleInstance);
    if (!binding)
        return false;
    return binding->bindingClass().isSubclassOf(static_cast<QZConstructorRecord*>(data)->info);
}

// Shared finalizer of constructor and namespace objects; each object owns the record it was made
// with.
void finalizePrivateData(JSObjectRef object)
{
    delete QZPrivateData::of(object);
}

// Returning null lets the engine continue its normal property lookup, which happens for objects
// that are not the namespace. Names the registry lacks, and names of classes outside
// QZBindingBase's hierarchy, read as undefined. Each successful read builds a new constructor, so
// two reads of the same name give different objects.
JSValueRef namespaceGetProperty(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef*)
{
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::Namespace)
        return nullptr;
    QZJavaScriptView* view = static_cast<QZNamespaceRecord*>(data)->view;
    if (!view || !view->classLoader())
        return JSValueMakeUndefined(context);
    try {
        const QZBindingClassInfo* info = QZBindingRegistry::find(QZJSString::toUTF8(name));
        if (info && info->isSubclassOf(&QZBindingBase::classInfo))
            return view->classLoader()->makeConstructor(context, *info);
    } catch (...) {
        platform::Log::line("Error: native exception while looking up a class.");
    }
    return view->jsUndefined();
}

} // namespace

// Creates the two script classes and installs the namespace object as a read-only, undeletable
// global under the given name. The namespace's record points back at the view, which lets lookups
// reach this loader.
QZClassLoader::QZClassLoader(QZJavaScriptView* view, const std::string& name) : view_(view)
{
    JSClassDefinition constructorDefinition = kJSClassDefinitionEmpty;
    constructorDefinition.className = "QuazelConstructor";
    constructorDefinition.callAsConstructor = constructBinding;
    constructorDefinition.hasInstance = hasInstance;
    constructorDefinition.finalize = finalizePrivateData;
    jsConstructorClass_ = JSClassCreate(&constructorDefinition);

    JSClassDefinition namespaceDefinition = kJSClassDefinitionEmpty;
    namespaceDefinition.className = "QuazelNamespace";
    namespaceDefinition.getProperty = namespaceGetProperty;
    namespaceDefinition.finalize = finalizePrivateData;
    jsNamespaceClass_ = JSClassCreate(&namespaceDefinition);

    JSGlobalContextRef context = view->jsGlobalContext();
    JSObjectRef namespaceObject = JSObjectMake(context, jsNamespaceClass_, new QZNamespaceRecord(view));
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), QZJSString(name), namespaceObject,
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete, nullptr);
}

QZClassLoader::~QZClassLoader()
{
    classCache_.clear();
    JSClassRelease(jsConstructorClass_);
    JSClassRelease(jsNamespaceClass_);
}

// Constants are copied onto the constructor only for descriptors that ask for it. Doing so loads
// and caches the class's script class as a side effect.
JSObjectRef QZClassLoader::makeConstructor(JSContextRef context, const QZBindingClassInfo& info)
{
    JSObjectRef constructor = JSObjectMake(context, jsConstructorClass_, new QZConstructorRecord(&info, view_));
    if (info.constantsOnConstructor == QZBindingClassInfo::ConstantsOnConstructor::Yes)
        getJSClass(info).defineConstants(context, constructor);
    return constructor;
}

// Keyed by descriptor address, so each descriptor is loaded at most once per loader. The returned
// reference stays valid until the loader goes, because the map holds each loaded class by
// unique_ptr.
const QZLoadedJSClass& QZClassLoader::getJSClass(const QZBindingClassInfo& info)
{
    auto it = classCache_.find(&info);
    if (it == classCache_.end())
        it = classCache_.emplace(&info, loadJSClass(info)).first;
    return *it->second;
}

// Walks from info toward the root and stops before QZBindingBase, whose own members are left out,
// or at a null parent. The seen set spans all member kinds, so a base constant that shares a name
// with a derived function is skipped too.
std::unique_ptr<QZLoadedJSClass> QZClassLoader::loadJSClass(const QZBindingClassInfo& info)
{
    std::vector<JSStaticValue> values;
    std::vector<JSStaticFunction> functions;
    std::vector<QZLoadedJSClass::Constant> constants;
    std::set<std::string> seen;

    // Derived classes first, so that a name declared again in a base class
    // keeps the derived member.
    for (const QZBindingClassInfo* cls = &info; cls && cls != &QZBindingBase::classInfo; cls = cls->parent) {
        for (const QZBindingMember& member : cls->members) {
            if (!seen.insert(member.name).second)
                continue;
            switch (member.kind) {
            case QZBindingMember::Kind::Function:
                functions.push_back({member.name, member.function, kJSPropertyAttributeDontDelete});
                break;
            case QZBindingMember::Kind::Property: {
                JSPropertyAttributes attributes = kJSPropertyAttributeDontDelete;
                if (!member.setter)
                    attributes |= kJSPropertyAttributeReadOnly;
                values.push_back({member.name, member.getter, member.setter, attributes});
                break;
            }
            case QZBindingMember::Kind::Constant: {
                // A constant is a string when stringValue is set and a number otherwise; in the
                // number case the string field is given an empty string.
                QZLoadedJSClass::Constant constant{QZJSString(member.name), member.stringValue != nullptr,
                                                   member.stringValue ? member.stringValue : "", member.numberValue};
                constants.push_back(std::move(constant));
                break;
            }
            }
        }
    }
    // The engine reads both tables up to an entry whose name is null, so each table needs this
    // terminator.
    values.push_back({nullptr, nullptr, nullptr, 0});
    functions.push_back({nullptr, nullptr, 0});

    JSClassDefinition definition = kJSClassDefinitionEmpty;
    // Without an automatic prototype the members are own properties of each
    // object, enumerable and undeletable, as scripts expect of bindings.
    definition.attributes = kJSClassAttributeNoAutomaticPrototype;
    definition.className = info.name;
    definition.staticValues = values.data();
    definition.staticFunctions = functions.data();
    definition.finalize = QZBindingBase::finalizeScriptObject;
    JSClassRef jsClass = JSClassCreate(&definition);
    // The local reference from JSClassCreate is released once the loaded class has been made from
    // it.
    auto loaded = std::make_unique<QZLoadedJSClass>(jsClass, std::move(constants));
    JSClassRelease(jsClass);
    return loaded;
}
