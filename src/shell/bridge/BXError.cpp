/*
 * Builds BXError's class record once, as a BXObject subclass with no allocator and no members.
 */
#include "shell/bridge/BXError.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

const BXClass& BXError::classRecord()
{
    static const BXClass record("BXError", &BXObject::classRecord(), nullptr, {});
    return record;
}
