#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>
#include <string_view>

// An engine string owned for one scope, made from UTF-8 through UTF-16 so
// that embedded NULs are kept.
class QZJSString {
public:
    explicit QZJSString(std::string_view utf8);
    // Adopts a string the caller owns (a Copy or Create result).
    static QZJSString adopt(JSStringRef string);
    ~QZJSString();

    QZJSString(QZJSString&& other) noexcept;
    QZJSString(const QZJSString&) = delete;
    QZJSString& operator=(const QZJSString&) = delete;
    QZJSString& operator=(QZJSString&&) = delete;

    JSStringRef get() const { return string_; }
    operator JSStringRef() const { return string_; }

    // UTF-8 of an engine string; lone surrogates become U+FFFD.
    static std::string toUTF8(JSStringRef string);

private:
    QZJSString() = default;
    JSStringRef string_ = nullptr;
};

// UTF-16 code units to UTF-8, lone surrogates replaced by U+FFFD.
std::string QZUTF16ToUTF8(const JSChar* units, size_t count);
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string QZUTF8ToUTF16(std::string_view utf8);

// Whether more bytes follow a piece of UTF-8 text.
enum class QZUTF8Input { Complete, Continues };
// Appends the UTF-16 of a piece of UTF-8 to out, as QZUTF8ToUTF16 converts
// it. A piece that Continues may end inside a character: the bytes of that
// cut-off sequence are left for the next piece. Returns the bytes used.
size_t QZAppendUTF8AsUTF16(std::string_view utf8, std::u16string& out, QZUTF8Input input);
