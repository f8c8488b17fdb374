/*
 * Reads a script object's private data as the common root type; readers still check kind() before
 * casting further.
 */
#include "host/QZPrivateData.h"

QZPrivateData* QZPrivateData::of(JSObjectRef object)
{
    if (!object)
        return nullptr;
    return static_cast<QZPrivateData*>(JSObjectGetPrivate(object));
}

QZPrivateData* QZPrivateData::of(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    // Only reached for object values, so the cast from a value reference to an object reference is
    // sound.
    return of(const_cast<JSObjectRef>(value));
}
