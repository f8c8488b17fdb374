#include "platform/text/Utf8Decoder.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

// What a lead byte says of its sequence: how many bytes follow, the bits it
// carries, and the range the first of them must lie in (the second and third
// lie in 0x80 to 0xBF). The narrower first ranges are what keep overlong
// forms, surrogates and values past U+10FFFF out.
struct Utf8Lead {
    int following = 0;
    char32_t bits = 0;
    uint8_t firstLow = 0x80;
    uint8_t firstHigh = 0xBF;
};

bool readUtf8Lead(uint8_t byte, Utf8Lead& lead)
{
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = {1, char32_t(byte & 0x1F), 0x80, 0xBF};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        lead = {2, char32_t(byte & 0x0F), uint8_t(byte == 0xE0 ? 0xA0 : 0x80), uint8_t(byte == 0xED ? 0x9F : 0xBF)};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        lead = {3, char32_t(byte & 0x07), uint8_t(byte == 0xF0 ? 0x90 : 0x80), uint8_t(byte == 0xF4 ? 0x8F : 0xBF)};
    } else {
        return false;
    }
    return true;
}

// The character that begins at bytes[at], none for a bad sequence; at moves
// to where the next one begins.
std::optional<char32_t> decodeOne(std::string_view bytes, size_t& at)
{
    const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
    if (byte < 0x80)
        return byte;
    Utf8Lead lead;
    if (!readUtf8Lead(byte, lead))
        return std::nullopt;
    char32_t character = lead.bits;
    uint8_t low = lead.firstLow;
    uint8_t high = lead.firstHigh;
    for (int k = 0; k < lead.following; ++k) {
        // The byte that does not continue the sequence is not consumed: it
        // may begin a character of its own.
        if (at >= bytes.size() || static_cast<uint8_t>(bytes[at]) < low || static_cast<uint8_t>(bytes[at]) > high)
            return std::nullopt;
        character = (character << 6) | (static_cast<uint8_t>(bytes[at++]) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return character;
}

} // namespace

Utf8Decoder::Text Utf8Decoder::decode(std::string_view bytes)
{
    Text text;
    text.characters.reserve(bytes.size());
    text.offsets.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        text.offsets.push_back(at);
        text.characters.push_back(decodeOne(bytes, at).value_or(kReplacementCharacter));
    }
    return text;
}

} // namespace platform
