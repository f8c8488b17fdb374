// Text split into the characters a reader sees: the units a line is cut,
// measured and drawn by.
#include "platform/text/GraphemeClusters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::GraphemeClusters;

struct ClusterCase {
    const char* name;
    std::u32string text;
    std::vector<size_t> starts;
};

void PrintTo(const ClusterCase& c, std::ostream* out)
{
    *out << c.name;
}

class GraphemeClustersTest : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(GraphemeClustersTest, SplitsBetweenTheCharactersAReaderSees)
{
    EXPECT_EQ(GraphemeClusters::starts(GetParam().text), GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GraphemeClustersTest,
    ::testing::Values(
        ClusterCase{"Empty", U"", {}},
        ClusterCase{"Letters", U"Hat", {0, 1, 2}},
        ClusterCase{"PrecomposedAccents", U"caf\u00E9", {0, 1, 2, 3}},
        ClusterCase{"CombiningMarks", U"cafe\u0301 nai\u0308ve", {0, 1, 2, 3, 5, 6, 7, 8, 10, 11}},
        ClusterCase{"TwoMarksOnOneLetter", U"a\u0323\u0302b", {0, 3}},
        ClusterCase{"HebrewPoints", U"\u05E9\u05C1\u05B8\u05DC", {0, 3}},
        ClusterCase{"DevanagariVowelSign", U"\u0915\u093F\u0924", {0, 2}},
        ClusterCase{"HangulJamo", U"\u1100\u1161\u11A8\uAC00", {0, 3}},
        ClusterCase{"HangulSyllableAndTrailingJamo", U"\uAC00\u11A8\uAC01\u11A8", {0, 2}},
        ClusterCase{"CarriageReturnLineFeed", U"a\r\nb", {0, 1, 3}},
        ClusterCase{"MarkAfterALineBreak", U"\n\u0301", {0, 1}},
        ClusterCase{"SkinTone", U"\U0001F44D\U0001F3FD!", {0, 2}},
        ClusterCase{"VariationSelector", U"\u2764\uFE0F\u2764", {0, 2}},
        ClusterCase{"Keycap", U"1\uFE0F\u20E3#", {0, 3}},
        ClusterCase{"Family", U"\U0001F468\u200D\U0001F469\u200D\U0001F467x", {0, 5}},
        ClusterCase{"JoinerAfterALetter", U"a\u200D\U0001F469", {0, 2}},
        ClusterCase{"Flags", U"\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1EC", {0, 2, 4}},
        ClusterCase{"TagSequence", U"\U0001F3F4\U000E0067\U000E0062\U000E007Fx", {0, 4}}),
    [](const ::testing::TestParamInfo<ClusterCase>& info) { return std::string(info.param.name); });

} // namespace
