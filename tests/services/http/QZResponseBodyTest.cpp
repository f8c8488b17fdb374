/*
 * Checks that QZResponseBody gives back appended bytes intact and in order for piece sizes that
 * cross kMappedFrom, that moving a body hands its bytes over and leaves the source empty but
 * usable, and that an empty append changes nothing. Every byte comes from counting, which ties its
 * value to its absolute position, so a piece that is dropped, doubled or placed at the wrong
 * offset fails the comparison.
 */
#include "services/http/QZResponseBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> counting(size_t length, size_t from)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>((from + i) * 7 + (from + i) / 251);
    return bytes;
}

struct PieceCase {
    const char* name;
    size_t piece;
    size_t total;
};

class QZResponseBodyPiecesTest : public ::testing::TestWithParam<PieceCase> {};

// Every growth road: inside the heap, from the heap into a mapping, and a
// mapping grown in place or moved. What came in is what reads out.
TEST_P(QZResponseBodyPiecesTest, ReadsBackEveryPieceInOrder)
{
    const PieceCase& piece = GetParam();
    QZResponseBody body;
    // Each piece starts its pattern at its own offset, and the last piece is cut to what remains,
    // so the pieces joined equal counting(total, 0).
    for (size_t at = 0; at < piece.total; at += piece.piece)
        body.append(counting(std::min(piece.piece, piece.total - at), at));
    const std::vector<uint8_t> expected = counting(piece.total, 0);
    ASSERT_EQ(body.size(), piece.total);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), body.data()));
}

const PieceCase kPieceCases[] = {
    {"SmallPiecesInTheHeap", 100, 9000},
    {"SixteenKiBPiecesPastTheMapping", 16384, 5 * QZResponseBody::kMappedFrom + 123},
    {"OneByteOverTheMapping", QZResponseBody::kMappedFrom + 1, QZResponseBody::kMappedFrom + 1},
    {"OddPiecesThroughManyGrowths", 77777, 40 * QZResponseBody::kMappedFrom},
};

INSTANTIATE_TEST_SUITE_P(Table, QZResponseBodyPiecesTest, ::testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QZResponseBodyTest, MovingHandsOverTheBytesAndLeavesAnEmptyBody)
{
    // One length small enough for the heap and one of three kMappedFrom, so a move is checked on
    // both roads the pieces table takes.
    for (size_t length : {size_t{10}, 3 * QZResponseBody::kMappedFrom}) {
        QZResponseBody first;
        first.append(counting(length, 0));
        QZResponseBody second(std::move(first));
        EXPECT_EQ(first.size(), 0u);
        EXPECT_EQ(first.data(), nullptr);
        QZResponseBody third;
        third.append(counting(5, 0));
        // The move lands on a body that already holds five bytes; those five must go, since the
        // size must come out exactly length.
        third = std::move(second);
        ASSERT_EQ(third.size(), length);
        const std::vector<uint8_t> expected = counting(length, 0);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), third.data()));
        // A body moved from takes bytes again.
        first.append(counting(3, 0));
        EXPECT_EQ(first.size(), 3u);
    }
}

TEST(QZResponseBodyTest, AnEmptyAppendChangesNothing)
{
    QZResponseBody body;
    body.append(nullptr, 0);
    EXPECT_EQ(body.size(), 0u);
    EXPECT_TRUE(body.bytes().empty());
}

} // namespace
