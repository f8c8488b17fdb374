/*
 * Re-protects each value of a protected list into an owned copy, and releases every copy in the
 * same stored context on destruction.
 */
#include "host/QZProtectedSnapshot.h"

QZProtectedSnapshot::QZProtectedSnapshot(JSContextRef context, const std::vector<QZProtectedValue>& values)
    : context_(context)
{
    values_.reserve(values.size());
    for (const QZProtectedValue& value : values)
        values_.emplace_back(context_, value.get());
}

QZProtectedSnapshot::~QZProtectedSnapshot()
{
    for (QZProtectedValue& value : values_)
        value.release(context_);
}
