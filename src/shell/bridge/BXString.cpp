/*
 * Registers BXString as a subclass of BXObject, with no allocator and no methods.
 */
#include "shell/bridge/BXString.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

const BXClass& BXString::classRecord()
{
    static const BXClass record("BXString", &BXObject::classRecord(), nullptr, {});
    return record;
}
