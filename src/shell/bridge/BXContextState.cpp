#include "shell/bridge/BXContextState.h"

#include "host/QZPrivateData.h"
#include "shell/bridge/BXReleaseQueue.h"

namespace {

std::unordered_map<JSContextGroupRef, std::shared_ptr<BXContextState>>& states()
{
    static auto* map = new std::unordered_map<JSContextGroupRef, std::shared_ptr<BXContextState>>();
    return *map;
}

// Private data of the one protected object per group that tells the bridge
// when the group lets go of its objects: it is finalized then, with every
// other object, protected or not.
class Sentinel final : public QZPrivateData {
public:
    Sentinel(JSContextGroupRef group, std::shared_ptr<BXContextHandle> handle)
        : group(group), handle(std::move(handle))
    {
    }
    Kind kind() const override { return Kind::BridgeContext; }

    JSContextGroupRef group;
    std::shared_ptr<BXContextHandle> handle;
};

void finalizeSentinel(JSObjectRef object)
{
    QZPrivateData* data = QZPrivateData::of(object);
    if (!data || data->kind() != QZPrivateData::Kind::BridgeContext)
        return;
    JSObjectSetPrivate(object, nullptr);
    auto* sentinel = static_cast<Sentinel*>(data);
    sentinel->handle->invalidate();
    auto found = states().find(sentinel->group);
    if (found != states().end() && found->second->handle() == sentinel->handle) {
        // Wrappers still to be finalized share the state; whatever goes last
        // releases it, with the context already reported gone.
        BXReleaseQueue::defer(std::move(found->second));
        states().erase(found);
    }
    delete sentinel;
}

JSClassRef sentinelClass()
{
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BXContextSentinel";
        definition.finalize = finalizeSentinel;
        return JSClassCreate(&definition);
    }();
    return cls;
}

} // namespace

// One wrapper map entry. Its weak reference is protected in the context, so
// it is let go of where the engine may be called (the release queue, a
// script callback), or skipped once the context is gone.
class BXContextState::WrapperEntry {
public:
    WrapperEntry(std::shared_ptr<BXContextHandle> handle, JSObjectRef wrapper)
        : handle(std::move(handle)), wrapper(wrapper)
    {
    }
    ~WrapperEntry() { weak.clear(handle->context()); }

    std::shared_ptr<BXContextHandle> handle;
    JSObjectRef wrapper; // not held
    QZWeakScriptObject weak;
};

BXContextState::BXContextState(JSGlobalContextRef context) : handle_(std::make_shared<BXContextHandle>(context)) {}

BXContextState::~BXContextState() = default;

std::shared_ptr<BXContextState> BXContextState::forContext(JSContextRef context)
{
    JSContextGroupRef group = JSContextGetGroup(context);
    auto found = states().find(group);
    if (found != states().end())
        return found->second;
    auto state = std::make_shared<BXContextState>(JSContextGetGlobalContext(context));
    states().emplace(group, state);
    state->makeSentinel(context, group);
    return state;
}

void BXContextState::makeSentinel(JSContextRef context, JSContextGroupRef group)
{
    JSObjectRef sentinel = JSObjectMake(context, sentinelClass(), new Sentinel(group, handle_));
    JSValueProtect(context, sentinel);
}

JSObjectRef BXContextState::constructor(const BXClass* cls) const
{
    auto found = constructors_.find(cls);
    return found == constructors_.end() ? nullptr : found->second;
}

void BXContextState::setConstructor(const BXClass* cls, JSObjectRef constructor)
{
    constructors_[cls] = constructor;
}

void BXContextState::forgetConstructor(const BXClass* cls, JSObjectRef constructor)
{
    auto found = constructors_.find(cls);
    if (found != constructors_.end() && found->second == constructor)
        constructors_.erase(found);
}

JSObjectRef BXContextState::liveWrapper(JSContextRef context, const BXObject* object)
{
    auto found = wrappers_.find(object);
    if (found == wrappers_.end())
        return nullptr;
    return found->second->weak.get(context);
}

void BXContextState::recordWrapper(JSContextRef context, const BXObject* object, JSObjectRef wrapper)
{
    auto entry = std::make_shared<WrapperEntry>(handle_, wrapper);
    entry->weak.watch(context, wrapper);
    // A replaced entry (its wrapper judged dead, its finalizer still to
    // come) goes here, outside any finalizer.
    wrappers_[object] = std::move(entry);
}

bool BXContextState::wrapperFinalized(const BXObject* object, JSObjectRef wrapper)
{
    auto found = wrappers_.find(object);
    if (found == wrappers_.end() || found->second->wrapper != wrapper)
        return false;
    BXReleaseQueue::defer(std::move(found->second));
    wrappers_.erase(found);
    return true;
}
