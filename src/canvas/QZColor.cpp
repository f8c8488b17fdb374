#include "canvas/QZColor.h"

#include "canvas/QZNumberText.h"
#include "host/QZNumber.h"
#include "host/QZScriptException.h"
#include "host/QZScriptValue.h"

#include "platform/text/HexDigit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>

namespace {

// ---------------------------------------------------------------- names

struct NamedColor {
    const char* name;
    uint32_t rgb; // 0xRRGGBB
};

// Two values differ from the usual keyword values on purpose: scripts written
// against this system expect them ("mediumpurple" and "palevioletred").
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370D8},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xD87093},
    {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

constexpr size_t kNamedColorCount = std::size(kNamedColors);
static_assert(kNamedColorCount == 147, "the keyword list has 147 names");

constexpr size_t kBucketCount = 544;
// Entry 0 means "no name here"; the last entry is "transparent".
constexpr size_t kColorListSize = kNamedColorCount + 2;
constexpr size_t kTransparentIndex = kColorListSize - 1;

constexpr char16_t lowerASCII(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

constexpr uint32_t mixHash(uint32_t hash, char16_t unit)
{
    return hash ^ (hash * 4u) ^ (static_cast<uint32_t>(lowerASCII(unit)) * 42348311u);
}

constexpr uint32_t hashName(const char* name)
{
    uint32_t hash = 0;
    for (; *name; ++name)
        hash = mixHash(hash, static_cast<char16_t>(static_cast<unsigned char>(*name)));
    return hash;
}

struct NameTable {
    std::array<RGBAColor, kColorListSize> colors{};
    std::array<uint8_t, kBucketCount> buckets{};
    bool collisionFree = true;
};

constexpr RGBAColor opaqueFromRGB(uint32_t rgb)
{
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

constexpr NameTable buildNameTable()
{
    NameTable table;
    table.colors[0] = kQZOpaqueBlack;
    table.colors[kTransparentIndex] = kQZTransparentBlack;
    auto place = [&table](const char* name, size_t index) {
        uint8_t& bucket = table.buckets[hashName(name) % kBucketCount];
        if (bucket != 0)
            table.collisionFree = false;
        bucket = static_cast<uint8_t>(index);
    };
    for (size_t i = 0; i < kNamedColorCount; ++i) {
        table.colors[i + 1] = opaqueFromRGB(kNamedColors[i].rgb);
        place(kNamedColors[i].name, i + 1);
    }
    place("transparent", kTransparentIndex);
    return table;
}

constexpr NameTable kNameTable = buildNameTable();
// Lookup reads no text back, so two names sharing a bucket would silently
// shadow one another.
static_assert(kNameTable.collisionFree, "every colour name needs its own bucket");

RGBAColor colorForName(std::u16string_view text)
{
    uint32_t hash = 0;
    for (char16_t unit : text)
        hash = mixHash(hash, unit);
    return kNameTable.colors[kNameTable.buckets[hash % kBucketCount]];
}

// ---------------------------------------------------------------- numbers

// Copies into byte buffers keep only the low 8 bits of each unit.
constexpr char lowByte(char16_t unit)
{
    return static_cast<char>(unit & 0xFF);
}

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Skips leading spaces and reads an optional sign; returns where the digits
// start.
size_t skipSpacesAndSign(std::string_view text, bool& negative)
{
    size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    return at;
}

// Leading spaces, a sign, "0x", then hexadecimal digits up to the first
// other character; no digit gives 0. Six digits at most fit the buffer, so
// the value never overflows; a minus sign wraps as 32-bit arithmetic would.
uint32_t readHex(std::string_view text)
{
    bool negative = false;
    size_t at = skipSpacesAndSign(text, negative);
    if (at + 2 < text.size() && text[at] == '0' && text[at + 1] == 'x' && platform::hexDigitValue(text[at + 2]) >= 0)
        at += 2;
    uint32_t value = 0;
    for (; at < text.size() && platform::hexDigitValue(text[at]) >= 0; ++at)
        value = value * 16u + static_cast<uint32_t>(platform::hexDigitValue(text[at]));
    return negative ? 0u - value : value;
}

double powerOfTen(int exponent)
{
    // Powers up to 10^22 are exact doubles, so one multiplication or
    // division rounds once.
    constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < static_cast<int>(std::size(kExact)))
        return kExact[magnitude];
    return std::pow(10.0, magnitude);
}

// A decimal number: leading spaces, a sign, digits, a fraction, an exponent.
// Only this grammar: "inf", "nan" and hexadecimal floats read as 0 (or as the
// number before them). The texts are a few units long, but the exponent may
// still be large: the result can be infinite, never NaN.
double readDecimal(std::string_view text)
{
    bool negative = false;
    size_t at = skipSpacesAndSign(text, negative);
    // Digits past the 15th change nothing at alpha's precision; the counter
    // keeps the mantissa exact and its scale right.
    constexpr int kMaxMantissaDigits = 15;
    double mantissa = 0;
    int mantissaDigits = 0;
    int scale = 0;
    bool anyDigit = false;
    for (; at < text.size() && isDigit(static_cast<unsigned char>(text[at])); ++at) {
        anyDigit = true;
        if (mantissaDigits < kMaxMantissaDigits) {
            mantissa = mantissa * 10 + (text[at] - '0');
            mantissaDigits += mantissa > 0 ? 1 : 0;
        } else {
            ++scale;
        }
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (; at < text.size() && isDigit(static_cast<unsigned char>(text[at])); ++at) {
            anyDigit = true;
            if (mantissaDigits < kMaxMantissaDigits) {
                mantissa = mantissa * 10 + (text[at] - '0');
                mantissaDigits += mantissa > 0 ? 1 : 0;
                --scale;
            }
        }
    }
    if (!anyDigit)
        return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponentAt = at + 1;
        bool exponentNegative = false;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) {
            exponentNegative = text[exponentAt] == '-';
            ++exponentAt;
        }
        // Saturated well beyond the double range, so adding it to the scale
        // cannot overflow.
        constexpr int kExponentLimit = 100000;
        int exponent = 0;
        for (; exponentAt < text.size() && isDigit(static_cast<unsigned char>(text[exponentAt])); ++exponentAt)
            exponent = std::min(exponent * 10 + (text[exponentAt] - '0'), kExponentLimit);
        // An "e" without digits is not part of the number.
        if (exponentAt > at + 1 && isDigit(static_cast<unsigned char>(text[exponentAt - 1])))
            scale += exponentNegative ? -exponent : exponent;
    }
    double value = mantissa;
    if (value != 0 && scale != 0)
        value = scale > 0 ? value * powerOfTen(scale) : value / powerOfTen(scale);
    return negative ? -value : value;
}

// ---------------------------------------------------------------- forms

constexpr size_t kHexBufferLength = 6;

RGBAColor colorFromHexBuffer(const char (&buffer)[kHexBufferLength])
{
    const uint32_t value = readHex(std::string_view(buffer, kHexBufferLength));
    return RGBAColor::fromWord(value | 0xFF000000u);
}

// Blue digits come first, so an invalid digit stops the reading from the
// blue end.
RGBAColor colorFromShortHex(std::u16string_view text)
{
    const char d1 = lowByte(text[1]), d2 = lowByte(text[2]), d3 = lowByte(text[3]);
    const char buffer[kHexBufferLength] = {d3, d3, d2, d2, d1, d1};
    return colorFromHexBuffer(buffer);
}

RGBAColor colorFromLongHex(std::u16string_view text)
{
    const char buffer[kHexBufferLength] = {lowByte(text[5]), lowByte(text[6]), lowByte(text[3]),
                                           lowByte(text[4]), lowByte(text[1]), lowByte(text[2])};
    return colorFromHexBuffer(buffer);
}

constexpr size_t kMinFunctionLength = 6;
constexpr size_t kFirstScannedUnit = 4;
constexpr size_t kMaxAlphaUnits = 7;

// The alpha text after the unit at `at`, up to the unit before the last.
// Call only when `at` + 1 is still before the last unit.
double readAlphaText(std::u16string_view text, size_t at)
{
    const size_t begin = at + 1;
    const size_t count = std::min(text.size() - 1 - begin, kMaxAlphaUnits);
    char buffer[kMaxAlphaUnits] = {};
    for (size_t i = 0; i < count; ++i)
        buffer[i] = lowByte(text[begin + i]);
    return readDecimal(std::string_view(buffer, count));
}

uint8_t alphaByteFromFraction(double fraction)
{
    const double scaled = std::trunc(fraction * 255.0);
    // A huge alpha is no colour anyone meant; 0 keeps it from becoming
    // arbitrary bits.
    if (!std::isfinite(scaled))
        return 0;
    double wrapped = std::fmod(scaled, 256.0);
    if (wrapped < 0)
        wrapped += 256.0;
    return QZCheckedInteger<uint8_t>(wrapped);
}

// Components are 8-bit accumulators (300 reads as 44); every unit other than
// digits, "," and ")" is skipped, so 12.5 reads as 125 and 50% as 50.
RGBAColor colorFromRGBFunction(std::u16string_view text)
{
    if (text.size() < kMinFunctionLength)
        return kQZOpaqueBlack;
    uint8_t components[4] = {0, 0, 0, 255};
    size_t k = 0;
    const size_t last = text.size() - 1; // the closing unit is never scanned
    for (size_t at = kFirstScannedUnit; at < last; ++at) {
        const char16_t unit = text[at];
        if (isDigit(unit)) {
            components[k] = static_cast<uint8_t>((components[k] * 10u + (unit - u'0')) % 256u);
        } else if (unit == u',' || unit == u')') {
            ++k;
            if (k == 3) {
                if (at + 1 < last)
                    components[3] = alphaByteFromFraction(readAlphaText(text, at));
                break;
            }
        }
    }
    return {components[0], components[1], components[2], components[3]};
}

struct HSLA {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 1;
};

HSLA scanHSLFunction(std::u16string_view text)
{
    HSLA result;
    if (text.size() < kMinFunctionLength)
        return result;
    // The hue is kept reduced modulo 360 (the conversion only uses its
    // fraction of a turn), saturation and lightness are capped well above
    // 100 (they are clamped there): long digit strings stay finite.
    constexpr uint32_t kFullTurn = 360;
    constexpr uint32_t kPercentCap = 1000;
    uint32_t values[3] = {0, 0, 0};
    bool inFraction = false;
    size_t k = 0;
    const size_t last = text.size() - 1;
    for (size_t at = kFirstScannedUnit; at < last; ++at) {
        const char16_t unit = text[at];
        if (isDigit(unit)) {
            if (inFraction)
                continue;
            const uint32_t next = values[k] * 10u + (unit - u'0');
            values[k] = k == 0 ? next % kFullTurn : std::min(next, kPercentCap);
        } else if (unit == u'.') {
            inFraction = true;
        } else if (unit == u',' || unit == u')') {
            inFraction = false;
            ++k;
            if (k == 3) {
                if (at + 1 < last)
                    result.a = QZCheckedFloat(readAlphaText(text, at));
                break;
            }
        }
    }
    result.h = static_cast<float>(values[0]);
    result.s = static_cast<float>(values[1]);
    result.l = static_cast<float>(values[2]);
    return result;
}

uint8_t channelByte(float value)
{
    return QZCheckedInteger<uint8_t>(static_cast<double>(value * 255.0f));
}

// The usual conversion, in single precision, truncating where it would
// round: hsl(0,0%,50%) gives 127 grey.
RGBAColor colorFromHSL(const HSLA& hsla)
{
    const float hue = hsla.h / 360.0f - std::floor(hsla.h / 360.0f);
    const float saturation = std::clamp(hsla.s / 100.0f, 0.0f, 1.0f);
    const float lightness = std::clamp(hsla.l / 100.0f, 0.0f, 1.0f);
    const float q = lightness <= 0.5f
                        ? static_cast<float>(static_cast<double>(lightness) * (1.0 + static_cast<double>(saturation)))
                        : lightness + saturation - lightness * saturation;
    float red = lightness, green = lightness, blue = lightness;
    if (q > 0) {
        const float p = 2.0f * lightness - q;
        const float turn = hue * 6.0f;
        const int sector = std::clamp(QZCheckedInteger<int>(turn), 0, 5);
        const float f = turn - static_cast<float>(sector);
        const float rise = f * (q * ((q - p) / q));
        const float channels[6][3] = {
            {q, p + rise, p}, {q - rise, q, p}, {p, q, p + rise},
            {p, q - rise, q}, {p + rise, p, q}, {q, p, q - rise},
        };
        red = channels[sector][0];
        green = channels[sector][1];
        blue = channels[sector][2];
    }
    const uint8_t alpha = hsla.a > 0 ? channelByte(std::min(hsla.a, 1.0f)) : 0;
    return {channelByte(red), channelByte(green), channelByte(blue), alpha};
}

} // namespace

RGBAColor QZColorFromText(std::u16string_view text)
{
    if (text.size() <= 2)
        return kQZOpaqueBlack;
    const char16_t first = text[0];
    const char16_t second = lowerASCII(text[1]);
    if (first == u'#' && text.size() == 4)
        return colorFromShortHex(text);
    if (first == u'#' && text.size() == 7)
        return colorFromLongHex(text);
    if ((first == u'r' || first == u'R') && second == u'g')
        return colorFromRGBFunction(text);
    if ((first == u'h' || first == u'H') && second == u's')
        return colorFromHSL(scanHSLFunction(text));
    return colorForName(text);
}

std::string QZColorToText(RGBAColor color)
{
    const float alpha = static_cast<float>(color.a) / 255.0f;
    return "rgba(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
           QZFormatFixed(static_cast<double>(alpha), 3) + ")";
}

RGBAColor scriptValueToColor(JSContextRef context, JSValueRef value)
{
    if (!context || !value)
        return kQZOpaqueBlack;
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &exception);
    if (!string || exception) {
        if (string)
            JSStringRelease(string);
        QZScriptException::raise(context, exception);
        return kQZOpaqueBlack;
    }
    const JSChar* units = JSStringGetCharactersPtr(string);
    const size_t length = JSStringGetLength(string);
    const RGBAColor color =
        QZColorFromText(std::u16string_view(reinterpret_cast<const char16_t*>(units), units ? length : 0));
    JSStringRelease(string);
    return color;
}

JSValueRef colorToScriptValue(JSContextRef context, RGBAColor color)
{
    return stringToScriptValue(context, QZColorToText(color));
}
