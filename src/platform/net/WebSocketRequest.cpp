/*
 * Turns URL text into a WebSocketRequest, then renders the Host header and a loggable address from
 * its fields. withUrl matches the scheme against kSchemes and takes the authority between "//" and
 * the first '/', '?' or '#'. It drops user information up to the last '@' and splits off the port,
 * checking it with parsePort and the host with parseHost. It then escapes the path and query,
 * fragment removed, with escapedTarget. hostHeader and displayUrl read only the fields withUrl
 * set.
 */
#include "platform/net/WebSocketRequest.h"

#include "platform/net/Url.h"

#include <array>

namespace platform {

namespace {

struct SchemeRow {
    const char* name;
    bool secure;
};

// secure decides both the default port (443 or 80) and the scheme displayUrl prints, so http and
// https come out as ws and wss.
constexpr std::array<SchemeRow, 4> kSchemes = {{{"ws", false}, {"wss", true}, {"http", false}, {"https", true}}};

char toLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAlphaNumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    }
    return true;
}

std::optional<std::string> parseHost(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '[') {
        // At least two characters between the brackets: "[::]" passes, "[]" and "[:]" do not.
        if (text.size() < 4 || text.back() != ']')
            return std::nullopt;
        const std::string_view inner = text.substr(1, text.size() - 2);
        for (char c : inner) {
            if (!isHexDigit(c) && c != ':' && c != '.')
                return std::nullopt;
        }
        std::string host;
        for (char c : inner)
            host.push_back(toLower(c));
        // The brackets are stripped here; hostHeader puts them back whenever the host holds a ':'.
        return host;
    }
    std::string host;
    for (char c : text) {
        // No percent-escapes are taken in a name: a '%' refuses the whole URL.
        if (!isAlphaNumeric(c) && c != '-' && c != '.' && c != '_' && c != '~')
            return std::nullopt;
        host.push_back(toLower(c));
    }
    return host;
}

// Digits only, 1 to 65535; none for anything else.
std::optional<uint16_t> parsePort(std::string_view text)
{
    // Five digits at most keeps the sum under 100000, so it cannot overflow; "0" and "65536" are
    // refused below.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Bytes outside ASCII travel percent-escaped in the request line.
std::string escapedTarget(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string target;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Every ASCII byte, '%' and spaces included, passes unchanged; only bytes from 0x80 up are
        // escaped, e.g. 0xC3 becomes "%C3".
        if (byte < 0x80) {
            target.push_back(c);
            continue;
        }
        target.push_back('%');
        target.push_back(kHex[byte >> 4]);
        target.push_back(kHex[byte & 0xF]);
    }
    // An empty rest or a bare query gets its leading '/': "?a=1" becomes "/?a=1".
    if (target.empty() || target.front() != '/')
        target.insert(target.begin(), '/');
    return target;
}

} // namespace

std::optional<WebSocketRequest> WebSocketRequest::withUrl(std::string_view text)
{
    // Spaces and control characters end nothing and start nothing in a URL:
    // text holding one is no URL at all, refused as every taker of an
    // address refuses it.
    if (Url::refusesAddress(text))
        return std::nullopt;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    const SchemeRow* row = nullptr;
    for (const SchemeRow& candidate : kSchemes) {
        // The names are distinct, so at most one row matches.
        if (equalsIgnoringCase(scheme, candidate.name))
            row = &candidate;
    }
    if (!row || text.substr(colon + 1, 2) != "//")
        return std::nullopt;

    const size_t authorityBegin = colon + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = text.size();
    std::string_view authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
    // The last '@' ends the user information: "a@b@host" leaves "host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    // The port's colon is the last one outside an IPv6 literal's brackets.
    const size_t bracket = authority.rfind(']');
    size_t portColon = authority.rfind(':');
    // In "[::1]" every colon lies inside the brackets, so there is no port.
    if (portColon != std::string_view::npos && bracket != std::string_view::npos && portColon < bracket)
        portColon = std::string_view::npos;

    WebSocketRequest request;
    request.secure = row->secure;
    request.port = request.secure ? 443 : 80;
    const std::string_view hostText = authority.substr(0, portColon);
    // "host:" with nothing after the colon keeps the scheme's default port.
    if (portColon != std::string_view::npos && portColon + 1 < authority.size()) {
        const auto port = parsePort(authority.substr(portColon + 1));
        if (!port)
            return std::nullopt;
        request.port = *port;
    }
    auto host = parseHost(hostText);
    if (!host)
        return std::nullopt;
    request.host = std::move(*host);

    std::string_view rest = text.substr(authorityEnd);
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    // The fragment never leaves this process.
    request.target = escapedTarget(rest);
    return request;
}

std::string WebSocketRequest::hostHeader() const
{
    std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // e.g. wss on 8443 gives "host:8443"; wss on 443 gives just "host".
    if (port != (secure ? 443 : 80))
        header += ":" + std::to_string(port);
    return header;
}

std::string WebSocketRequest::displayUrl() const
{
    // The target may carry an address of its own ("?next=http://...").
    return Url::redactedOnOneLine(std::string(secure ? "wss://" : "ws://") + hostHeader() + target);
}

} // namespace platform
