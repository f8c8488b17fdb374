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
    // redacted(), with each character that could end the line or change
    // how a terminal shows the rest of it as one "?": control characters
    // (a line break, a NUL, ESC, DEL, and U+0080 to U+009F, among them the
    // terminal's U+009B control sequence introducer), the line and
    // paragraph separators U+2028 and U+2029, the bidirectional controls
    // that reorder a line as it is shown (U+061C, U+200E, U+200F, U+202A
    // to U+202E, U+2066 to U+2069), and each stretch of bytes that is not
    // UTF-8, as one U+FFFD stands for it (a lone 0x9B is that introducer to
    // an 8-bit terminal). The one way a log line shows a name its writer was
    // given (a path, an address, an identifier), so that the name can
    // neither show a password nor begin a line of its own.
    static std::string redactedOnOneLine(std::string_view text);
    // The same in double quotes, as an error quotes a value it was given.
    static std::string quotedOnOneLine(std::string_view text);
    // What keeps an address from being taken, as a refusal words it ("a
    // NUL character", "a control character", "a space", "a line
    // separator", "a paragraph separator"); none for an address every
    // taker takes. A NUL comes first wherever it stands: libcurl, FFmpeg
    // and the desktop's opener take an address as a C string and would
    // reach what comes before it. Control characters (U+0080 to U+009F
    // too), spaces and U+2028 and U+2029 end nothing and start nothing in
    // an address; one taker would escape them onto the wire, another hand
    // them on raw, so none takes them. Other text beyond ASCII, a byte that
    // begins no UTF-8 character among it, ends and starts nothing either,
    // and is taken (libcurl and the WebSocket escape it on the wire).
    static std::optional<std::string_view> refusedCharacter(std::string_view address);
    // refusedCharacter, after the line "Error: Refused the address <text on
    // one line>: it holds <refusedCharacter>" when the address holds such a
    // character: the one check of every taker of an address (a request, an
    // image, a WebSocket, a movie, the desktop's opener), so that they all
    // refuse the same addresses and say so alike.
    static std::optional<std::string_view> refusesAddress(std::string_view address);
    // What keeps a user name or password from being offered, as a refusal
    // words it ("a NUL character", "a control character"); none for one
    // that can be. libcurl takes a credential as a C string, cut at a NUL,
    // and writes a line break in one into a digest answer's header field as
    // it stands, where it would begin a field of its own. The same rule
    // holds for a credential offered and for the one an address carries.
    static std::optional<std::string_view> refusedCredentialCharacter(std::string_view text);
    // True, after the line "Error: Refused the credential for <address on
    // one line>: it holds <refusedCredentialCharacter>", when the user name
    // or the password holds such a character.
    static bool refusesCredential(std::string_view address, std::string_view user, std::string_view password);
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
