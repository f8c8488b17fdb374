/*
 * Builds bridge exceptions; both factories use the name NSInvalidArgumentException, and the
 * selector factory writes the receiver's pointer into the reason.
 */
#include "shell/bridge/BXException.h"

#include <cstdio>

BXException::BXException(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {}

BXException BXException::unrecognizedSelector(const std::string& selector, const void* receiver)
{
    char address[32];
    // snprintf never writes past the 32-byte buffer.
    std::snprintf(address, sizeof address, "%p", receiver);
    return BXException("NSInvalidArgumentException", selector + ": unrecognized selector sent to instance " + address);
}

BXException BXException::invalidArgument(const std::string& reason)
{
    return BXException("NSInvalidArgumentException", reason);
}
