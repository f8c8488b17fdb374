#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

    // What a lead byte says of its sequence: how many bytes follow, the bits
    // it carries, and the range the first of them must lie in (the others
    // lie in 0x80 to 0xBF). The narrower first ranges are what keep overlong
    // forms, surrogates and values past U+10FFFF out at the first wrong
    // byte. None for a byte that begins no sequence.
    struct Lead {
        int following = 0;
        char32_t bits = 0;
        uint8_t firstLow = 0x80;
        uint8_t firstHigh = 0xBF;
    };
    static std::optional<Lead> lead(uint8_t byte);

    // The character that begins at bytes[at] (at < bytes.size()), none for a
    // bad sequence; at moves to where the next one begins, past the maximal
    // part of a bad one.
    static std::optional<char32_t> decodeAt(std::string_view bytes, size_t& at);
};

} // namespace platform
