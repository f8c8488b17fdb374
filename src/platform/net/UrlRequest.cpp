/*
 * Checks a method or header name against the HTTP token characters, and a header value for CR, LF
 * or NUL.
 */
#include "platform/net/UrlRequest.h"

namespace platform {

bool UrlRequest::isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, space, DEL and every byte above ASCII fail, as do the listed separators.
        if (byte <= 32 || byte >= 127 || c == ':' || c == '(' || c == ')' || c == '<' || c == '>' || c == '@' ||
            c == ',' || c == ';' || c == '\\' || c == '"' || c == '/' || c == '[' || c == ']' || c == '?' ||
            c == '=' || c == '{' || c == '}')
            return false;
    }
    return true;
}

bool UrlRequest::isSafeHeaderValue(std::string_view value)
{
    // The length 3 keeps the NUL in the set; the literal alone would end before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace platform
