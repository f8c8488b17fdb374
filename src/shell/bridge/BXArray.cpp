/*
 * Class record for BXArray: under BXObject, with no allocator and no members.
 */
#include "shell/bridge/BXArray.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

const BXClass& BXArray::classRecord()
{
    static const BXClass record("BXArray", &BXObject::classRecord(), nullptr, {});
    return record;
}
