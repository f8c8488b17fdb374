#pragma once

#include <JavaScriptCore/JavaScript.h>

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
