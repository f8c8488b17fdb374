/*
 * Maps script string values to parsed colours in a 16-slot ring. colorOf first looks the value up
 * by identity through find. Only on a miss does it parse the value, and for strings it then
 * overwrites the oldest slot.
 */
#include "canvas/QZColorValueCache.h"

#include "canvas/QZColor.h"

std::optional<RGBAColor> QZColorValueCache::find(JSValueRef value) const
{
    if (!value)
        return std::nullopt;
    for (const Entry& entry : entries_) {
        if (entry.string.get() == value)
            return entry.color;
    }
    return std::nullopt;
}

RGBAColor QZColorValueCache::colorOf(JSContextRef context, JSValueRef value)
{
    if (std::optional<RGBAColor> kept = find(value))
        return *kept;
    const RGBAColor color = scriptValueToColor(context, value);
    // Non-strings are parsed on every call and never kept, because only string values are
    // immutable enough to be keyed by identity.
    if (!context || !value || !JSValueIsString(context, value))
        return color;
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % kSize;
    entry.string.release(context);
    entry.string = QZProtectedValue(context, value);
    entry.color = color;
    return color;
}

void QZColorValueCache::release(JSContextRef context)
{
    for (Entry& entry : entries_)
        entry.string.release(context);
}
