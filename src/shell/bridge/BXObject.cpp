/*
 * Holds the root behaviour of bridged objects. Each query about selectors or class membership goes
 * through objectClass(), which is the class record a subclass overrides. Method lookup is done by
 * that record's instanceMethod, and messages that no method answers end in an
 * unrecognized-selector exception.
 */
#include "shell/bridge/BXObject.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXInvocation.h"
#include "shell/bridge/BXMember.h"

#include <cstdio>

BXObject::~BXObject() = default;

const BXClass& BXObject::objectClass() const
{
    return classRecord();
}

// shared_from_this only works when the object is already owned by a shared_ptr, as it is when made
// by BXAlloc.
std::shared_ptr<BXObject> BXObject::init()
{
    return shared_from_this();
}

bool BXObject::respondsToSelector(const std::string& selector) const
{
    // An object responds to a selector exactly when its class record finds an instance method for
    // it.
    return objectClass().instanceMethod(selector) != nullptr;
}

std::optional<BXMethodSignature> BXObject::methodSignatureForSelector(const std::string& selector) const
{
    const BXMethod* method = objectClass().instanceMethod(selector);
    if (!method)
        return std::nullopt;
    return method->signature;
}

// Subclasses that handle unknown messages themselves must override this method without calling up
// to it.
void BXObject::forwardInvocation(BXInvocation& invocation)
{
    throw BXException::unrecognizedSelector(invocation.selector(), this);
}

std::string BXObject::description() const
{
    char address[32];
    // The object's own address, printed with %p, makes every description unique among the objects
    // that are alive at the same time.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + objectClass().name() + ": " + address + ">";
}

bool BXObject::isKindOfClass(const BXClass& cls) const
{
    // Class membership follows the superclass chain of the object's dynamic record, through
    // isSubclassOf.
    return objectClass().isSubclassOf(cls);
}

bool BXObject::isMemberOfClass(const BXClass& cls) const
{
    // Compares the records by identity, so only the object's exact class matches, never a
    // superclass.
    return &objectClass() == &cls;
}

const BXClass& BXObject::classRecord()
{
    // This root record has no superclass and allocates plain BXObject instances. Its only method
    // is init, which every subclass inherits.
    static const BXClass record("BXObject", nullptr, BXAlloc<BXObject>, {
        BXInstanceMethod<&BXObject::init>("init"),
    });
    return record;
}
