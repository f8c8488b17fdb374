/*
 * Values of different kinds are never equal, so true and the number 1 differ because the variant
 * index is checked first; after that the data is compared by kind.
 */
#include "platform/Value.h"

namespace platform {

bool Value::operator==(const Value& other) const
{
    if (data_.index() != other.data_.index())
        return false;
    // Two nulls carry no data, so they are always equal.
    if (isNull())
        return true;
    if (isDate())
        return asDate() == other.asDate();
    if (isBoolean())
        return asBoolean() == other.asBoolean();
    // A plain double comparison, so a NaN number is unequal even to itself.
    if (isNumber())
        return asNumber() == other.asNumber();
    if (isString())
        return asString() == other.asString();
    if (isArray())
        return asArray() == other.asArray();
    return asDictionary() == other.asDictionary();
}

} // namespace platform
