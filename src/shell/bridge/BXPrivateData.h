#pragma once

#include "host/QZPrivateData.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <vector>

class BXClass;
class BXContextState;
class BXObject;

// Private data of the bridge's script objects. Every reader checks the kind
// through the engine-wide root (QZPrivateData) before it casts: callbacks
// are handed foreign objects as `this`.

// A constructor object: the class it stands for (classes live for good).
class BXConstructorData final : public QZPrivateData {
public:
    BXConstructorData(std::shared_ptr<BXContextState> state, const BXClass* cls) : state(std::move(state)), cls(cls) {}
    Kind kind() const override { return Kind::BridgeConstructor; }
    static BXConstructorData* of(JSContextRef context, JSValueRef value);

    std::shared_ptr<BXContextState> state;
    const BXClass* cls;
};

// An instance wrapper: holds its native object while it lives. of() gives
// only wrappers that hold one.
class BXInstanceData final : public QZPrivateData {
public:
    BXInstanceData(std::shared_ptr<BXContextState> state, std::shared_ptr<BXObject> object)
        : state(std::move(state)), object(std::move(object))
    {
    }
    Kind kind() const override { return Kind::BridgeInstance; }
    static BXInstanceData* of(JSContextRef context, JSValueRef value);

    std::shared_ptr<BXContextState> state;
    std::shared_ptr<BXObject> object;
};

// A NativeMethod object: the selectors it may call, in search order.
class BXMethodData final : public QZPrivateData {
public:
    explicit BXMethodData(std::vector<std::string> candidates) : candidates(std::move(candidates)) {}
    Kind kind() const override { return Kind::BridgeMethod; }
    static BXMethodData* of(JSContextRef context, JSValueRef value);

    std::vector<std::string> candidates;
};
