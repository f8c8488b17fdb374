// UTF-8 decoded as a browser decodes it: good characters as they are, each
// bad sequence as one U+FFFD, and nothing read past the bytes given.
#include "platform/text/Utf8Decoder.h"

#include "support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::Utf8Decoder;

constexpr char32_t kBad = Utf8Decoder::kReplacementCharacter;

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string characters;
    std::vector<size_t> offsets;
};

void PrintTo(const Utf8Case& c, std::ostream* out)
{
    *out << c.name;
}

class Utf8DecoderTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecoderTest, DecodesEachCharacterOrOneReplacementForEachBadSequence)
{
    const Utf8Case& c = GetParam();
    const Utf8Decoder::Text text = Utf8Decoder::decode(c.bytes);
    EXPECT_EQ(text.characters, c.characters);
    EXPECT_EQ(text.offsets, c.offsets);
}

// The bad cases end their bytes too: a sequence cut short by the end must
// be told from one cut short by a byte that does not continue it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8DecoderTest,
    ::testing::Values(
        Utf8Case{"Empty", "", U"", {}},
        Utf8Case{"Ascii", "Hat", U"Hat", {0, 1, 2}},
        Utf8Case{"EmbeddedNul", std::string("a\0b", 3), std::u32string(U"a\0b", 3), {0, 1, 2}},
        Utf8Case{"TwoBytes", "caf\xC3\xA9", U"caf\u00E9", {0, 1, 2, 3}},
        Utf8Case{"ThreeBytes", "\xE6\x97\xA5\xE6\x9C\xAC", U"\u65E5\u672C", {0, 3}},
        Utf8Case{"FourBytes", "\xF0\x9F\x8E\x89!", U"\U0001F389!", {0, 4}},
        Utf8Case{"LargestCharacter", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", {0}},
        Utf8Case{"ReplacementCharacterItself", "\xEF\xBF\xBD", U"\uFFFD", {0}},
        Utf8Case{"StrayContinuationByte", "a\x80" "b", {U'a', kBad, U'b'}, {0, 1, 2}},
        Utf8Case{"EachStrayByteApart", "\x80\xBF", {kBad, kBad}, {0, 1}},
        Utf8Case{"ByteNeverInUtf8", "a\xFF" "b", {U'a', kBad, U'b'}, {0, 1, 2}},
        Utf8Case{"CutByTheEnd", "caf\xC3", {U'c', U'a', U'f', kBad}, {0, 1, 2, 3}},
        Utf8Case{"FourByteCutByTheEnd", "\xF0\x9F\x8E", {kBad}, {0}},
        // The byte that breaks a sequence off begins the next character.
        Utf8Case{"CutByALetter", "\xE2\x82" "b", {kBad, U'b'}, {0, 2}},
        Utf8Case{"CutByAnotherSequence", "\xE2\x82\xC3\xA9", {kBad, U'\u00E9'}, {0, 2}},
        Utf8Case{"OverlongTwoBytes", "\xC0\xAF", {kBad, kBad}, {0, 1}},
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", {kBad, kBad, kBad}, {0, 1, 2}},
        Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}, {0, 1, 2, 3}},
        Utf8Case{"Surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}, {0, 1, 2}},
        Utf8Case{"PastTheLastCharacter", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}, {0, 1, 2, 3}},
        Utf8Case{"LeadBytePastTheLast", "\xF5\x80", {kBad, kBad}, {0, 1}}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Bytes that end in the middle of a sequence, right before a page the
// process may not read: the decoder stops at the end it was given.
TEST(Utf8DecoderEndTest, ReadsNothingPastTheBytes)
{
    for (const std::string bytes : {"\xC3", "\xE6\x97", "\xF0\x9F\x8E", "ok\xF4"}) {
        GuardedBuffer buffer(bytes.size());
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        const std::string_view guarded(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        const Utf8Decoder::Text text = Utf8Decoder::decode(guarded);
        ASSERT_FALSE(text.characters.empty());
        EXPECT_EQ(text.characters.back(), kBad);
    }
}

} // namespace
