/*
 * Converts between UTF-8 and UTF-16 and wraps engine strings so they are released on destruction.
 * QZJSString builds its engine string from the UTF-16 that QZUTF8ToUTF16 produces, which runs the
 * streaming converter over a complete piece. toUTF8 reads strings back through QZUTF16ToUTF8. Both
 * directions replace malformed input with U+FFFD instead of failing.
 */
#include "host/QZJSString.h"

#include "platform/text/Utf8Decoder.h"

#include <cstdint>
#include <optional>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Encodes one code point in one to four bytes, chosen by its range; for example, U+20AC becomes E2
// 82 AC.
void appendUTF8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Code points above the basic plane become a surrogate pair: U+1F600 leaves 0xF600 after the
// subtraction, giving D83D DE00.
void appendUTF16(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF)));
}

} // namespace

// A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600. Any other surrogate becomes U+FFFD. The reserve is a lower bound of one byte
// per unit. Null units give an empty string whatever count says.
std::string QZUTF16ToUTF8(const JSChar* units, size_t count)
{
    std::string out;
    if (!units)
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            char32_t low = units[++i];
            appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUTF8(out, kReplacementCharacter);
        } else {
            appendUTF8(out, unit);
        }
    }
    return out;
}

std::u16string QZUTF8ToUTF16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    QZAppendUTF8AsUTF16(utf8, out, QZUTF8Input::Complete);
    return out;
}

// Returns size, except when a Continues piece ends inside a character. Then it returns the offset
// of that character's first byte, and everything before that offset has already been appended.
size_t QZAppendUTF8AsUTF16(std::string_view utf8, std::u16string& out, QZUTF8Input input)
{
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        // Runs of ASCII, most of most texts, are widened in one step: long
        // texts (a streaming response read at every refresh) convert at
        // memory speed.
        size_t asciiEnd = i;
        while (asciiEnd < size && static_cast<uint8_t>(utf8[asciiEnd]) < 0x80)
            ++asciiEnd;
        if (asciiEnd > i) {
            const size_t at = out.size();
            out.resize(at + (asciiEnd - i));
            for (size_t k = i; k < asciiEnd; ++k)
                out[at + (k - i)] = static_cast<uint8_t>(utf8[k]);
            i = asciiEnd;
            continue;
        }
        const size_t start = i;
        const uint8_t byte = static_cast<uint8_t>(utf8[i++]);
        // A byte that cannot start a sequence becomes one U+FFFD and is consumed.
        const std::optional<platform::Utf8Decoder::Lead> lead = platform::Utf8Decoder::lead(byte);
        if (!lead) {
            out.push_back(char16_t(kReplacementCharacter));
            continue;
        }
        // The lead supplies its payload bits, how many bytes follow, and the allowed range of the
        // first following byte; every later following byte must lie in 0x80 to 0xBF.
        char32_t codePoint = lead->bits;
        uint8_t low = lead->firstLow;
        uint8_t high = lead->firstHigh;
        bool complete = true;
        for (int k = 0; k < lead->following; ++k) {
            // The end of a piece that more bytes follow decides nothing: the
            // sequence waits for them.
            if (i >= size && input == QZUTF8Input::Continues)
                return start;
            // A byte that does not continue the sequence is left for the next
            // round: it may start a valid character of its own.
            if (i >= size || static_cast<uint8_t>(utf8[i]) < low || static_cast<uint8_t>(utf8[i]) > high) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (static_cast<uint8_t>(utf8[i++]) & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // An incomplete sequence yields a single U+FFFD, however many of its bytes were read.
        appendUTF16(out, complete ? codePoint : kReplacementCharacter);
    }
    return size;
}

QZJSString::QZJSString(std::string_view utf8)
{
    const std::u16string units = QZUTF8ToUTF16(utf8);
    static_assert(sizeof(JSChar) == sizeof(char16_t));
    string_ = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(units.data()), units.size());
}

// Takes over the caller's reference without retaining it; the destructor releases it.
QZJSString QZJSString::adopt(JSStringRef string)
{
    QZJSString adopted;
    adopted.string_ = string;
    return adopted;
}

QZJSString::~QZJSString()
{
    if (string_)
        JSStringRelease(string_);
}

// Nulls the source, so only one of the two objects releases the string.
QZJSString::QZJSString(QZJSString&& other) noexcept
    : string_(other.string_)
{
    other.string_ = nullptr;
}

// A null string gives an empty string.
std::string QZJSString::toUTF8(JSStringRef string)
{
    if (!string)
        return {};
    return QZUTF16ToUTF8(JSStringGetCharactersPtr(string), JSStringGetLength(string));
}
