#pragma once

#include "shell/bridge/BXMethodSignature.h"

#include <memory>
#include <optional>
#include <string>

class BXClass;
class BXInvocation;

// The root of every class that scripts reach through the bridge. Objects
// are reference counted (held through shared_ptr; alloc makes them so) and
// answer messages by selector through their class record. A subclass
// declares `static const BXClass& classRecord()`, overrides objectClass()
// with it, and lists its members at the bottom of its .cpp:
//
//   const BXClass& K4Thing::classRecord()
//   {
//       static const BXClass record("K4Thing", &BXObject::classRecord(), BXAlloc<K4Thing>, {
//           BXInstanceMethod<&K4Thing::initWithName>("initWithName:"),
//           BXInstanceMethod<&K4Thing::count>("count"),
//           BXClassMethod<&K4Thing::shared>("shared"),
//           BXDeclaredProperty("count", "Tq,R,N"),
//       });
//       return record;
//   }
class BXObject : public std::enable_shared_from_this<BXObject> {
public:
    BXObject() = default;
    virtual ~BXObject();
    BXObject(const BXObject&) = delete;
    BXObject& operator=(const BXObject&) = delete;

    static const BXClass& classRecord();
    virtual const BXClass& objectClass() const;

    // "init": the object itself.
    std::shared_ptr<BXObject> init();

    virtual bool respondsToSelector(const std::string& selector) const;
    // None when the object has no method of that selector.
    virtual std::optional<BXMethodSignature> methodSignatureForSelector(const std::string& selector) const;
    // Messages that no method answers end here; the root raises the
    // unrecognized-selector exception.
    virtual void forwardInvocation(BXInvocation& invocation);
    virtual std::string description() const;

    // The script object that stood for this object was finalized, and no
    // newer one stands for it. Runs inside the finalizer: no engine call is
    // allowed (unprotectScriptValue queues its unprotect), and the object
    // itself is let go of later, from the release queue. Objects whose life
    // is their script object's let go of their script values here.
    virtual void scriptObjectFinalized() {}

    bool isKindOfClass(const BXClass& cls) const;
    bool isMemberOfClass(const BXClass& cls) const;
};

// The allocator of a class record.
template <typename K>
std::shared_ptr<BXObject> BXAlloc()
{
    return std::make_shared<K>();
}
