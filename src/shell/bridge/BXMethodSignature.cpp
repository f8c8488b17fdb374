/*
 * Splits type-code text into one code per type: typeEnd finds where each type ends, and parse cuts
 * the text there, skipping the frame-offset digits between types.
 */
#include "shell/bridge/BXMethodSignature.h"

#include "shell/bridge/BXTypeCode.h"

#include <cctype>

namespace {

// The end of the type that starts at `at`, or npos when it is malformed.
size_t typeEnd(std::string_view text, size_t at)
{
    // Qualifier letters are part of the type they precede.
    while (at < text.size() && std::string_view("rnNoORV").find(text[at]) != std::string_view::npos)
        ++at;
    if (at >= text.size())
        return std::string_view::npos;
    char code = text[at];
    // A pointer ends where its pointee ends, so "^^i" is one three-character type.
    if (code == '^')
        return typeEnd(text, at + 1);
    // An object with a quoted class name ends after the closing quote.
    if (code == '@' && at + 1 < text.size() && text[at + 1] == '"') {
        size_t close = text.find('"', at + 2);
        return close == std::string_view::npos ? close : close + 1;
    }
    const std::string_view opens = "{[(";
    const std::string_view closes = "}])";
    size_t kind = opens.find(code);
    if (kind == std::string_view::npos)
        return at + 1;
    // Counts nesting of the opening bracket's own kind only; an unbalanced aggregate gives npos,
    // and parse then fails.
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] == opens[kind])
            ++depth;
        else if (text[i] == closes[kind] && --depth == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<BXMethodSignature> BXMethodSignature::parse(std::string_view types)
{
    BXMethodSignature signature;
    signature.types_ = std::string(types);
    size_t at = 0;
    while (at < types.size()) {
        size_t end = typeEnd(types, at);
        if (end == std::string_view::npos)
            return std::nullopt;
        signature.codes_.emplace_back(types.substr(at, end - at));
        // Frame offsets that older encodings carry after each type.
        at = end;
        while (at < types.size() && std::isdigit(static_cast<unsigned char>(types[at])))
            ++at;
    }
    if (signature.codes_.size() < 3)
        return std::nullopt;
    return signature;
}

size_t BXMethodSignature::methodReturnLength() const
{
    return BXTypeCode::size(methodReturnType());
}
