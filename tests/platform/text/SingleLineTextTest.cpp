// Text made ready to draw on one line: what it draws, and the bytes a cut
// between two of its clusters keeps.
#include "platform/text/SingleLineText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::SingleLineText;

struct LineCase {
    const char* name;
    std::string bytes;
    std::u32string drawn;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class SingleLineTextTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SingleLineTextTest, DrawsBreaksAsSpacesAndLeavesOtherControlsOut)
{
    const SingleLineText line(GetParam().bytes);
    EXPECT_EQ(line.characters(), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SingleLineTextTest,
    ::testing::Values(LineCase{"Plain", "Hat Trick", U"Hat Trick"},
                      LineCase{"Accents", "Caf\xC3\xA9", U"Caf\u00E9"},
                      LineCase{"LineFeed", "Hat\nTrick", U"Hat Trick"},
                      LineCase{"CarriageReturnLineFeedIsOneBreak", "Hat\r\nTrick", U"Hat Trick"},
                      LineCase{"TwoBreaksAreTwoSpaces", "Hat\n\nTrick", U"Hat  Trick"},
                      LineCase{"Tab", "Hat\tTrick", U"Hat Trick"},
                      LineCase{"Separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d\x0B" "e\x0C" "f",
                               U"a b c d e f"},
                      LineCase{"OtherControlsDrawNothing", std::string("a\0b\x1B[0m\x7F" "c\xC2\x9B", 11), U"ab[0mc"},
                      LineCase{"BadBytes", "a\xFF" "b\xE2\x82", U"a\uFFFDb\uFFFD"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A cut keeps whole clusters, the bytes as they were given, and no space
// at its end.
TEST(SingleLineTextCutTest, KeepsTheBytesOfWholeClusters)
{
    // "e" with a combining acute, a space, a thumb with a skin tone, a tab.
    const std::string bytes = "e\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\tz";
    const SingleLineText line(bytes);
    EXPECT_EQ(line.clusterStarts(), (std::vector<size_t>{0, 2, 3, 5, 6}));
    EXPECT_EQ(line.byteOffset(0), 0u);
    EXPECT_EQ(line.byteOffset(2), 3u);
    EXPECT_EQ(line.byteOffset(3), 4u);
    EXPECT_EQ(line.byteOffset(6), 13u);
    EXPECT_EQ(line.byteOffset(7), bytes.size());
    EXPECT_EQ(line.bytesBeforeCluster(0), "");
    EXPECT_EQ(line.bytesBeforeCluster(1), "e\xCC\x81");
    EXPECT_EQ(line.bytesBeforeCluster(2), "e\xCC\x81") << "no space before the cut";
    EXPECT_EQ(line.bytesBeforeCluster(3), "e\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    EXPECT_EQ(line.bytesBeforeCluster(4), "e\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << "nor a tab";
    EXPECT_EQ(line.bytesBeforeCluster(5), bytes);
    EXPECT_EQ(line.bytesBeforeCluster(99), bytes);
}

TEST(SingleLineTextCutTest, KeepsABadByteAsItWas)
{
    const SingleLineText line("a\xFF" "b");
    EXPECT_EQ(line.bytesBeforeCluster(2), "a\xFF");
}

} // namespace
