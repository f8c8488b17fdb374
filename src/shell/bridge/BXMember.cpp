/*
 * Throws the invalid-argument exception for a bridge argument; invocation index 2, the first
 * parameter, is reported as argument 1.
 */
#include "shell/bridge/BXMember.h"

namespace BXMemberDetail {

void throwWrongArgument(const BXInvocation& invocation, size_t index, const char* expected)
{
    throw BXException::invalidArgument(invocation.selector() + ": argument " + std::to_string(index - 1) +
                                       " must be " + expected);
}

} // namespace BXMemberDetail
