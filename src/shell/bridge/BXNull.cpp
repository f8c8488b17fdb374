/*
 * Gives the one shared null object and its class record, each built on first use and kept for the
 * program's life.
 */
#include "shell/bridge/BXNull.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

const std::shared_ptr<BXNull>& BXNull::null()
{
    static const std::shared_ptr<BXNull> instance = std::make_shared<BXNull>();
    return instance;
}

const BXClass& BXNull::classRecord()
{
    static const BXClass record("BXNull", &BXObject::classRecord(), nullptr, {});
    return record;
}
