#pragma once

#include "shell/bridge/BXMethodSignature.h"
#include "shell/bridge/BXTypedValue.h"

#include <string>
#include <vector>

class BXClass;
class BXObject;

// A message made ready to send: a selector, a signature and the values of
// its arguments and result. It owns every value it holds, so texts and
// objects stored into it outlive the conversions that made them.
class BXInvocation {
public:
    explicit BXInvocation(BXMethodSignature signature);

    const BXMethodSignature& methodSignature() const { return signature_; }
    const std::string& selector() const { return selector_; }
    void setSelector(std::string selector) { selector_ = std::move(selector); }

    // Indices as in the signature: 0 is the receiver and 1 the selector,
    // both unused here; method arguments start at 2. Every argument starts
    // as the zero of its code.
    const BXTypedValue& argument(size_t index) const { return arguments_.at(index); }
    void setArgument(size_t index, BXTypedValue value);
    const BXTypedValue& returnValue() const { return returnValue_; }
    void setReturnValue(BXTypedValue value) { returnValue_ = std::move(value); }

    // Sends the message to an object: its class's method runs, or, when it
    // has none, the object's forwardInvocation. Throws what the method
    // throws (BXException for an unrecognized selector).
    void invoke(BXObject& target);
    // Sends the message to a class: its class method runs.
    void invoke(const BXClass& target);

private:
    BXMethodSignature signature_;
    std::string selector_;
    std::vector<BXTypedValue> arguments_;
    BXTypedValue returnValue_;
};
