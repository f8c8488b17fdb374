#include "canvas/text/QZFontText.h"

#include "host/QZNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// The font text's one length limit, in bytes (its text and its family).
constexpr size_t kFontTextLimit = 63;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits, an optional fraction and an optional exponent, from `at`; the
// length read (0 when no digit was read).
size_t decimalNumberLength(std::string_view text, size_t at)
{
    size_t end = at;
    size_t digits = 0;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
        ++digits;
    }
    if (end < text.size() && text[end] == '.') {
        size_t fraction = end + 1;
        while (fraction < text.size() && isDigit(text[fraction])) {
            ++fraction;
            ++digits;
        }
        if (digits > 0)
            end = fraction;
    }
    if (digits == 0)
        return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const size_t exponentStart = exponent;
        while (exponent < text.size() && isDigit(text[exponent]))
            ++exponent;
        if (exponent > exponentStart)
            end = exponent;
    }
    return end - at;
}

bool isFontSeparator(char c)
{
    return c == ' ' || c == '"' || c == '\'';
}

} // namespace

std::optional<QZFontText> QZFontText::parse(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kFontTextLimit));
    size_t at = 0;
    while (at < text.size() && !isDigit(text[at]))
        ++at;
    if (at == text.size())
        return std::nullopt;

    QZFontText result;
    bool points = false;
    const size_t numberLength = decimalNumberLength(text, at);
    if (numberLength > 0) {
        const std::string_view number = text.substr(at, numberLength);
        double size = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), size).ec == std::errc::result_out_of_range) {
            // Out of range is an overflow, or an underflow with a negative
            // exponent (a size of 0).
            const size_t exponent = number.find_first_of("eE");
            const bool underflow = exponent != std::string_view::npos && exponent + 1 < number.size() &&
                                   number[exponent + 1] == '-';
            size = underflow ? 0.0 : std::numeric_limits<double>::infinity();
        }
        result.size = QZCheckedFloat(size);
        at += numberLength;
        // The rest: "p", then "t" or "x", then quotes or spaces, then the
        // family. Reading stops at the first part that does not match.
        if (at < text.size() && text[at] == 'p') {
            ++at;
            if (at < text.size() && (text[at] == 't' || text[at] == 'x')) {
                points = text[at] == 't';
                ++at;
                const size_t separatorStart = at;
                while (at < text.size() && isFontSeparator(text[at]))
                    ++at;
                if (at > separatorStart) {
                    const size_t familyStart = at;
                    while (at < text.size() && text[at] != '"' && text[at] != '\'' &&
                           at - familyStart < kFontTextLimit)
                        ++at;
                    result.family = std::string(text.substr(familyStart, at - familyStart));
                }
            }
        }
    }
    if (points)
        result.size = std::ceil(static_cast<float>(static_cast<double>(result.size) * 4.0 / 3.0));
    // A size that overflowed (or a points size that did) means nothing.
    if (!std::isfinite(result.size))
        return std::nullopt;
    return result;
}
