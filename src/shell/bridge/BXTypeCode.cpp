/*
 * Strips the qualifier letters from type codes and maps each base code to the number of bytes its
 * native value takes.
 */
#include "shell/bridge/BXTypeCode.h"

namespace BXTypeCode {

std::string_view withoutQualifiers(std::string_view code)
{
    // A code made only of qualifiers, such as "rn", leaves nothing behind and gives an empty view.
    size_t start = code.find_first_not_of("rnNoORV");
    return start == std::string_view::npos ? std::string_view() : code.substr(start);
}

char base(std::string_view code)
{
    std::string_view bare = withoutQualifiers(code);
    return bare.empty() ? 0 : bare.front();
}

size_t size(std::string_view code)
{
    switch (base(code)) {
    case 'v':
    case 0:
        return 0;
    case 'c':
    case 'C':
    case 'B':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'f':
        return 4;
    case 'D':
        return 16;
    default:
        // Every other code, such as "q", "d", "*", "@" or "^v", counts as 8 bytes.
        return 8;
    }
}

} // namespace BXTypeCode
