/*
 * Finds the bridge's private data on a script value, but only when the data is of the expected
 * kind. Each of() reads through QZPrivateData::of and then checks kind() before it downcasts. A
 * value with no private data, or with data of another kind, gives null.
 */
#include "shell/bridge/BXPrivateData.h"

namespace {

template <typename T>
T* ofKind(JSContextRef context, JSValueRef value, QZPrivateData::Kind kind)
{
    QZPrivateData* data = QZPrivateData::of(context, value);
    // The kind is checked before the static_cast because private data of an unrelated kind would
    // otherwise be reinterpreted as the wrong type.
    return data && data->kind() == kind ? static_cast<T*>(data) : nullptr;
}

} // namespace

BXConstructorData* BXConstructorData::of(JSContextRef context, JSValueRef value)
{
    return ofKind<BXConstructorData>(context, value, Kind::BridgeConstructor);
}

BXInstanceData* BXInstanceData::of(JSContextRef context, JSValueRef value)
{
    auto* data = ofKind<BXInstanceData>(context, value, Kind::BridgeInstance);
    // A wrapper whose object pointer is empty also counts as missing, so callers can use
    // data->object without checking it.
    return data && data->object ? data : nullptr;
}

BXMethodData* BXMethodData::of(JSContextRef context, JSValueRef value)
{
    return ofKind<BXMethodData>(context, value, Kind::BridgeMethod);
}
