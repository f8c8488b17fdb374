/*
 * decode calls decodeAt at each sequence start and records the offset before the call, so
 * characters and offsets stay one to one. decodeAt asks lead for the length and the first
 * continuation range, then stops at the first byte outside it.
 */
#include "platform/text/Utf8Decoder.h"

#include <cstdint>
#include <optional>

namespace platform {

std::optional<Utf8Decoder::Lead> Utf8Decoder::lead(uint8_t byte)
{
    // C0 and C1 are excluded because they could only begin overlong two-byte forms.
    if (byte >= 0xC2 && byte <= 0xDF)
        return Lead{1, char32_t(byte & 0x1F), 0x80, 0xBF};
    if (byte >= 0xE0 && byte <= 0xEF)
        return Lead{2, char32_t(byte & 0x0F), uint8_t(byte == 0xE0 ? 0xA0 : 0x80), uint8_t(byte == 0xED ? 0x9F : 0xBF)};
    if (byte >= 0xF0 && byte <= 0xF4)
        return Lead{3, char32_t(byte & 0x07), uint8_t(byte == 0xF0 ? 0x90 : 0x80), uint8_t(byte == 0xF4 ? 0x8F : 0xBF)};
    return std::nullopt;
}

std::optional<char32_t> Utf8Decoder::decodeAt(std::string_view bytes, size_t& at)
{
    const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
    if (byte < 0x80)
        return byte;
    const std::optional<Lead> sequence = lead(byte);
    if (!sequence)
        return std::nullopt;
    char32_t character = sequence->bits;
    uint8_t low = sequence->firstLow;
    uint8_t high = sequence->firstHigh;
    for (int k = 0; k < sequence->following; ++k) {
        // The byte that does not continue the sequence is not consumed: it
        // may begin a character of its own.
        if (at >= bytes.size() || static_cast<uint8_t>(bytes[at]) < low || static_cast<uint8_t>(bytes[at]) > high)
            return std::nullopt;
        // E2 82 AC: bits 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        character = (character << 6) | (static_cast<uint8_t>(bytes[at++]) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return character;
}

Utf8Decoder::Text Utf8Decoder::decode(std::string_view bytes)
{
    Text text;
    text.characters.reserve(bytes.size());
    text.offsets.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        // The offset is pushed first because decodeAt advances at. F0 90 41 gives U+FFFD at offset
        // 0 and 'A' at offset 2.
        text.offsets.push_back(at);
        text.characters.push_back(decodeAt(bytes, at).value_or(kReplacementCharacter));
    }
    return text;
}

} // namespace platform
