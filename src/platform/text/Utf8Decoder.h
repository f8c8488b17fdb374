#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Decodes UTF-8 the way a browser does: every byte sequence that is not a
// character (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, a value past U+10FFFF) becomes one U+FFFD for each of
// its maximal parts, and the byte that broke a sequence off starts the next
// character, so that a bad byte never takes a good character with it.
class Utf8Decoder {
public:
    static constexpr char32_t kReplacementCharacter = 0xFFFD;

    struct Text {
        std::u32string characters;
        // Where each character begins in the bytes, one a character.
        std::vector<size_t> offsets;
    };

    static Text decode(std::string_view bytes);
};

} // namespace platform
