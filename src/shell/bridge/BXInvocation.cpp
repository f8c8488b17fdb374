/*
 * Builds an invocation whose argument and return slots start as the zeros of the signature's type
 * codes, then sends it by looking the selector up in the target's class record, own methods or
 * inherited ones.
 */
#include "shell/bridge/BXInvocation.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXObject.h"

BXInvocation::BXInvocation(BXMethodSignature signature)
    : signature_(std::move(signature)), returnValue_(BXTypedValue::zero(signature_.methodReturnType()))
{
    for (size_t i = 0; i < signature_.numberOfArguments(); ++i)
        arguments_.push_back(BXTypedValue::zero(signature_.argumentType(i)));
}

void BXInvocation::setArgument(size_t index, BXTypedValue value)
{
    arguments_.at(index) = std::move(value);
}

void BXInvocation::invoke(BXObject& target)
{
    // When the class has no method for the selector, the object's forwardInvocation runs instead,
    // so an object such as a proxy can answer selectors its class record lacks.
    const BXMethod* method = target.objectClass().instanceMethod(selector_);
    if (!method) {
        target.forwardInvocation(*this);
        return;
    }
    method->invoker(&target, *this);
}

void BXInvocation::invoke(const BXClass& target)
{
    const BXMethod* method = target.classMethod(selector_);
    // Classes have no forwarding step, so a missing class method throws at once.
    if (!method)
        throw BXException::unrecognizedSelector(selector_, &target);
    // Class methods get no receiver, only the invocation.
    method->invoker(nullptr, *this);
}
