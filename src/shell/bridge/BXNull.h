#pragma once

#include "shell/bridge/BXObject.h"

// The null object: what a native collection holds where a script had null.
class BXNull : public BXObject {
public:
    static const std::shared_ptr<BXNull>& null();
    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }
};
