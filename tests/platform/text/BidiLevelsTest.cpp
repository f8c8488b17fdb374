// The order in which a line of mixed left-to-right and right-to-left text
// is drawn. Hebrew letters alef, bet and gimel (U+05D0 to U+05D2) and the
// Arabic letter beh (U+0628) stand for right-to-left text.
#include "platform/text/BidiLevels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::BidiLevels;

struct BidiCase {
    const char* name;
    std::u32string text;
    // The characters from left to right as drawn.
    std::u32string shown;
};

void PrintTo(const BidiCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each character as a run of its own, put in the order the levels give.
std::u32string drawnOrder(const std::u32string& text)
{
    std::u32string shown;
    for (size_t index : BidiLevels::visualOrder(BidiLevels::resolve(text)))
        shown.push_back(text[index]);
    return shown;
}

class BidiLevelsTest : public ::testing::TestWithParam<BidiCase> {};

TEST_P(BidiLevelsTest, DrawsEachDirectionInItsOwnOrder)
{
    EXPECT_EQ(BidiLevels::resolve(GetParam().text).size(), GetParam().text.size());
    EXPECT_EQ(drawnOrder(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BidiLevelsTest,
    ::testing::Values(
        BidiCase{"Empty", U"", U""},
        BidiCase{"LeftToRight", U"Hat Trick", U"Hat Trick"},
        BidiCase{"NoStrongLetter", U"12 + 3!", U"12 + 3!"},
        BidiCase{"RightToLeft", U"\u05D0\u05D1\u05D2", U"\u05D2\u05D1\u05D0"},
        BidiCase{"WordsRightToLeft", U"\u05D0\u05D1 \u05D2", U"\u05D2 \u05D1\u05D0"},
        BidiCase{"RightToLeftInsideLeftToRight", U"abc \u05D0\u05D1\u05D2 def", U"abc \u05D2\u05D1\u05D0 def"},
        BidiCase{"NumberInsideRightToLeft", U"\u05D0\u05D1 123", U"123 \u05D1\u05D0"},
        BidiCase{"NumberWithSeparatorAndTerminator", U"\u05D0 1.5%", U"1.5% \u05D0"},
        BidiCase{"LeftToRightInsideRightToLeft", U"\u05D0\u05D1\u05D2 abc.", U".abc \u05D2\u05D1\u05D0"},
        BidiCase{"NumberAfterRightToLeftInLeftToRight", U"a \u05D0\u05D1 12", U"a 12 \u05D1\u05D0"},
        BidiCase{"ArabicLettersAndDigits", U"\u0628 12", U"12 \u0628"},
        BidiCase{"TrailingSpacesStayAtTheEnd", U"a \u05D0\u05D1  ", U"a \u05D1\u05D0  "},
        BidiCase{"MarkTakesItsLettersDirection", U"\u05D0\u05B9\u05D1", U"\u05D1\u05B9\u05D0"},
        BidiCase{"RightToLeftMarkSetsTheDirection", U"\u200Fabc!", U"!abc\u200F"}),
    [](const ::testing::TestParamInfo<BidiCase>& info) { return std::string(info.param.name); });

TEST(BidiLevelsOrderTest, TurnsRoundEachStretchFromTheHighestLevelDown)
{
    EXPECT_EQ(BidiLevels::visualOrder({}), std::vector<size_t>{});
    EXPECT_EQ(BidiLevels::visualOrder({0, 0}), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(BidiLevels::visualOrder({0, 1, 1, 0}), (std::vector<size_t>{0, 2, 1, 3}));
    EXPECT_EQ(BidiLevels::visualOrder({1, 2, 2, 1}), (std::vector<size_t>{3, 1, 2, 0}));
    EXPECT_EQ(BidiLevels::visualOrder({0, 1, 2, 1, 0}), (std::vector<size_t>{0, 3, 2, 1, 4}));
}

} // namespace
