/*
 * Builds BXDate's class record once, as a BXObject subclass with no allocator whose one instance
 * method is timeIntervalSince1970.
 */
#include "shell/bridge/BXDate.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

const BXClass& BXDate::classRecord()
{
    static const BXClass record("BXDate", &BXObject::classRecord(), nullptr, {
        BXInstanceMethod<&BXDate::timeIntervalSince1970>("timeIntervalSince1970"),
    });
    return record;
}
