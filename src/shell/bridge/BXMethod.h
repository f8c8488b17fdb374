#pragma once

#include "shell/bridge/BXMethodSignature.h"

#include <string>

class BXInvocation;
class BXObject;

// One method of a class record: its selector, its signature (derived from
// the C++ member's type when the class registered it) and the invoker that
// calls the member with an invocation's arguments.
struct BXMethod {
    // The receiver is null for class methods.
    using Invoker = void (*)(BXObject* receiver, BXInvocation& invocation);

    std::string selector;
    BXMethodSignature signature;
    Invoker invoker = nullptr;

    // Parameters: the signature's arguments without receiver and selector.
    size_t parameterCount() const { return signature.numberOfArguments() - 2; }
};
