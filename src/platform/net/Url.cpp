/*
 * Parses URLs just far enough to find scheme, user information, host and path, and builds and
 * reads file URLs. It prepares addresses for logs by hiding user information and replacing
 * characters that break or reorder a line. findAuthority locates the authority of one URL, and
 * nextAuthorityBegin finds URLs buried in free text, which redactedUserInformation walks with a
 * caller-chosen end rule. Refusal helpers name the first forbidden character and log the address,
 * never the credential.
 */
#include "platform/net/Url.h"

#include "platform/Log.h"
#include "platform/text/HexDigit.h"
#include "platform/text/Utf8Decoder.h"

#include <optional>

namespace platform {

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSchemeChar(char c)
{
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

char toLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the scheme's colon is, or npos for a relative reference.
size_t schemeEnd(std::string_view text)
{
    // Only a letter followed by letters, digits, '+', '-' or '.' before the first colon makes a
    // scheme. "a/b:c" and ":x" are relative, while "c:/x" yields scheme "c".
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0]))
        return std::string_view::npos;
    for (size_t i = 1; i < colon; ++i) {
        if (!isSchemeChar(text[i]))
            return std::string_view::npos;
    }
    return colon;
}

struct AuthorityRange {
    size_t begin = std::string_view::npos; // npos: no authority
    size_t end = std::string_view::npos;
};

AuthorityRange findAuthority(std::string_view text)
{
    AuthorityRange range;
    const size_t colon = schemeEnd(text);
    const size_t start = colon == std::string_view::npos ? 0 : colon + 1;
    if (text.substr(start, 2) != "//")
        return range;
    range.begin = start + 2;
    range.end = text.find_first_of("/?#", range.begin);
    if (range.end == std::string_view::npos)
        range.end = text.size();
    return range;
}

// What may stand before a reference without a scheme ("//host/x") in a
// text.
bool opensReference(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\'': case '"': case '`':
    case '(': case '[': case '{': case '<': case '=': case ',': case ';':
        return true;
    default:
        return false;
    }
}

// Where the next authority in a text begins, at or after from; npos when
// there is none. Some readers take one or three slashes after a scheme for
// two: every run of slashes after a colon counts.
size_t nextAuthorityBegin(std::string_view text, size_t from)
{
    for (size_t slash = text.find('/', from); slash != std::string_view::npos; slash = text.find('/', from)) {
        size_t end = slash;
        while (end < text.size() && text[end] == '/')
            ++end;
        const bool afterColon = slash > 0 && text[slash - 1] == ':';
        const bool opensText = end - slash >= 2 && (slash == 0 || opensReference(text[slash - 1]));
        if (afterColon || opensText)
            return end;
        from = end;
    }
    return std::string_view::npos;
}

// Unreserved and sub-delimiter characters plus ':', '@' and '/' stay. '%', '?', '#' and space are
// escaped, so the path reads back unchanged.
bool keptInPath(unsigned char c)
{
    if (isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c)))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '/':
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '@':
        return true;
    default:
        return false;
    }
}

// What RFC 3986 allows in a user information part, less the quote and the
// comma, which end an address in a sentence far more often than they stand
// in a password; and the "@" that ends the part, several of which a
// lenient reader takes, the last one counting.
bool mayStandInUserInformation(char c)
{
    if (isAlpha(c) || isDigit(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '%':
    case '!': case '$': case '&': case '(': case ')': case '*': case '+': case ';': case '=':
    case ':': case '@':
        return true;
    default:
        return false;
    }
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isLineOrParagraphSeparator(char32_t c)
{
    return c == 0x2028 || c == 0x2029;
}

// The marks, embeddings, overrides and isolates that reorder a line as a
// terminal or a log viewer shows it.
bool isBidirectionalControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool breaksALine(char32_t c)
{
    return isControl(c) || isLineOrParagraphSeparator(c) || isBidirectionalControl(c);
}

// How a refusal names the character c, or null for one an address may
// hold.
const char* refusedInAnAddress(char32_t c)
{
    // Tab and the C1 range fall under control characters. Bidirectional controls pass here; only
    // the one-line forms replace them.
    if (c == 0)
        return "a NUL character";
    if (isControl(c))
        return "a control character";
    if (c == ' ')
        return "a space";
    if (c == 0x2028)
        return "a line separator";
    if (c == 0x2029)
        return "a paragraph separator";
    return nullptr;
}

// The text with every authority's user information replaced by "***";
// authorityEnd gives where the authority that begins at an offset ends.
template <typename AuthorityEnd>
std::string redactedUserInformation(std::string_view text, AuthorityEnd authorityEnd)
{
    std::string result;
    size_t copied = 0;
    bool hidden = false;
    for (size_t begin = nextAuthorityBegin(text, 0); begin != std::string_view::npos;) {
        const size_t end = authorityEnd(text, begin);
        // The last '@' counts, so a password that itself holds '@' is hidden whole.
        const size_t at = text.substr(begin, end - begin).rfind('@');
        if (at != std::string_view::npos) {
            result.append(text.substr(copied, begin - copied));
            result += "***";
            copied = begin + at;
            hidden = true;
        }
        // The search resumes at the authority's end, so each URL in a text is handled once.
        begin = nextAuthorityBegin(text, end);
    }
    if (!hidden)
        return std::string(text);
    result.append(text.substr(copied));
    return result;
}

} // namespace

Url Url::parse(std::string_view text)
{
    Url url;
    size_t position = 0;
    const size_t colon = schemeEnd(text);
    if (colon != std::string_view::npos) {
        for (size_t i = 0; i < colon; ++i)
            url.scheme_.push_back(toLower(text[i]));
        position = colon + 1;
    }
    const AuthorityRange authority = findAuthority(text);
    if (authority.begin != std::string_view::npos) {
        std::string_view hostPort = text.substr(authority.begin, authority.end - authority.begin);
        const size_t at = hostPort.rfind('@');
        if (at != std::string_view::npos) {
            const std::string_view userInfo = hostPort.substr(0, at);
            const size_t separator = userInfo.find(':');
            url.user_ = Url::percentDecoded(userInfo.substr(0, separator));
            if (separator != std::string_view::npos)
                url.password_ = Url::percentDecoded(userInfo.substr(separator + 1));
            hostPort.remove_prefix(at + 1);
        }
        // A bracketed literal keeps its brackets and inner colons; an unclosed one keeps the whole
        // rest.
        if (!hostPort.empty() && hostPort.front() == '[') {
            const size_t close = hostPort.find(']');
            url.host_ = std::string(hostPort.substr(0, close == std::string_view::npos ? hostPort.size() : close + 1));
        } else {
            // Otherwise the part after the last colon is taken for a port. Without a colon, rfind
            // gives npos and the whole stays.
            url.host_ = std::string(hostPort.substr(0, hostPort.rfind(':')));
        }
        position = authority.end;
    }
    // Without an authority the path starts right after the scheme, so "mailto:x" has path "x".
    const size_t pathEnd = text.find_first_of("?#", position);
    url.path_ = std::string(text.substr(position, pathEnd == std::string_view::npos ? std::string_view::npos : pathEnd - position));
    return url;
}

// A decoded NUL would cut the path short wherever it is read as a C string, so such a path is
// refused.
std::optional<std::string> Url::decodedPath() const
{
    std::string decoded = Url::percentDecoded(path_);
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    return decoded;
}

// Here an authority ends at the first '/', '?' or '#', as in a single URL.
std::string Url::redacted(std::string_view text)
{
    return redactedUserInformation(text, [](std::string_view whole, size_t begin) {
        const size_t end = whole.find_first_of("/?#", begin);
        return end == std::string_view::npos ? whole.size() : end;
    });
}

std::string Url::redactedInText(std::string_view text)
{
    return redactedUserInformation(text, [](std::string_view whole, size_t begin) {
        size_t end = begin;
        while (end < whole.size() && mayStandInUserInformation(whole[end]))
            ++end;
        return end;
    });
}

std::string Url::redactedOnOneLine(std::string_view text)
{
    const std::string whole = redacted(text);
    std::string shown;
    shown.reserve(whole.size());
    // Each step copies the bytes decodeAt moved past, or one '?' for an undecodable sequence or a
    // character that breaks or reorders a line.
    for (size_t at = 0; at < whole.size();) {
        const size_t begin = at;
        const std::optional<char32_t> character = Utf8Decoder::decodeAt(whole, at);
        if (!character || breaksALine(*character))
            shown.push_back('?');
        else
            shown.append(whole, begin, at - begin);
    }
    return shown;
}

std::string Url::quotedOnOneLine(std::string_view text)
{
    return "\"" + redactedOnOneLine(text) + "\"";
}

std::optional<std::string_view> Url::refusedCharacter(std::string_view address)
{
    // NUL is tested on the raw bytes first, so it is named even inside a malformed sequence.
    // Undecodable bytes are then skipped, not refused.
    if (address.find('\0') != std::string_view::npos)
        return "a NUL character";
    for (size_t at = 0; at < address.size();) {
        const std::optional<char32_t> character = Utf8Decoder::decodeAt(address, at);
        if (!character)
            continue;
        if (const char* refused = refusedInAnAddress(*character))
            return refused;
    }
    return std::nullopt;
}

std::optional<std::string_view> Url::refusesAddress(std::string_view address)
{
    const std::optional<std::string_view> refused = refusedCharacter(address);
    if (refused)
        Log::line("Error: Refused the address " + redactedOnOneLine(address) + ": it holds " + std::string(*refused));
    return refused;
}

std::optional<std::string_view> Url::refusedCredentialCharacter(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return "a NUL character";
    // Checked byte by byte: C0 controls and DEL are refused, while bytes from 0x80 up, and so
    // UTF-8 text, pass.
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "a control character";
    }
    return std::nullopt;
}

bool Url::refusesCredential(std::string_view address, std::string_view user, std::string_view password)
{
    // A NUL in either is named before another control character.
    const std::optional<std::string_view> refused = refusedCredentialCharacter(std::string(user).append(password));
    if (!refused)
        return false;
    // Only the address is logged, never the user or password.
    Log::line("Error: Refused the credential for " + redactedOnOneLine(address) + ": it holds " + std::string(*refused));
    return true;
}

std::string Url::fileUrlForPath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInPath(byte)) {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(kHex[byte >> 4]);
            url.push_back(kHex[byte & 0xF]);
        }
    }
    return url;
}

std::optional<std::string> Url::filePathOfUrl(std::string_view text)
{
    const Url url = parse(text);
    // The scheme is already lowercased by parse, but the host is compared as written, so only a
    // URL without a host or with exactly "localhost" is taken.
    if (url.scheme() != "file" || (url.hasHost() && url.host() != "localhost"))
        return std::nullopt;
    return url.decodedPath();
}

std::string Url::percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two more characters after it, and both must be hex digits. Otherwise it is
        // copied as it stands, so "%zz" and a trailing "%4" survive. "a%2Fb" becomes "a/b", and
        // escapes may yield any byte, NUL included.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

} // namespace platform
