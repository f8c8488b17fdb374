#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// The engine's typed arrays as the bindings see them. The numbering is the
// engine host's own and is mapped explicitly from the engine's.
enum JSTypedArrayKind : uint32_t {
    kJSTypedArrayKindNone = 0,
    kJSTypedArrayKindInt8Array = 1,
    kJSTypedArrayKindInt16Array = 2,
    kJSTypedArrayKindInt32Array = 3,
    kJSTypedArrayKindUint8Array = 4,
    kJSTypedArrayKindUint8ClampedArray = 5,
    kJSTypedArrayKindUint16Array = 6,
    kJSTypedArrayKindUint32Array = 7,
    kJSTypedArrayKindFloat32Array = 8,
    kJSTypedArrayKindFloat64Array = 9,
    kJSTypedArrayKindArrayBuffer = 10, // also a DataView
};

// Bytes per element of a kind; 1 for ArrayBuffer, 0 for none.
size_t JSTypedArrayKindElementSize(JSTypedArrayKind kind);

// The largest typed array the engine host makes: 1 GiB.
inline constexpr size_t kQZMaxTypedArrayBytes = size_t(1) << 30;

JSTypedArrayKind JSObjectGetTypedArrayKind(JSContextRef context, JSValueRef value);

// Zero-filled; none for a kind outside 1 to 10, a count whose byte size
// passes kQZMaxTypedArrayBytes, or storage that cannot be made.
JSObjectRef JSObjectMakeTypedArrayOfKind(JSContextRef context, JSTypedArrayKind kind, size_t count);

// A Uint8ClampedArray of count bytes, filled by fill before the script can
// see it. The storage comes from the process heap (memory it recycles, not
// fresh zeroed pages as the engine's own arrays get), is reported to the
// collector and freed with the array. None, logged, past
// kQZMaxTypedArrayBytes or without storage.
JSObjectRef JSObjectMakeUint8ClampedArrayFilledBy(JSContextRef context, size_t count,
                                                 const std::function<void(uint8_t* bytes, size_t count)>& fill);

// The first byte of a typed-array view, DataView (buffer data plus the
// view's byte offset) or ArrayBuffer, and its byte length; none and 0 for
// anything else or a detached buffer. Valid until script runs again: read it
// last, use it at once, never keep it.
void* JSObjectGetTypedArrayBytes(JSContextRef context, JSValueRef value, size_t* byteLength);
