/*
 * Tests that TextDecoder::decode turns a whole byte buffer in a named character set into UTF-16,
 * giving std::nullopt instead of text when the set is unknown, the name carries an option suffix,
 * or the bytes are invalid or cut off. One parameterized test runs the table of cases,
 * isKnownEncoding is checked against names directly, and two long inputs check that the whole of a
 * large buffer comes back.
 */
#include "platform/text/TextDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::TextDecoder;

namespace {

// An empty expected means decoding must fail, while a value must match exactly, so a case holding
// a NUL builds its strings with an explicit length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    const char* encoding;
    std::optional<std::u16string> expected;
};

class TextDecoderTableTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecoderTableTest, Decodes)
{
    const DecodeCase& c = GetParam();
    // The bytes go in as a pointer and a length rather than a C string, so an embedded NUL, as in
    // AsciiKeepsNul, reaches the decoder intact.
    auto text = TextDecoder::decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.encoding);
    EXPECT_EQ(text, c.expected);
}

// Empty input in a known set decodes to an empty string, not to std::nullopt, while
// Windows1255LetterAndPoint shows a held letter and its point coming out as one precomposed unit,
// U+FB2F.
const DecodeCase kCases[] = {
    {"Utf8Accent", "caf\xC3\xA9", "UTF-8", u"caf\u00E9"},
    {"Utf8LowerCaseName", "caf\xC3\xA9", "utf-8", u"caf\u00E9"},
    {"Utf8OutsideTheBasicPlane", "\xF0\x9F\x98\x80", "UTF-8", u"\U0001F600"},
    {"Utf8CutOff", "caf\xC3", "UTF-8", std::nullopt},
    {"Utf8Invalid", "a\xFF" "b", "UTF-8", std::nullopt},
    {"Utf8Surrogate", "\xED\xA0\x80", "UTF-8", std::nullopt},
    {"AsciiPlain", "plain", "US-ASCII", u"plain"},
    {"AsciiRefusesHighBytes", "caf\xE9", "US-ASCII", std::nullopt},
    {"AsciiKeepsNul", std::string("a\0b", 3), "US-ASCII", std::u16string(u"a\0b", 3)},
    {"Latin1", "caf\xE9", "ISO-8859-1", u"caf\u00E9"},
    {"Windows1252Quote", "\x93q\x94", "windows-1252", u"\u201Cq\u201D"},
    {"Empty", "", "UTF-8", u""},
    {"UnknownEncoding", "abc", "x-no-such-set", std::nullopt},
    {"OptionSuffixRefused", "a\xFF", "UTF-8//IGNORE", std::nullopt},
    // Character sets that hold a letter back until they see whether a
    // combining mark follows: the end of the bytes lets it go.
    {"Windows1255LastLetter", "abc\xE0", "windows-1255", u"abc\u05D0"},
    {"Windows1255LetterAndPoint", "\xE0\xC8", "windows-1255", u"\uFB2F"},
    {"Windows1255OnlyALetter", "\xF9", "windows-1255", u"\u05E9"},
    {"Windows1258LastLetter", "abcA", "windows-1258", u"abcA"},
    {"Windows1258LetterAndTone", "a\xCC", "windows-1258", u"\u00E0"},
    {"Tcvn5712LastLetter", "xyz", "TCVN5712-1", u"xyz"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextDecoderTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names match without regard to case, as "iso-8859-1" shows, and an option suffix after "//" is
// refused here just as decode refuses "UTF-8//IGNORE".
TEST(TextDecoderTest, KnowsIanaNames)
{
    EXPECT_TRUE(TextDecoder::isKnownEncoding("UTF-8"));
    EXPECT_TRUE(TextDecoder::isKnownEncoding("iso-8859-1"));
    EXPECT_TRUE(TextDecoder::isKnownEncoding("Shift_JIS"));
    EXPECT_FALSE(TextDecoder::isKnownEncoding(""));
    EXPECT_FALSE(TextDecoder::isKnownEncoding("x-no-such-set"));
    EXPECT_FALSE(TextDecoder::isKnownEncoding("UTF-8//TRANSLIT"));
}

TEST(TextDecoderTest, LongInputsDecodeWhole)
{
    std::string bytes;
    // 5000 copies of one four-byte character outside the basic plane, each of which takes a
    // surrogate pair in UTF-16, so 5000 times 2 gives the 10000 units checked below.
    for (int i = 0; i < 5000; ++i)
        bytes += "\xF0\x9F\x98\x80";
    auto text = TextDecoder::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "UTF-8");
    // ASSERT stops the test before the optional is dereferenced if decoding failed.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 10000u);
    // 3000 little-endian UTF-32 units, each an 'x' followed by three zero bytes: 12000 bytes that
    // must decode to 3000 characters.
    std::string wide(4 * 3000, '\0');
    for (size_t i = 0; i < 3000; ++i)
        wide[4 * i] = 'x';
    auto fromWide = TextDecoder::decode(reinterpret_cast<const uint8_t*>(wide.data()), wide.size(), "UTF-32LE");
    ASSERT_TRUE(fromWide);
    EXPECT_EQ(*fromWide, std::u16string(3000, u'x'));
}

} // namespace
