#pragma once

#include "shell/bridge/BXObject.h"

#include "shell/bridge/BXException.h"

// A native exception held as a value; scripts receive it as an Error.
class BXError : public BXObject {
public:
    explicit BXError(BXException exception) : exception_(std::move(exception)) {}

    const BXException& exception() const { return exception_; }
    std::string description() const override { return exception_.description(); }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    BXException exception_;
};
