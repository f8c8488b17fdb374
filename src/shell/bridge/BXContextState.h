#pragma once

#include "host/QZWeakScriptObject.h"
#include "shell/bridge/BXContextHandle.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <unordered_map>

class BXClass;
class BXObject;

// What the bridge keeps per script context group: the constructor objects
// it defined and the wrapper map (native object to its one live instance
// wrapper). Objects of one group must never reach another, so nothing here
// is process-wide. The state lives until the group releases its objects;
// its handle then reports the context gone. Main thread only.
class BXContextState {
public:
    explicit BXContextState(JSGlobalContextRef context);
    ~BXContextState();
    BXContextState(const BXContextState&) = delete;
    BXContextState& operator=(const BXContextState&) = delete;

    // The state of a context's group, made on first use (outside finalizers).
    static std::shared_ptr<BXContextState> forContext(JSContextRef context);

    const std::shared_ptr<BXContextHandle>& handle() const { return handle_; }

    // Constructor objects: not held; each one's finalizer forgets it.
    JSObjectRef constructor(const BXClass* cls) const;
    void setConstructor(const BXClass* cls, JSObjectRef constructor);
    void forgetConstructor(const BXClass* cls, JSObjectRef constructor);

    // The wrapper of an object while the collector has not judged it dead
    // (a wrapper whose finalizer is still to come counts as gone).
    JSObjectRef liveWrapper(JSContextRef context, const BXObject* object);
    void recordWrapper(JSContextRef context, const BXObject* object, JSObjectRef wrapper);
    // From the wrapper's finalizer: forgets the entry only when it is still
    // this wrapper's (a newer wrapper may have replaced it), and says whether
    // it was.
    bool wrapperFinalized(const BXObject* object, JSObjectRef wrapper);
    size_t wrapperCount() const { return wrappers_.size(); }

private:
    class WrapperEntry;
    void makeSentinel(JSContextRef context, JSContextGroupRef group);

    std::shared_ptr<BXContextHandle> handle_;
    std::unordered_map<const BXClass*, JSObjectRef> constructors_;
    std::unordered_map<const BXObject*, std::shared_ptr<WrapperEntry>> wrappers_;
};
