/*
 * Table-driven checks of QZFontText::parse, which reads a string such as 12px Arial into a pixel
 * size and a family name. Each row gives a case name, the input, the expected size (or none when
 * parse must return nothing) and the expected family. The rows fix how points become pixels, where
 * scanning starts, which words are skipped, how quotes and the 63-byte cut work, and which inputs
 * leave the family empty.
 */
#include "canvas/text/QZFontText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// family is only compared when a size is expected.
struct FontCase {
    const char* name;
    std::string text;
    std::optional<float> size; // none: the text changes nothing
    std::string family;
};

// Failures then report the case name, such as PointsRoundUp, instead of an index.
std::string fontName(const ::testing::TestParamInfo<FontCase>& info)
{
    return info.param.name;
}

class FontTextTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontTextTest, ParsesSizeAndFamily)
{
    const FontCase& param = GetParam();
    // Scanning starts at the first digit, so '.5px' reads 5 and 'Font2 12px Arial' reads 2. The
    // family is kept only when px or pt and a space follow the number; 12em, 12pX, 12pxArial and a
    // bare number all leave it empty.
    const auto parsed = QZFontText::parse(param.text);
    if (!param.size) {
        // gtest evaluates the streamed message only when the expectation fails, that is when
        // parsed holds a value, so it is never read empty.
        EXPECT_FALSE(parsed.has_value()) << "size " << parsed->size << " family '" << parsed->family << "'";
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FLOAT_EQ(parsed->size, *param.size);
    EXPECT_EQ(parsed->family, param.family);
}

// Points become pixels at four thirds, rounded up: 12pt gives 16, and 7pt gives 9.33, so 10. 1e999
// overflows a float, and 3e38pt becomes about 4e38, past the float range, so both give nothing;
// 1e-999 instead underflows to 0 and is kept. The cut keeps 63 bytes: after the five of '12px ',
// 58 A's remain. With 63 a's first, the digits fall past the cut and no size is found.
INSTANTIATE_TEST_SUITE_P(
    Table, FontTextTest,
    ::testing::Values(FontCase{"Pixels", "12px Arial", 12.0f, "Arial"},
                      FontCase{"PointsBecomePixelsRoundedUp", "bold 12pt Arial", 16.0f, "Arial"},
                      FontCase{"PointsRoundUp", "7pt Arial", 10.0f, "Arial"},
                      FontCase{"FractionalPixelsStay", "10.5px Arial", 10.5f, "Arial"},
                      FontCase{"StyleWordsAreSkipped", "italic small-caps bold 20px Times", 20.0f, "Times"},
                      FontCase{"QuotedFamily", "20px \"Liberation Sans\", serif", 20.0f, "Liberation Sans"},
                      FontCase{"ApostropheQuotedFamily", "14px 'DejaVu Sans'", 14.0f, "DejaVu Sans"},
                      FontCase{"FamilyRunsToTheEnd", "14px Arial, sans-serif", 14.0f, "Arial, sans-serif"},
                      FontCase{"Exponent", "1e1px X", 10.0f, "X"},
                      FontCase{"NoExponentDigits", "12em Arial", 12.0f, ""},
                      FontCase{"TrailingPoint", "12.px A", 12.0f, "A"},
                      FontCase{"ScanStartsAtTheFirstDigit", ".5px Arial", 5.0f, "Arial"},
                      FontCase{"DigitInsideAWord", "Font2 12px Arial", 2.0f, ""},
                      FontCase{"SizeOnly", "12", 12.0f, ""},
                      FontCase{"UnitWithoutFamily", "12px", 12.0f, ""},
                      FontCase{"NoSeparatorNoFamily", "12pxArial", 12.0f, ""},
                      FontCase{"UnknownUnitLetter", "12pX Arial", 12.0f, ""},
                      FontCase{"NoDigit", "bold", std::nullopt, ""},
                      FontCase{"Empty", "", std::nullopt, ""},
                      FontCase{"OverflowingSize", "1e999px Arial", std::nullopt, ""},
                      FontCase{"OverflowingPoints", "3e38pt Arial", std::nullopt, ""},
                      FontCase{"UnderflowingSize", "1e-999px Arial", 0.0f, "Arial"},
                      FontCase{"CutAt63Bytes", "12px " + std::string(70, 'A'), 12.0f, std::string(58, 'A')},
                      FontCase{"DigitBeyond63Bytes", std::string(63, 'a') + "12px Arial", std::nullopt, ""}),
    fontName);

} // namespace
