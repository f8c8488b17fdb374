/*
 * Tests TextStreamDecoder, which decodes a byte stream in pieces, by comparing it with TextDecoder
 * decoding the same prefix in one call. Each decode call appends to the caller's text and reports
 * bytesUsed and an Outcome: Decoded, CutOff when a sequence is left incomplete at the end of the
 * piece and its bytes stay unused, or Invalid. The caller must hand the unused bytes back at the
 * start of the next piece. Some character sets hold a last letter back in case a combining mark
 * follows, and only finish() lets it out. Once decoding is invalid, or the set is unknown, finish
 * also reports Invalid.
 */
#include "platform/text/TextStreamDecoder.h"

#include "platform/text/TextDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using platform::TextDecoder;
using platform::TextStreamDecoder;

namespace {

// The byte strings put characters of every length, shift escapes and byte order marks where the
// split points used below can fall inside them.
struct StreamCase {
    const char* name;
    const char* encoding;
    std::string bytes;
};

const StreamCase kStreamCases[] = {
    {"Utf8EveryLength", "UTF-8", "a\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 z"},
    {"Utf8InvalidInTheMiddle", "UTF-8", "ab\xC3\xA9\xFF\xE2\x82\xAC"},
    {"Utf8EncodedSurrogate", "UTF-8", "a\xED\xA0\x80z"},
    {"Utf8CutOffAtTheEnd", "UTF-8", "ab\xF0\x9F\x98"},
    {"Gb18030FourBytes", "GB18030", "a\xA8\xA6\xA2\xE3\x94\x39\xFC\x36\xA4\xA2"},
    {"ShiftJis", "Shift_JIS", "a\x82\xA0\x82\xA2z"},
    {"Iso2022JpShiftState", "ISO-2022-JP", "a\x1B$B$\"$$\x1B(Bz"},
    {"Utf16ByteOrderMark", "UTF-16", "\xFF\xFE" "a\x00\xE9\x00\x3D\xD8\x00\xDE"},
    {"Utf16BigEndianMark", "UTF-16", "\xFE\xFF\x00" "a\xD8\x3D\xDE\x00"},
    {"Latin1", "ISO-8859-1", "caf\xE9"},
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextStreamDecoderTest : public ::testing::TestWithParam<StreamCase> {
protected:
    // Feeds the bytes in pieces ending at the given offsets (the last one the
    // whole length), giving again what a piece left unused. After each piece
    // the text must be what decoding everything so far at once gives.
    static void expectPiecesDecodeAsWholes(const StreamCase& c, const std::vector<size_t>& ends)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        TextStreamDecoder decoder(c.encoding);
        ASSERT_TRUE(decoder.valid());
        std::u16string text;
        // used counts the bytes taken so far. Each piece starts there, so bytes a CutOff left
        // unused are passed again. For example, with ends {2, 5}, if the first call takes only 1
        // byte, the second call gets bytes 1 to 5.
        size_t used = 0;
        for (size_t end : ends) {
            const TextStreamDecoder::Result result = decoder.decode(bytes + used, end - used, text);
            used += result.bytesUsed;
            // The one-shot decoding of the prefix up to end is what the stream's text so far must
            // equal.
            const std::optional<std::u16string> whole = TextDecoder::decode(bytes, end, c.encoding);
            // After Invalid the loop returns without checking the remaining pieces: it checks only
            // that the full input also fails and that the decoder keeps reporting Invalid for the
            // rest.
            if (result.outcome == TextStreamDecoder::Outcome::Invalid) {
                // Nothing longer decodes either.
                EXPECT_FALSE(TextDecoder::decode(bytes, c.bytes.size(), c.encoding)) << end;
                EXPECT_EQ(decoder.decode(bytes + used, c.bytes.size() - used, text).outcome,
                          TextStreamDecoder::Outcome::Invalid);
                return;
            }
            // CutOff means the prefix alone does not decode and some of its bytes are held for the
            // next piece, so there is no whole text to compare with.
            if (result.outcome == TextStreamDecoder::Outcome::CutOff) {
                EXPECT_FALSE(whole) << "bytes " << end;
                EXPECT_LT(used, end);
                continue;
            }
            // Decoded must take every byte given so far and match the one-shot decoding exactly.
            EXPECT_EQ(used, end);
            ASSERT_TRUE(whole) << "bytes " << end;
            EXPECT_EQ(text, *whole) << "bytes " << end;
        }
    }
};

TEST_P(TextStreamDecoderTest, TwoPiecesSplitAnywhereDecodeAsTheWhole)
{
    const StreamCase& c = GetParam();
    // Splitting from 0 up to the full length includes an empty first piece and an empty second
    // piece, where end - used is 0.
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        expectPiecesDecodeAsWholes(c, {split, c.bytes.size()});
    }
}

TEST_P(TextStreamDecoderTest, OneByteAtATimeDecodesAsEachPrefix)
{
    const StreamCase& c = GetParam();
    // Ends 1, 2, … up to the size, so every prefix gets checked, one byte after another.
    std::vector<size_t> ends;
    for (size_t end = 1; end <= c.bytes.size(); ++end)
        ends.push_back(end);
    expectPiecesDecodeAsWholes(c, ends);
}

INSTANTIATE_TEST_SUITE_P(Table, TextStreamDecoderTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeldBackCase {
    const char* name;
    const char* encoding;
    std::string bytes;
    // The full decoding, which the test also checks against TextDecoder before relying on it.
    std::u16string text;
};

void PrintTo(const HeldBackCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last letter waits in the conversion for a combining mark that may
// follow; only finish() lets it out.
const HeldBackCase kHeldBackCases[] = {
    {"Windows1255", "windows-1255", "abc\xE0", u"abc\u05D0"},
    {"Windows1255PointJoins", "windows-1255", "a\xE0\xC8", u"a\uFB2F"},
    {"Windows1258", "windows-1258", "Vi\xD2t A", u"V\u1EC9t A"},
    {"Windows1258ToneJoins", "windows-1258", "ba\xCC", u"b\u00E0"},
    {"Tcvn5712", "TCVN5712-1", "abc", u"abc"},
    {"Latin1HoldsNothing", "ISO-8859-1", "caf\xE9", u"caf\u00E9"},
};

class TextStreamDecoderFinishTest : public ::testing::TestWithParam<HeldBackCase> {};

TEST_P(TextStreamDecoderFinishTest, FinishGivesWhatWasHeldBackWhereverThePiecesSplit)
{
    const HeldBackCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(TextDecoder::decode(bytes, c.bytes.size(), c.encoding), std::optional<std::u16string>(c.text));
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        TextStreamDecoder decoder(c.encoding);
        ASSERT_TRUE(decoder.valid());
        std::u16string text;
        // Both pieces must report Decoded even when the split falls between a letter and its mark,
        // since in these sets no byte sequence is left incomplete.
        EXPECT_EQ(decoder.decode(bytes, split, text).outcome, TextStreamDecoder::Outcome::Decoded);
        EXPECT_EQ(decoder.decode(bytes + split, c.bytes.size() - split, text).outcome, TextStreamDecoder::Outcome::Decoded);
        // Without the end, at most the last letter is missing.
        EXPECT_EQ(c.text.substr(0, text.size()), text);
        // Before finish() the text may be short by one unit at most. For example, in "ba\xCC" the
        // 'a' may still be held when the tone mark arrives, and then the two join into U+00E0.
        EXPECT_GE(text.size() + 1, c.text.size());
        EXPECT_EQ(decoder.finish(text).outcome, TextStreamDecoder::Outcome::Decoded);
        EXPECT_EQ(text, c.text);
        // A second end adds nothing.
        EXPECT_EQ(decoder.finish(text).outcome, TextStreamDecoder::Outcome::Decoded);
        EXPECT_EQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TextStreamDecoderFinishTest, ::testing::ValuesIn(kHeldBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextStreamDecoderEndTest, FinishAfterAnInvalidSequenceOrOfAnUnknownSetIsInvalid)
{
    TextStreamDecoder invalid("UTF-8");
    std::u16string text;
    const uint8_t bad[] = {'a', 0xFF};
    EXPECT_EQ(invalid.decode(bad, sizeof bad, text).outcome, TextStreamDecoder::Outcome::Invalid);
    // finish() after an invalid sequence stays Invalid rather than handing out anything held back.
    EXPECT_EQ(invalid.finish(text).outcome, TextStreamDecoder::Outcome::Invalid);
    TextStreamDecoder unknown("x-no-such-set");
    EXPECT_EQ(unknown.finish(text).outcome, TextStreamDecoder::Outcome::Invalid);
}

TEST(TextStreamDecoderUnknownTest, AnUnknownEncodingDecodesNothing)
{
    TextStreamDecoder decoder("x-no-such-set");
    // valid() is false for an unknown set, and decode then reports Invalid and leaves the caller's
    // text untouched.
    EXPECT_FALSE(decoder.valid());
    std::u16string text;
    const uint8_t byte = 'a';
    EXPECT_EQ(decoder.decode(&byte, 1, text).outcome, TextStreamDecoder::Outcome::Invalid);
    EXPECT_TRUE(text.empty());
}

} // namespace
