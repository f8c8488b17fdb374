/*
 * Turns a data URI into its bytes. The scheme is matched without regard to case. The header before
 * the first comma only chooses between base64 and percent-decoding, and the media type is not
 * kept. Base64 takes both the standard and the URL-safe alphabet and skips white space.
 */
#include "platform/net/DataUri.h"

#include "platform/net/Url.h"

#include <cctype>

namespace platform {

namespace {

constexpr std::string_view kScheme = "data:";

// Maps one character to its six-bit value. '-' and '_' stand for 62 and 63 just as '+' and '/' do,
// and -1 refuses anything else.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// Bits gather six at a time, and a byte leaves whenever eight are held. Four characters give 24
// bits and three bytes. Two give 12 bits, one byte and 4 spare bits. A single leftover character
// leaves 6 bits and is refused below.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bitCount = 0;
    bool padding = false;
    for (unsigned char c : text) {
        if (std::isspace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int value = base64Value(c);
        // Nothing but padding and space may follow padding.
        if (value < 0 || padding)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<uint8_t>((bits >> bitCount) & 0xFF));
        }
    }
    // A lone sixth of a byte cannot come from any encoding.
    if (bitCount >= 6)
        return std::nullopt;
    return out;
}

// The marker is compared in lowercase, so ";BASE64" counts too, but only at the very end of the
// header.
bool endsWithBase64(std::string_view header)
{
    constexpr std::string_view kMarker = ";base64";
    if (header.size() < kMarker.size())
        return false;
    std::string_view tail = header.substr(header.size() - kMarker.size());
    for (size_t i = 0; i < kMarker.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kMarker[i])
            return false;
    }
    return true;
}

} // namespace

bool DataUri::isDataUri(std::string_view text)
{
    if (text.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i])
            return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> DataUri::decode(std::string_view uri)
{
    if (!isDataUri(uri))
        return std::nullopt;
    const std::string_view rest = uri.substr(kScheme.size());
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view header = rest.substr(0, comma);
    const std::string_view data = rest.substr(comma + 1);
    if (endsWithBase64(header)) {
        // Base64 data may itself be percent-encoded in a URL.
        return decodeBase64(Url::percentDecoded(data));
    }
    const std::string bytes = Url::percentDecoded(data);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace platform
