/*
 * Tests ContentDecoder, which make builds from a Content-Encoding header value and which undoes
 * its codings as a chain of stages. A caller feeds coded bytes with feed, calls drain with a byte
 * limit and a sink until holdsInput turns false, and calls finish once the body ends. drain and
 * finish return false on failure and put the reason in error. The tests cover every coding and mix
 * of codings across piece sizes and drain limits. They also cover the per-drain work budget
 * counted by workDone, the decoded-size cap set with limitDecodedBytes, trailing or missing bytes,
 * and failures that stay failed.
 */
#include "platform/net/ContentDecoder.h"

#include "support/TestCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using platform::ContentDecoder;

namespace {

// About 4000 lines of text, long enough that each piece size and drain limit below splits it many
// times; i * 7919 % 1000 varies the numbers from line to line.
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
    // The do-while drains at least once after each feed and repeats while the decoder still holds
    // input, so nothing is left waiting for the next feed.
    auto drainAll = [&] {
        do {
            size_t thisDrain = 0;
            EXPECT_TRUE(decoder.drain(limit, [&](const uint8_t* bytes, size_t length) {
                thisDrain += length;
                decoded.append(reinterpret_cast<const char*>(bytes), length);
            })) << decoder.error();
            // A drain may call the sink several times, so its output is summed over all calls
            // before it is checked against the limit.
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

// Names match in any case, identity entries and spaces are skipped, and deflate also takes raw
// deflate and gzip data. The header lists codings in the order they were applied, so "deflate,
// gzip" means zlib first with gzip outside it.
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
    // Each wrapper goes on top of the last, so the first entry in applied becomes the innermost
    // coding.
    for (Wrapper wrapper : c.applied)
        encoded = TestCompression::compress(encoded, wrapper);
    // Pieces run from single bytes to the whole body in one feed; limits run from one byte to
    // SIZE_MAX, which sets no limit.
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
            // Once the whole body is drained the decoder holds nothing, which is what ends every
            // drain loop here.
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
    // Empty, identity-only and comma-only values give a null decoder with error left empty.
    // Unknown codings, a control character or five gzip codings give a null decoder with a
    // message.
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
        // error starts non-empty, so the cases with nothing to undo also prove that make empties
        // it.
        std::string error = "stale";
        auto decoder = ContentDecoder::make(c.contentEncoding, error);
        EXPECT_FALSE(decoder) << c.contentEncoding;
        EXPECT_EQ(!error.empty(), c.refused) << c.contentEncoding << ": " << error;
        // The server's text is shown only as printable characters.
        EXPECT_EQ(error.find('\x01'), std::string::npos);
    }
    std::string error;
    // Four stacked codings are accepted where five are refused.
    EXPECT_TRUE(ContentDecoder::make("gzip, gzip, gzip, gzip", error)) << error;
}

TEST(ContentDecoderTest, APieceOfABombDecodesOnlyAsFarAsEachDrainAsks)
{
    std::string error;
    auto decoder = ContentDecoder::make("gzip", error);
    ASSERT_TRUE(decoder);
    // The start and seven blocks make eight blocks in all, which decode to 8 *
    // kDecodedBytesPerBlock zero bytes from well under 16 KiB of input.
    std::string encoded = TestCompression::endlessZerosStart();
    for (int i = 0; i < 7; ++i)
        encoded += TestCompression::endlessZerosBlock();
    // About eight kilobytes for eight mebibytes.
    ASSERT_LT(encoded.size(), size_t(16 * 1024));
    // The whole input goes in at once, so only the drain limit keeps each drain's output bounded.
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
    // At 100 KiB per drain, decoding the whole total takes at least total / limit drains.
    EXPECT_GE(drains, total / limit);
}

// A stage may take in megabytes and hand on nothing (empty gzip members,
// one after another): what every stage takes in and hands on counts against
// a drain's budget, so each drain ends after bounded work, and the body
// still decodes whole.
TEST(ContentDecoderTest, EveryStagesWorkCountsAgainstTheBudget)
{
    struct Case {
        const char* name;
        const char* contentEncoding;
        std::string encoded;
        std::string decoded;
    };
    // Each of the 50000 copies is a gzip member of empty text and decodes to nothing.
    const std::string emptyMember = TestCompression::compress("", Wrapper::Gzip);
    std::string emptyMembers;
    for (int i = 0; i < 50000; ++i)
        emptyMembers += emptyMember;
    // The first case, by its name, puts the empty members inside the inner coding; the second puts
    // 50000 of them before the only member with text.
    const Case cases[] = {
        {"empty members in the inner coding", "gzip, gzip", TestCompression::stackedEmptyMembers("start;", 200000), "start;"},
        {"empty members before the one that counts", "gzip", emptyMembers + TestCompression::compress("end", Wrapper::Gzip), "end"},
    };
    for (const Case& c : cases) {
        for (const size_t budget : {size_t(1000), size_t(64 * 1024)}) {
            SCOPED_TRACE(std::string(c.name) + ", drains of " + std::to_string(budget));
            std::string error;
            auto decoder = ContentDecoder::make(c.contentEncoding, error);
            ASSERT_TRUE(decoder) << error;
            decoder->feed(reinterpret_cast<const uint8_t*>(c.encoded.data()), c.encoded.size());
            std::string decoded;
            size_t most = 0;
            size_t drains = 0;
            while (decoder->holdsInput()) {
                // workDone only grows over the decoder's life, so its difference across one drain
                // is that drain's work.
                const size_t before = decoder->workDone();
                ASSERT_TRUE(decoder->drain(budget, [&](const uint8_t* bytes, size_t length) {
                    decoded.append(reinterpret_cast<const char*>(bytes), length);
                })) << decoder->error();
                most = std::max(most, decoder->workDone() - before);
                ++drains;
            }
            // The last step, of a byte each way, may pass it by one.
            EXPECT_LE(most, budget + 1);
            // No drain does much more than its budget, so the total work needs at least workDone /
            // budget drains; for example, 1000000 units of work in drains of 1000 take 1000 or
            // more.
            EXPECT_GE(drains, decoder->workDone() / budget);
            // All of the first stage's input was taken in.
            EXPECT_GT(decoder->workDone(), c.encoded.size());
            EXPECT_EQ(decoded, c.decoded);
            // Once everything is drained, finish confirms that the last member ended cleanly.
            EXPECT_TRUE(decoder->finish()) << decoder->error();
        }
    }
}

// What a stage between two codings hands on is decoded body too, however
// little the next stage makes of it.
TEST(ContentDecoderTest, AnyStageThatDecodesPastTheLimitFails)
{
    struct Case {
        const char* name;
        const char* contentEncoding;
        std::string encoded;
    };
    // Four mebibytes of empty members in the inner coding, and four of zeros.
    const Case cases[] = {
        {"the outer stage of empty members", "gzip, gzip", TestCompression::stackedEmptyMembers("start;", 200000)},
        {"the only stage", "gzip", TestCompression::compress(std::string(size_t(4) << 20, '\0'), Wrapper::Gzip)},
    };
    for (const Case& c : cases) {
        for (const size_t limit : {size_t(1) << 20, size_t(64) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            std::string error;
            auto decoder = ContentDecoder::make(c.contentEncoding, error);
            ASSERT_TRUE(decoder) << error;
            // The limit is set before feeding. With 1 MiB both bodies pass it; with 64 MiB neither
            // does.
            decoder->limitDecodedBytes(limit);
            decoder->feed(reinterpret_cast<const uint8_t*>(c.encoded.data()), c.encoded.size());
            bool ok = true;
            while (ok && decoder->holdsInput())
                ok = decoder->drain(SIZE_MAX, [](const uint8_t*, size_t) {});
            ok = ok && decoder->finish();
            // Each case decodes four mebibytes at some stage, so only the 1 MiB limit is passed.
            const bool passes = limit < (size_t(4) << 20);
            EXPECT_EQ(ok, !passes) << decoder->error();
            // passedLimit is true only when the limit was passed, which tells this failure apart
            // from a decoding error.
            EXPECT_EQ(decoder->passedLimit(), passes);
            // No more than a piece of work past it.
            EXPECT_LT(decoder->workDone(), 3 * limit);
        }
    }
}

TEST(ContentDecoderTest, BytesThatDoNotDecodeFailForGood)
{
    struct Case {
        const char* name;
        const char* contentEncoding;
        std::string bytes;
    };
    // Two adjacent bytes in the middle are flipped by XOR with 0x55 so that the compressed data no
    // longer decodes.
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
        // After a failure the decoder holds nothing, and each further drain fails too.
        EXPECT_FALSE(decoder->holdsInput());
        EXPECT_FALSE(decoder->drain(4096, [](const uint8_t*, size_t) {}));
    }
}

// What a body holds beyond, or short of, its coded streams' ends.
TEST(ContentDecoderTest, ABodyDecodesOnlyWhereItEndsWithItsStreams)
{
    struct Case {
        const char* name;
        const char* contentEncoding;
        std::string encoded;
        // The decoded text; none when the body fails, in a drain or at its end.
        std::optional<std::string> decoded;
    };
    const std::string text = sampleText();
    const std::string gzip = TestCompression::compress(text, Wrapper::Gzip);
    const std::string emptyMember = TestCompression::compress("", Wrapper::Gzip);
    std::string manyEmptyMembers;
    for (int i = 0; i < 1000; ++i)
        manyEmptyMembers += emptyMember;
    // Gzip members may follow one another, also under deflate and in the inner coding, and they
    // decode end to end. Any other byte after a stream's end fails, and so does a stream cut
    // short.
    const Case cases[] = {
        {"two gzip members", "gzip", TestCompression::compress("first;", Wrapper::Gzip) + gzip, "first;" + text},
        {"a thousand empty members around one", "gzip", manyEmptyMembers + gzip + manyEmptyMembers, text},
        {"gzip members sent as deflate", "deflate", gzip + gzip, text + text},
        {"members of the inner coding", "gzip, gzip", TestCompression::compress(gzip + gzip, Wrapper::Gzip), text + text},
        {"zeros after the member", "gzip", gzip + std::string(1000, '\0'), std::nullopt},
        {"text after the member", "gzip", gzip + "trailing bytes", std::nullopt},
        {"one byte after the member", "gzip", gzip + std::string(1, '\x1F'), std::nullopt},
        {"a member after a zlib stream", "deflate", TestCompression::compress(text, Wrapper::Zlib) + gzip, std::nullopt},
        {"bytes after a raw stream", "deflate", TestCompression::compress(text, Wrapper::Raw) + "x", std::nullopt},
        {"cut inside its deflate data", "gzip", gzip.substr(0, gzip.size() / 2), std::nullopt},
        {"cut inside its trailer", "gzip", gzip.substr(0, gzip.size() - 3), std::nullopt},
        {"cut inside its header", "gzip", gzip.substr(0, 5), std::nullopt},
        {"cut inside the inner coding", "gzip, gzip", TestCompression::compress(gzip.substr(0, gzip.size() / 2), Wrapper::Gzip),
         std::nullopt},
        {"bytes after the inner coding", "gzip, gzip", TestCompression::compress(gzip + "xx", Wrapper::Gzip), std::nullopt},
    };
    for (const Case& c : cases) {
        // Single-byte pieces split every header, trailer and member boundary across feeds.
        for (size_t piece : {size_t(1), size_t(1000), c.encoded.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            std::string error;
            auto decoder = ContentDecoder::make(c.contentEncoding, error);
            ASSERT_TRUE(decoder) << error;
            std::string decoded;
            bool ok = true;
            // Feeding stops at the first failed drain, so no more input goes to a failed decoder.
            for (size_t offset = 0; ok && offset < c.encoded.size(); offset += piece) {
                decoder->feed(reinterpret_cast<const uint8_t*>(c.encoded.data() + offset), std::min(piece, c.encoded.size() - offset));
                while (ok && decoder->holdsInput())
                    ok = decoder->drain(4096, [&](const uint8_t* bytes, size_t length) {
                        decoded.append(reinterpret_cast<const char*>(bytes), length);
                    });
            }
            // finish runs only if every drain succeeded; a cut body may drain without error and
            // fail only here.
            ok = ok && decoder->finish();
            EXPECT_EQ(ok, c.decoded.has_value()) << decoder->error();
            if (c.decoded)
                EXPECT_EQ(decoded, *c.decoded);
            else
                EXPECT_FALSE(decoder->error().empty());
        }
    }
}

// Coded bytes without end after an inner stream's end fail as soon as they
// come, rather than pile up in the stage before it.
TEST(ContentDecoderTest, AnOuterStreamThatGoesOnAfterTheInnerOneFailsAtOnce)
{
    std::string error;
    auto decoder = ContentDecoder::make("gzip, gzip", error);
    ASSERT_TRUE(decoder);
    // Each call to chunks returns the next piece of the body.
    const auto chunks = TestCompression::endlessZerosChunksAfter(TestCompression::compress("inner;", Wrapper::Gzip), 1);
    bool ok = true;
    int fed = 0;
    // fed is incremented before ok is tested again, so a failure inside the first chunk leaves it
    // at 1.
    for (; ok && fed < 64; ++fed) {
        const std::string chunk = chunks();
        decoder->feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
        while (ok && decoder->holdsInput())
            ok = decoder->drain(64 * 1024, [](const uint8_t*, size_t) {});
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(fed, 1);
    EXPECT_NE(decoder->error().find("follow"), std::string::npos) << decoder->error();
}

TEST(ContentDecoderTest, ASinkThatThrowsStopsTheDrain)
{
    std::string error;
    auto decoder = ContentDecoder::make("gzip", error);
    const std::string encoded = TestCompression::compress(sampleText(), Wrapper::Gzip);
    decoder->feed(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    // drain does not catch what the sink throws; the length_error reaches the caller.
    EXPECT_THROW(decoder->drain(SIZE_MAX, [](const uint8_t*, size_t) { throw std::length_error("full"); }), std::length_error);
}

} // namespace
