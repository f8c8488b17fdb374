#include "host/QZTypedArray.h"

#include "host/QZExtraMemoryCost.h"
#include "host/QZJSString.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The engine's numbering differs from ours (it starts at Int8 = 0 and puts
// ArrayBuffer and None in the middle), so every value is mapped by name.
JSTypedArrayKind kindOfEngineType(JSTypedArrayType type)
{
    switch (type) {
    case kJSTypedArrayTypeInt8Array:
        return kJSTypedArrayKindInt8Array;
    case kJSTypedArrayTypeInt16Array:
        return kJSTypedArrayKindInt16Array;
    case kJSTypedArrayTypeInt32Array:
        return kJSTypedArrayKindInt32Array;
    case kJSTypedArrayTypeUint8Array:
        return kJSTypedArrayKindUint8Array;
    case kJSTypedArrayTypeUint8ClampedArray:
        return kJSTypedArrayKindUint8ClampedArray;
    case kJSTypedArrayTypeUint16Array:
        return kJSTypedArrayKindUint16Array;
    case kJSTypedArrayTypeUint32Array:
        return kJSTypedArrayKindUint32Array;
    case kJSTypedArrayTypeFloat32Array:
        return kJSTypedArrayKindFloat32Array;
    case kJSTypedArrayTypeFloat64Array:
        return kJSTypedArrayKindFloat64Array;
    case kJSTypedArrayTypeArrayBuffer:
        return kJSTypedArrayKindArrayBuffer;
    default:
        // None, the BigInt arrays, and whatever later engines add.
        return kJSTypedArrayKindNone;
    }
}

std::optional<JSTypedArrayType> engineTypeOfKind(JSTypedArrayKind kind)
{
    switch (kind) {
    case kJSTypedArrayKindInt8Array:
        return kJSTypedArrayTypeInt8Array;
    case kJSTypedArrayKindInt16Array:
        return kJSTypedArrayTypeInt16Array;
    case kJSTypedArrayKindInt32Array:
        return kJSTypedArrayTypeInt32Array;
    case kJSTypedArrayKindUint8Array:
        return kJSTypedArrayTypeUint8Array;
    case kJSTypedArrayKindUint8ClampedArray:
        return kJSTypedArrayTypeUint8ClampedArray;
    case kJSTypedArrayKindUint16Array:
        return kJSTypedArrayTypeUint16Array;
    case kJSTypedArrayKindUint32Array:
        return kJSTypedArrayTypeUint32Array;
    case kJSTypedArrayKindFloat32Array:
        return kJSTypedArrayTypeFloat32Array;
    case kJSTypedArrayKindFloat64Array:
        return kJSTypedArrayTypeFloat64Array;
    default:
        return std::nullopt;
    }
}

// The engine reports a DataView as no typed array at all (and so it does a
// Float16Array). instanceof alone would also accept an object merely
// inheriting from DataView.prototype; a real view has a buffer.
bool isDataView(JSContextRef context, JSObjectRef object)
{
    JSValueRef exception = nullptr;
    JSValueRef constructor = JSObjectGetProperty(context, JSContextGetGlobalObject(context), QZJSString("DataView"), &exception);
    if (exception || !constructor || !JSValueIsObject(context, constructor))
        return false;
    bool instance = JSValueIsInstanceOfConstructor(context, object, JSValueToObject(context, constructor, nullptr), &exception);
    if (exception || !instance)
        return false;
    return JSObjectGetTypedArrayBuffer(context, object, &exception) && !exception;
}

JSObjectRef asObject(JSContextRef context, JSValueRef value)
{
    if (!context || !value || !JSValueIsObject(context, value))
        return nullptr;
    return JSValueToObject(context, value, nullptr);
}

void refuse(JSTypedArrayKind kind, size_t count, const char* reason)
{
    platform::Log::line("JSObjectMakeTypedArrayOfKind: no array of kind " + std::to_string(kind) + " with "
        + std::to_string(count) + " elements (" + reason + ")");
}

} // namespace

size_t JSTypedArrayKindElementSize(JSTypedArrayKind kind)
{
    switch (kind) {
    case kJSTypedArrayKindInt8Array:
    case kJSTypedArrayKindUint8Array:
    case kJSTypedArrayKindUint8ClampedArray:
    case kJSTypedArrayKindArrayBuffer:
        return 1;
    case kJSTypedArrayKindInt16Array:
    case kJSTypedArrayKindUint16Array:
        return 2;
    case kJSTypedArrayKindInt32Array:
    case kJSTypedArrayKindUint32Array:
    case kJSTypedArrayKindFloat32Array:
        return 4;
    case kJSTypedArrayKindFloat64Array:
        return 8;
    default:
        return 0;
    }
}

JSTypedArrayKind JSObjectGetTypedArrayKind(JSContextRef context, JSValueRef value)
{
    JSObjectRef object = asObject(context, value);
    if (!object)
        return kJSTypedArrayKindNone;
    JSValueRef exception = nullptr;
    JSTypedArrayType type = JSValueGetTypedArrayType(context, object, &exception);
    if (exception)
        return kJSTypedArrayKindNone;
    if (type == kJSTypedArrayTypeNone)
        return isDataView(context, object) ? kJSTypedArrayKindArrayBuffer : kJSTypedArrayKindNone;
    return kindOfEngineType(type);
}

JSObjectRef JSObjectMakeTypedArrayOfKind(JSContextRef context, JSTypedArrayKind kind, size_t count)
{
    if (!context)
        return nullptr;
    const size_t elementSize = JSTypedArrayKindElementSize(kind);
    if (!elementSize) {
        refuse(kind, count, "unknown kind");
        return nullptr;
    }
    // The engine itself accepts counts far past what it can address sensibly
    // (4G Uint8 elements): the limit is ours. Dividing keeps the test free of
    // overflow.
    if (count > kQZMaxTypedArrayBytes / elementSize) {
        refuse(kind, count, "too large");
        return nullptr;
    }
    // The engine makes no bare zero-filled ArrayBuffer: take a byte array's.
    const JSTypedArrayType engineType = kind == kJSTypedArrayKindArrayBuffer ? kJSTypedArrayTypeUint8Array : *engineTypeOfKind(kind);
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeTypedArray(context, engineType, count, &exception);
    if (exception || !array) {
        refuse(kind, count, "no storage");
        return nullptr;
    }
    if (kind != kJSTypedArrayKindArrayBuffer)
        return array;
    JSObjectRef buffer = JSObjectGetTypedArrayBuffer(context, array, &exception);
    if (exception || !buffer) {
        refuse(kind, count, "no buffer");
        return nullptr;
    }
    return buffer;
}

JSObjectRef JSObjectMakeUint8ClampedArrayFilledBy(JSContextRef context, size_t count,
                                                 const std::function<void(uint8_t* bytes, size_t count)>& fill)
{
    if (!context)
        return nullptr;
    if (count > kQZMaxTypedArrayBytes) {
        refuse(kJSTypedArrayKindUint8ClampedArray, count, "too large");
        return nullptr;
    }
    // One byte at least: an empty array still needs storage of its own.
    auto* bytes = static_cast<uint8_t*>(std::malloc(std::max<size_t>(count, 1)));
    if (!bytes) {
        refuse(kJSTypedArrayKindUint8ClampedArray, count, "no storage");
        return nullptr;
    }
    fill(bytes, count);
    const JSTypedArrayBytesDeallocator release = [](void* storage, void*) { std::free(storage); };
    JSValueRef exception = nullptr;
    JSObjectRef array =
        JSObjectMakeTypedArrayWithBytesNoCopy(context, kJSTypedArrayTypeUint8ClampedArray, bytes, count, release, nullptr, &exception);
    if (exception || !array) {
        // The engine calls the deallocator only for an array it made.
        if (!array)
            std::free(bytes);
        refuse(kJSTypedArrayKindUint8ClampedArray, count, "no storage");
        return nullptr;
    }
    QZReportExtraMemoryCost(context, count);
    return array;
}

void* JSObjectGetTypedArrayBytes(JSContextRef context, JSValueRef value, size_t* byteLength)
{
    size_t length = 0;
    void* bytes = nullptr;
    if (JSObjectRef object = asObject(context, value)) {
        JSValueRef exception = nullptr;
        if (JSValueGetTypedArrayType(context, object, &exception) == kJSTypedArrayTypeArrayBuffer) {
            length = JSObjectGetArrayBufferByteLength(context, object, &exception);
            bytes = JSObjectGetArrayBufferBytesPtr(context, object, &exception);
        } else {
            // Views of every element type and DataViews; any other object
            // gets 0 and no storage from the engine. The pointer is the
            // buffer's start, so the view's offset is added; it is fetched
            // last so that no other engine call comes between it and the
            // caller.
            length = JSObjectGetTypedArrayByteLength(context, object, &exception);
            const size_t offset = JSObjectGetTypedArrayByteOffset(context, object, &exception);
            void* start = JSObjectGetTypedArrayBytesPtr(context, object, &exception);
            if (start)
                bytes = static_cast<unsigned char*>(start) + offset;
        }
        if (exception)
            bytes = nullptr;
    }
    if (byteLength)
        *byteLength = length;
    return bytes;
}
