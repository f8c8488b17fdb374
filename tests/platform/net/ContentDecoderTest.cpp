#include "platform/net/ContentDecoder.h"

#include "support/TestCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using platform::ContentDecoder;

namespace {

std::string sampleText()
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the sample;\n";
    return text;
}

// Feeds the encoded bytes in pieces of `pieceBytes` and drains at most
// `limit` bytes at a time, as a paced transfer does; every drain must keep
// to its limit.
std::string decodeInSlices(ContentDecoder& decoder, const std::string& encoded, size_t pieceBytes, size_t limit)
{
    std::string decoded;
    size_t offset = 0;
    auto drainAll = [&] {
        do {
            size_t thisDrain = 0;
            EXPECT_TRUE(decoder.drain(limit, [&](const uint8_t* bytes, size_t length) {
                thisDrain += length;
                decoded.append(reinterpret_cast<const char*>(bytes), length);
            })) << decoder.error();
            EXPECT_LE(thisDrain, limit);
        } while (decoder.holdsInput());
    };
    while (offset < encoded.size()) {
        const size_t length = std::min(pieceBytes, encoded.size() - offset);
        decoder.feed(reinterpret_cast<const uint8_t*>(encoded.data() + offset), length);
        offset += length;
        drainAll();
    }
    return decoded;
}

struct CodingCase {
    const char* name;
    const char* contentEncoding;
    // The codings in the order they are applied.
    std::vector<TestCompression::Wrapper> applied;
};

void PrintTo(const CodingCase& c, std::ostream* os)
{
    *os << c.name;
}

using Wrapper = TestCompression::Wrapper;

const CodingCase kCodingCases[] = {
    {"Gzip", "gzip", {Wrapper::Gzip}},
    {"XGzipInCapitals", "X-GZIP", {Wrapper::Gzip}},
    {"Deflate", "deflate", {Wrapper::Zlib}},
    {"RawDeflate", "deflate", {Wrapper::Raw}},
    {"GzipSentAsDeflate", "deflate", {Wrapper::Gzip}},
    {"IdentityAround", " identity ,gzip,identity", {Wrapper::Gzip}},
    {"DeflateThenGzip", "deflate, gzip", {Wrapper::Zlib, Wrapper::Gzip}},
    {"GzipTwice", "gzip, gzip", {Wrapper::Gzip, Wrapper::Gzip}},
};

class ContentDecoderCodingTest : public ::testing::TestWithParam<CodingCase> {};

TEST_P(ContentDecoderCodingTest, DecodesWhateverThePiecesAndSlices)
{
    const CodingCase& c = GetParam();
    const std::string text = sampleText();
    std::string encoded = text;
    for (Wrapper wrapper : c.applied)
        encoded = TestCompression::compress(encoded, wrapper);
    const size_t pieces[] = {1, 7, 1000, encoded.size()};
    const size_t limits[] = {1, 333, 64 * 1024, SIZE_MAX};
    for (size_t piece : pieces) {
        for (size_t limit : limits) {
            if (piece == 1 && limit == 1)
                continue; // a second of single bytes proves nothing more
            SCOPED_TRACE("pieces of " + std::to_string(piece) + ", drains of " + std::to_string(limit));
            std::string error;
            auto decoder = ContentDecoder::make(c.contentEncoding, error);
            ASSERT_TRUE(decoder) << error;
            EXPECT_EQ(decodeInSlices(*decoder, encoded, piece, limit), text);
            EXPECT_FALSE(decoder->holdsInput());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ContentDecoderCodingTest, ::testing::ValuesIn(kCodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentDecoderTest, NamesWithNothingToUndoGiveNoDecoderAndUnknownOnesARefusal)
{
    struct Case {
        const char* contentEncoding;
        bool refused;
    };
    const Case cases[] = {
        {"", false},
        {"identity", false},
        {" , identity,", false},
        {"br", true},
        {"zstd", true},
        {"gzip, compress", true},
        {"gzip, gzip, gzip, gzip, gzip", true},
        {"gzip\x01", true},
    };
    for (const Case& c : cases) {
        std::string error = "stale";
        auto decoder = ContentDecoder::make(c.contentEncoding, error);
        EXPECT_FALSE(decoder) << c.contentEncoding;
        EXPECT_EQ(!error.empty(), c.refused) << c.contentEncoding << ": " << error;
        // The server's text is shown only as printable characters.
        EXPECT_EQ(error.find('\x01'), std::string::npos);
    }
    std::string error;
    EXPECT_TRUE(ContentDecoder::make("gzip, gzip, gzip, gzip", error)) << error;
}

TEST(ContentDecoderTest, APieceOfABombDecodesOnlyAsFarAsEachDrainAsks)
{
    std::string error;
    auto decoder = ContentDecoder::make("gzip", error);
    ASSERT_TRUE(decoder);
    std::string encoded = TestCompression::endlessZerosStart();
    for (int i = 0; i < 7; ++i)
        encoded += TestCompression::endlessZerosBlock();
    // About eight kilobytes for eight mebibytes.
    ASSERT_LT(encoded.size(), size_t(16 * 1024));
    decoder->feed(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    const size_t limit = 100 * 1024;
    size_t total = 0;
    size_t drains = 0;
    bool allZero = true;
    while (decoder->holdsInput()) {
        size_t thisDrain = 0;
        ASSERT_TRUE(decoder->drain(limit, [&](const uint8_t* bytes, size_t length) {
            thisDrain += length;
            allZero = allZero && std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
        }));
        ASSERT_LE(thisDrain, limit);
        total += thisDrain;
        ++drains;
    }
    EXPECT_EQ(total, 8 * TestCompression::kDecodedBytesPerBlock);
    EXPECT_TRUE(allZero);
    EXPECT_GE(drains, total / limit);
}

TEST(ContentDecoderTest, BytesThatDoNotDecodeFailForGood)
{
    struct Case {
        const char* name;
        const char* contentEncoding;
        std::string bytes;
    };
    std::string corrupt = TestCompression::compress(sampleText(), Wrapper::Gzip);
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const Case cases[] = {
        {"plain text sent as gzip", "gzip", "hello, not compressed"},
        {"damaged in the middle", "gzip", corrupt},
        {"a zlib stream that needs a dictionary", "deflate", std::string("\x78\xBB\x00\x00\x00\x01", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto decoder = ContentDecoder::make(c.contentEncoding, error);
        ASSERT_TRUE(decoder);
        decoder->feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        bool ok = true;
        while (ok && decoder->holdsInput())
            ok = decoder->drain(4096, [](const uint8_t*, size_t) {});
        EXPECT_FALSE(ok);
        EXPECT_FALSE(decoder->error().empty());
        EXPECT_FALSE(decoder->holdsInput());
        EXPECT_FALSE(decoder->drain(4096, [](const uint8_t*, size_t) {}));
    }
}

TEST(ContentDecoderTest, AStreamCutShortGivesWhatCameAndBytesAfterItsEndAreLeftOut)
{
    const std::string text = sampleText();
    const std::string whole = TestCompression::compress(text, Wrapper::Gzip);
    std::string error;
    auto cut = ContentDecoder::make("gzip", error);
    const std::string head = whole.substr(0, whole.size() / 2);
    const std::string decodedHead = decodeInSlices(*cut, head, head.size(), SIZE_MAX);
    EXPECT_FALSE(decodedHead.empty());
    EXPECT_EQ(text.substr(0, decodedHead.size()), decodedHead);

    auto longer = ContentDecoder::make("gzip", error);
    EXPECT_EQ(decodeInSlices(*longer, whole + "trailing bytes", 100, 1000), text);
}

TEST(ContentDecoderTest, ASinkThatThrowsStopsTheDrain)
{
    std::string error;
    auto decoder = ContentDecoder::make("gzip", error);
    const std::string encoded = TestCompression::compress(sampleText(), Wrapper::Gzip);
    decoder->feed(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    EXPECT_THROW(decoder->drain(SIZE_MAX, [](const uint8_t*, size_t) { throw std::length_error("full"); }), std::length_error);
}

} // namespace
