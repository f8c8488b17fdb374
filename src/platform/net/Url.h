#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The parts of a URL text, split the generic way (scheme, authority, path,
// query, fragment) without judging whether the scheme is one we can load.
// Text that is not a URL at all ("my file.json") reads as a relative path.
class Url {
public:
    static Url parse(std::string_view text);

    // Lower case; empty for a relative reference.
    const std::string& scheme() const { return scheme_; }
    // Empty when the URL names no host ("file:///x", "a/b.json").
    const std::string& host() const { return host_; }
    bool hasHost() const { return !host_.empty(); }
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    // As written, escapes kept.
    const std::string& path() const { return path_; }
    // Percent escapes decoded; none when the path decodes to a NUL byte.
    std::optional<std::string> decodedPath() const;

    // The text, one URL or any text that holds URLs, with the user
    // information of every URL authority in it replaced by "***": for a
    // text of several lines (a library's log output) before it is cut into
    // lines. An authority begins after the slashes that follow a colon
    // (a scheme's, in a URL), or after two slashes that begin the text or
    // follow a space, quote, bracket or other separator, and ends at the
    // first "/", "?" or "#" after them; its user information is everything
    // before its last "@", spaces, line breaks, other "@" and escapes
    // included. Where a text is no URL, more may be hidden than a password,
    // never less.
    static std::string redacted(std::string_view text);
    // The same for free text, a script's own lines among it, where the
    // slashes of a comment or a sentence may stand before an address: a
    // user information part is hidden only where it is made of what an
    // address allows there (letters, digits, "-._~%!$&()*+;=:" and the "@"
    // that ends it), so that it ends at a space, a quote, a comma, an angle
    // bracket or a line break, and the rest of the text shows as written.
    static std::string redactedInText(std::string_view text);
    // redacted(), with every control character (a line break, a NUL) as
    // "?": the one way a log line shows a name its writer was given (a
    // path, an address, an identifier), so that the name can neither show
    // a password nor begin a line of its own.
    static std::string redactedOnOneLine(std::string_view text);
    // True, after the line "Error: Refused the address <text on one line>:
    // it holds a NUL character", when the text holds a NUL: libcurl and the
    // desktop's opener take an address as a C string, read it only up to
    // the NUL and would reach another address than the one given. Every
    // other control character and the space are refused where an address
    // is parsed (libcurl, WebSocketRequest, URLOpener), so an address that
    // holds any of them fails alike.
    static bool refusesNul(std::string_view address);
    // "file://" and the path, percent-escaped where a URL needs it.
    static std::string fileUrlForPath(std::string_view path);
    // The path of a "file:" URL, decoded; none for anything else.
    static std::optional<std::string> filePathOfUrl(std::string_view text);
    // Every "%" and two hexadecimal digits as the byte they name; any other
    // "%" stays as written.
    static std::string percentDecoded(std::string_view text);

private:
    std::string scheme_;
    std::string host_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::string path_;
};

} // namespace platform
