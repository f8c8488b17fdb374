/*
 * Builds the bridge's class records. The constructor sorts the listed members into properties,
 * instance methods and class methods, and throws `logic_error` for method types that do not parse.
 * Once all are in, each property must find a getter, and unless it is read-only a setter, of its
 * type. Lookups walk up the superclass chain and return the first match, so a subclass's entry
 * hides an inherited one. Objects are made through an optional allocator.
 */
#include "shell/bridge/BXClass.h"

#include "shell/bridge/BXMember.h"
#include "shell/bridge/BXObject.h"
#include "shell/bridge/BXTypeCode.h"

#include <stdexcept>

namespace {

const BXMethod* findOwn(const std::vector<BXMethod>& methods, std::string_view selector)
{
    // A linear search that returns the first match, so among duplicate selectors the first one
    // listed wins.
    for (const BXMethod& method : methods) {
        if (method.selector == selector)
            return &method;
    }
    return nullptr;
}

bool sameCode(std::string_view methodCode, std::string_view propertyCode)
{
    char base = BXTypeCode::base(methodCode);
    // Object types only need to agree that both are objects; any other type must match exactly,
    // qualifiers removed.
    if (base == '@')
        return BXTypeCode::base(propertyCode) == '@';
    return BXTypeCode::withoutQualifiers(methodCode) == BXTypeCode::withoutQualifiers(propertyCode);
}

} // namespace

BXClass::BXClass(std::string name, const BXClass* superclass, Allocator allocator,
                 std::initializer_list<BXMember> members)
    : name_(std::move(name)), superclass_(superclass), allocator_(allocator)
{
    for (const BXMember& member : members) {
        if (member.kind == BXMember::Kind::Property) {
            // Properties are not checked here; that waits until every method of this class has
            // been collected.
            properties_.push_back(BXPropertyAttributes::parse(member.name, member.text));
            continue;
        }
        auto signature = BXMethodSignature::parse(member.text);
        if (!signature)
            throw std::logic_error(name_ + ": bad types for " + member.name);
        BXMethod method{member.name, *signature, member.invoker};
        (member.kind == BXMember::Kind::ClassMethod ? classMethods_ : instanceMethods_).push_back(std::move(method));
    }
    // Checking after the loop lets a property come before its methods in the list.
    for (const BXPropertyAttributes& property : properties_)
        checkProperty(property);
}

// The bridge reads a property through its methods with the property's
// code: a code that disagreed with the method would misread the value.
void BXClass::checkProperty(const BXPropertyAttributes& property) const
{
    // The getter may be inherited, but it must take no parameters and return the property's type.
    const BXMethod* getter = instanceMethod(property.getterSelector());
    if (!getter || getter->parameterCount() != 0 ||
        !sameCode(getter->signature.methodReturnType(), property.typeCode))
        throw std::logic_error(name_ + "." + property.name + ": no getter of type " + property.typeCode);
    if (property.readOnly)
        return;
    const BXMethod* setter = instanceMethod(property.setterSelector());
    // A writable property needs a one-parameter setter whose argument has the property's type.
    if (!setter || setter->parameterCount() != 1 || !sameCode(setter->signature.argumentType(2), property.typeCode))
        throw std::logic_error(name_ + "." + property.name + ": no setter of type " + property.typeCode);
}

const BXMethod* BXClass::instanceMethod(std::string_view selector) const
{
    // Searches this class first, then each superclass in turn.
    for (const BXClass* cls = this; cls; cls = cls->superclass_) {
        if (const BXMethod* method = findOwn(cls->instanceMethods_, selector))
            return method;
    }
    return nullptr;
}

const BXMethod* BXClass::classMethod(std::string_view selector) const
{
    for (const BXClass* cls = this; cls; cls = cls->superclass_) {
        if (const BXMethod* method = findOwn(cls->classMethods_, selector))
            return method;
    }
    return nullptr;
}

const BXPropertyAttributes* BXClass::property(std::string_view name) const
{
    for (const BXClass* cls = this; cls; cls = cls->superclass_) {
        for (const BXPropertyAttributes& property : cls->properties_) {
            if (property.name == name)
                return &property;
        }
    }
    return nullptr;
}

bool BXClass::isSubclassOf(const BXClass& other) const
{
    // A class counts as a subclass of itself.
    for (const BXClass* cls = this; cls; cls = cls->superclass_) {
        if (cls == &other)
            return true;
    }
    return false;
}

std::shared_ptr<BXObject> BXClass::alloc() const
{
    // A class with no allocator gives a null object.
    return allocator_ ? allocator_() : nullptr;
}
