#include "host/QZJSString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

struct UTF8DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

const UTF8DecodeCase kUTF8DecodeCases[] = {
    {"Ascii", "abc", u"abc"},
    {"Empty", "", u""},
    {"EmbeddedNul", "a\0b"s, u"a\0b"s},
    {"TwoBytes", "\xC3\xA9", u"\u00E9"},
    {"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
    {"FourBytesBecomePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"LoneContinuation", "a\x80z", u"a\uFFFDz"},
    {"ByteFF", "\xFF", u"\uFFFD"},
    {"LeadF5", "\xF5\x80", u"\uFFFD\uFFFD"},
    {"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"PastU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
    {"TruncatedFourAtEnd", "\xF0\x9F\x98", u"\uFFFD"},
    {"TruncatedThenAscii", "\xE2\x82" "A", u"\uFFFDA"},
    {"TruncatedThenValid", "\xE2\xC3\xA9", u"\uFFFD\u00E9"},
    {"LeadAtEnd", "ab\xC3", u"ab\uFFFD"},
};

class UTF8DecodeTest : public ::testing::TestWithParam<UTF8DecodeCase> {};

TEST_P(UTF8DecodeTest, Decodes)
{
    EXPECT_EQ(QZUTF8ToUTF16(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UTF8DecodeTest, ::testing::ValuesIn(kUTF8DecodeCases),
    [](const ::testing::TestParamInfo<UTF8DecodeCase>& info) { return std::string(info.param.name); });

// Every table case and a longer mixed text, split at every byte: the first
// piece continues, the rest completes it, and together they read as the
// whole. A piece leaves at most a cut-off sequence's three bytes unused.
TEST_P(UTF8DecodeTest, PiecesSplitAnywhereDecodeAsTheWhole)
{
    const std::string& bytes = GetParam().bytes;
    for (size_t split = 0; split <= bytes.size(); ++split) {
        std::u16string out;
        const size_t used = QZAppendUTF8AsUTF16(std::string_view(bytes).substr(0, split), out, QZUTF8Input::Continues);
        EXPECT_LE(used, split);
        EXPECT_LE(split - used, 3u) << split;
        EXPECT_EQ(QZAppendUTF8AsUTF16(std::string_view(bytes).substr(used), out, QZUTF8Input::Complete), bytes.size() - used);
        EXPECT_EQ(out, GetParam().expected) << "split at " << split;
    }
}

TEST(UTF8Decode, OneByteAtATimeDecodesAsTheWhole)
{
    const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82" "b\xED\xA0\x80\xF0\x9F";
    std::u16string out;
    size_t used = 0;
    for (size_t end = 1; end <= bytes.size(); ++end)
        used += QZAppendUTF8AsUTF16(std::string_view(bytes).substr(used, end - used), out, QZUTF8Input::Continues);
    QZAppendUTF8AsUTF16(std::string_view(bytes).substr(used), out, QZUTF8Input::Complete);
    EXPECT_EQ(out, QZUTF8ToUTF16(bytes));
    EXPECT_EQ(out, u"a\u00E9\u20AC\xD83D\xDE00\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(UTF8Decode, StopsAtTheViewsEnd)
{
    // The bytes after the view would complete the sequence; reading them
    // would be an over-read.
    const char euro[] = "\xE2\x82\xAC";
    EXPECT_EQ(QZUTF8ToUTF16(std::string_view(euro, 1)), u"\uFFFD");
    EXPECT_EQ(QZUTF8ToUTF16(std::string_view(euro, 2)), u"\uFFFD");
}

struct UTF16EncodeCase {
    const char* name;
    std::u16string units;
    std::string expected;
};

const UTF16EncodeCase kUTF16EncodeCases[] = {
    {"Ascii", u"abc", "abc"},
    {"Empty", u"", ""},
    {"EmbeddedNul", u"a\0b"s, "a\0b"s},
    {"LoneHighSurrogate", u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
    {"LoneLowSurrogate", u"\xDC00", "\xEF\xBF\xBD"},
    {"HighSurrogateAtEnd", u"x\xD83D", "x\xEF\xBF\xBD"},
    {"Pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"ReversedPair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"TwoHighsThenLow", u"\xD800\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    {"LargestTwoBytes", u"\u07FF", "\xDF\xBF"},
    {"SmallestThreeBytes", u"\u0800", "\xE0\xA0\x80"},
    {"LargestThreeBytes", u"\uFFFF", "\xEF\xBF\xBF"},
};

class UTF16EncodeTest : public ::testing::TestWithParam<UTF16EncodeCase> {};

TEST_P(UTF16EncodeTest, Encodes)
{
    const std::u16string& units = GetParam().units;
    EXPECT_EQ(QZUTF16ToUTF8(reinterpret_cast<const JSChar*>(units.data()), units.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UTF16EncodeTest, ::testing::ValuesIn(kUTF16EncodeCases),
    [](const ::testing::TestParamInfo<UTF16EncodeCase>& info) { return std::string(info.param.name); });

TEST(UTF16Encode, NoUnitsGiveEmpty)
{
    EXPECT_EQ(QZUTF16ToUTF8(nullptr, 0), "");
}

TEST(QZJSString, KeepsEmbeddedNulBothWays)
{
    QZJSString string("a\0b"s);
    ASSERT_NE(string.get(), nullptr);
    EXPECT_EQ(JSStringGetLength(string), 3u);
    EXPECT_EQ(QZJSString::toUTF8(string), "a\0b"s);
}

TEST(QZJSString, InvalidBytesBecomeReplacementCharacters)
{
    QZJSString string("a\xFF" "b");
    EXPECT_EQ(QZJSString::toUTF8(string), "a\xEF\xBF\xBD" "b");
}

TEST(QZJSString, AdoptsAndMoves)
{
    QZJSString adopted = QZJSString::adopt(JSStringCreateWithUTF8CString("xyz"));
    QZJSString moved(std::move(adopted));
    EXPECT_EQ(adopted.get(), nullptr);
    EXPECT_EQ(QZJSString::toUTF8(moved), "xyz");
}

TEST(QZJSString, NoStringGivesEmpty)
{
    EXPECT_EQ(QZJSString::toUTF8(nullptr), "");
    QZJSString adopted = QZJSString::adopt(nullptr);
    EXPECT_EQ(adopted.get(), nullptr);
}

} // namespace
