/*
 * Checks the colour parser and printer against tables of exact results. QZColorFromText turns
 * UTF-16 text into an RGBAColor: hex, names, rgb/rgba and hsl/hsla, with black for anything
 * unreadable. QZColorToText prints rgba with three alpha decimals. Other tables compare two texts
 * against each other, or check the printed form. A small fixture with a fresh JavaScript context
 * covers turning script values into colours and back through the same parser. Each table becomes
 * one value-parameterized suite named after its case labels.
 */
#include "canvas/QZColor.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

// Found by the test framework next to the type; internal, so other test
// files may print colours their own way.
static void PrintTo(const RGBAColor& color, std::ostream* out)
{
    *out << "{" << int(color.r) << "," << int(color.g) << "," << int(color.b) << "," << int(color.a) << "}";
}

namespace {

// Test names accept only letters, digits and underscores, so each other character becomes '_'. For
// example, "rgb wraps 300" becomes "rgb_wraps_300".
std::string caseName(const std::string& label)
{
    std::string name;
    for (char c : label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// One text and the exact colour it must parse to. The label names the generated test.
struct ParseCase {
    const char* label;
    std::u16string text;
    RGBAColor expected;
};

// Opaque black. The parse table expects it for empty, short, unknown and unreadable texts.
constexpr RGBAColor kBlack = {0, 0, 0, 255};
constexpr RGBAColor kRed = {255, 0, 0, 255};

// Builds the long inputs of the hostile-number cases, such as 5000 nines.
std::u16string repeatedText(const std::u16string& piece, int times)
{
    std::u16string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Worked values from the table. rgb(300) gives 44, which is 300 mod 256. "12.5" gives 125 because
// the point is skipped. "50%" gives 50 because the percent sign is ignored. Alpha 0.5 gives 127,
// since 127.5 is truncated. Alpha -0.5 gives -127, which wraps to 129. In the wide unit 0x166 only
// the low byte 0x66, 'f', counts, so the text reads as red. Unknown names such as "invisible" can
// land on a listed colour.
const ParseCase kParseCases[] = {
    // The same red in every form.
    {"short hex lower", u"#f00", kRed},
    {"long hex upper", u"#FF0000", kRed},
    {"name", u"red", kRed},
    {"name upper", u"RED", kRed},
    {"rgb", u"rgb(255,0,0)", kRed},
    {"rgb capitals", u"RGB(255,0,0)", kRed},
    {"long hex mixed", u"#12aB9f", {0x12, 0xAB, 0x9F, 255}},
    // rgb() reading.
    {"rgba half alpha", u"rgba(0,0,255,0.5)", {0, 0, 255, 127}},
    {"rgb wraps 300", u"rgb(300,0,0)", {44, 0, 0, 255}},
    {"rgb point skipped", u"rgb(12.5,0,0)", {125, 0, 0, 255}},
    {"rgb spaces", u"rgb( 1 , 2 , 3 )", {1, 2, 3, 255}},
    {"rgb percent", u"rgb(50%,0,0)", {50, 0, 0, 255}},
    {"rgba opaque alpha", u"rgba(1,2,3,1)", {1, 2, 3, 255}},
    {"rgba negative alpha wraps", u"rgba(1,2,3,-0.5)", {1, 2, 3, 129}},
    {"rgba alpha exponent", u"rgba(0,0,0,5e-1)", {0, 0, 0, 127}},
    {"rgba alpha truncated to seven units", u"rgba(0,0,0,0.50000009)", {0, 0, 0, 127}},
    // hsl() reading and conversion.
    {"hsl green", u"hsl(120,100%,50%)", {0, 255, 0, 255}},
    {"hsla blue half", u"hsla(240,100%,50%,0.5)", {0, 0, 255, 127}},
    {"hsl grey truncates", u"hsl(0,0%,50%)", {127, 127, 127, 255}},
    {"hsl fraction dropped", u"hsl(120.7,100%,50%)", {0, 255, 0, 255}},
    {"hsl full turn", u"hsl(360,100%,50%)", kRed},
    {"hsl white", u"hsl(0,0%,100%)", {255, 255, 255, 255}},
    {"hsla zero alpha", u"hsla(0,100%,50%,0)", {255, 0, 0, 0}},
    {"hsla alpha above one", u"hsla(0,100%,50%,7)", kRed},
    // Names, the list's own values and the hash's strays.
    {"transparent", u"transparent", {0, 0, 0, 0}},
    {"transparent mixed case", u"TrAnSpArEnT", {0, 0, 0, 0}},
    {"mediumpurple", u"mediumpurple", {147, 112, 216, 255}},
    {"MediumPurple", u"MediumPurple", {147, 112, 216, 255}},
    {"palevioletred", u"palevioletred", {216, 112, 147, 255}},
    {"aliceblue", u"aliceblue", {240, 248, 255, 255}},
    {"lightgoldenrodyellow", u"lightgoldenrodyellow", {250, 250, 210, 255}},
    {"yellowgreen", u"yellowgreen", {154, 205, 50, 255}},
    {"gray", u"gray", {128, 128, 128, 255}},
    {"grey", u"grey", {128, 128, 128, 255}},
    {"black", u"black", {0, 0, 0, 255}},
    {"none", u"none", kBlack},
    {"foo", u"foo", kBlack},
    {"invisible lands on saddlebrown", u"invisible", {139, 69, 19, 255}},
    {"five digit hex lands on limegreen", u"#12345", {50, 205, 50, 255}},
    {"four digit hex lands on lawngreen", u"#1234", {124, 252, 0, 255}},
    // Short texts.
    {"empty", u"", kBlack},
    {"two units", u"ab", kBlack},
    {"number text", u"12", kBlack},
    // Hexadecimal reading stops at the first bad digit, from the blue end.
    {"bad blue digit", u"#12g", kBlack},
    {"bad red digit", u"#g12", {17, 34, 0, 255}},
    {"space before digits", u"#12 ", {17, 34, 0, 255}},
    {"minus before digits", u"#12-", kBlack},
    {"minus wraps", u"#1234-6", {0xEE, 0xCB, 0xF9, 255}},
    {"0x prefix", u"#12340x", {0x12, 0x34, 0, 255}},
    {"0X is no prefix", u"#12340X", kBlack},
    {"low byte of wide unit", u"#\u0166" u"00", kRed},
    // Unterminated and cut-off functions.
    {"rgb open", u"rgb(", kBlack},
    {"rgb one unit", u"rgb(1)", {1, 0, 0, 255}},
    {"rgb unterminated", u"rgb(1,2,3", {1, 2, 0, 255}},
    {"rgba unterminated", u"rgba(1,2,3,0.5", {1, 2, 3, 0}},
    {"rgba comma last", u"rgba(1,2,3,)", {1, 2, 3, 255}},
    {"hsl open", u"hsl(", kBlack},
    {"hsl unterminated", u"hsl(120,100%,50", {0, 25, 0, 255}},
    {"hs prefix only", u"hs", kBlack},
    // Hostile numbers.
    {"rgb huge digit string", u"rgb(" + repeatedText(u"9", 5000) + u",0,0)", kRed},
    {"hsl huge saturation and lightness",
     u"hsl(0," + repeatedText(u"9", 400) + u"%," + repeatedText(u"9", 400) + u"%)",
     {255, 255, 255, 255}},
    {"hsl huge hue multiple of a turn", u"hsl(" + repeatedText(u"360", 200) + u",100%,50%)", kRed},
    {"rgba alpha 1e300", u"rgba(0,0,0,1e300)", {0, 0, 0, 0}},
    {"rgba alpha beyond double", u"rgba(1,2,3,9e9999)", {1, 2, 3, 0}},
    {"rgba alpha inf", u"rgba(1,2,3,inf)", {1, 2, 3, 0}},
    {"rgba alpha infinity", u"rgba(1,2,3,Infinity)", {1, 2, 3, 0}},
    {"rgba alpha nan", u"rgba(1,2,3,nan)", {1, 2, 3, 0}},
    {"rgba alpha hex float", u"rgba(1,2,3,0x1p3)", {1, 2, 3, 0}},
    {"rgba alpha bare exponent", u"rgba(1,2,3,1e)", {1, 2, 3, 255}},
    {"rgba alpha sign only", u"rgba(1,2,3,-)", {1, 2, 3, 0}},
    {"hsla alpha 1e300", u"hsla(0,100%,50%,1e300)", kRed},
    {"hsla alpha inf", u"hsla(0,100%,50%,inf)", {255, 0, 0, 0}},
    {"hsla alpha nan", u"hsla(0,100%,50%,nan)", {255, 0, 0, 0}},
    {"hsla alpha negative", u"hsla(0,100%,50%,-1)", {255, 0, 0, 0}},
};

// One generated test per row of kParseCases. An exact RGBAColor comparison is made, printed
// through PrintTo on a mismatch.
class QZColorParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(QZColorParseTest, GivesColour)
{
    // The text is UTF-16, as the parser takes it. The expected value includes alpha, so every
    // channel is checked.
    EXPECT_EQ(QZColorFromText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, QZColorParseTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return caseName(info.param.label); });

// Texts whose colour is only known through another text.
struct SameColourCase {
    const char* label;
    std::u16string text;
    std::u16string reference;
};

// Each text must give the same colour as its simpler reference. For example, a saturation of 250%
// clamps to 100%, and #AABBCC equals #abc.
const SameColourCase kSameColourCases[] = {
    // 10^60 - 1 is 279 modulo 360.
    {"huge hue reduces", u"hsl(" + repeatedText(u"9", 60) + u",100%,50%)", u"hsl(279,100%,50%)"},
    {"huge hue with fraction", u"hsl(" + repeatedText(u"9", 60) + u".999,100%,50%)", u"hsl(279,100%,50%)"},
    {"hsl name case", u"HSL(200,50%,40%)", u"hsl(200,50%,40%)"},
    {"hsla alpha spaces", u"hsla(10,20%,30%,  0.25)", u"hsla(10,20%,30%,0.25)"},
    {"saturation clamps", u"hsl(45,250%,50%)", u"hsl(45,100%,50%)"},
    {"long hex equals short", u"#AABBCC", u"#abc"},
};

class QZColorSameColourTest : public testing::TestWithParam<SameColourCase> {};

TEST_P(QZColorSameColourTest, MatchesReference)
{
    // Both sides go through the same parser, so these cases hold whatever exact values the
    // reference gives.
    EXPECT_EQ(QZColorFromText(GetParam().text), QZColorFromText(GetParam().reference));
}

INSTANTIATE_TEST_SUITE_P(Table, QZColorSameColourTest, testing::ValuesIn(kSameColourCases),
                         [](const testing::TestParamInfo<SameColourCase>& info) { return caseName(info.param.label); });

struct PrintCase {
    const char* label;
    RGBAColor color;
    const char* expected;
};

// Alpha is printed as a / 255 to three decimals. 127 gives 0.498, 128 gives 0.502 and 1 gives
// 0.004.
const PrintCase kPrintCases[] = {
    {"opaque red", {255, 0, 0, 255}, "rgba(255,0,0,1.000)"},
    {"alpha 127", {0, 0, 255, 127}, "rgba(0,0,255,0.498)"},
    {"alpha 128", {1, 2, 3, 128}, "rgba(1,2,3,0.502)"},
    {"alpha 1", {10, 20, 30, 1}, "rgba(10,20,30,0.004)"},
    {"transparent", {0, 0, 0, 0}, "rgba(0,0,0,0.000)"},
};

class QZColorPrintTest : public testing::TestWithParam<PrintCase> {};

TEST_P(QZColorPrintTest, PrintsText)
{
    // The comparison is exact text, with no spaces after the commas.
    EXPECT_EQ(QZColorToText(GetParam().color), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, QZColorPrintTest, testing::ValuesIn(kPrintCases),
                         [](const testing::TestParamInfo<PrintCase>& info) { return caseName(info.param.label); });

TEST(QZColorPrintTest, OpaqueTextReadsBack)
{
    // Opaque on purpose: alpha 255 prints as 1.000 and reads back exactly. Alpha 127 would print
    // 0.498, and 0.498 * 255 is 126.99, which truncation turns into 126.
    const RGBAColor color = {12, 34, 56, 255};
    const std::string text = QZColorToText(color);
    EXPECT_EQ(QZColorFromText(QZUTF8ToUTF16(text)), color);
}

// Script values go through the script's own string conversion.
class QZColorScriptTest : public testing::Test {
protected:
    // Each test gets its own global context, released in TearDown, so no script state leaks
    // between cases.
    void SetUp() override { context_ = JSGlobalContextCreate(nullptr); }
    void TearDown() override { JSGlobalContextRelease(context_); }

    JSValueRef evaluate(const char* script)
    {
        JSValueRef exception = nullptr;
        JSValueRef value = JSEvaluateScript(context_, QZJSString(script), nullptr, nullptr, 0, &exception);
        // The script must evaluate without an exception. A throw counts as a test failure here
        // rather than as a colour case.
        EXPECT_EQ(exception, nullptr) << script;
        return value;
    }

    JSGlobalContextRef context_ = nullptr;
};

struct ScriptCase {
    const char* label;
    const char* script;
    RGBAColor expected;
};

// Script values are turned into text first. The number 12 becomes "12", which is unreadable, so
// black. An object gives the text of its toString. A throwing toString is expected to give black.
const ScriptCase kScriptCases[] = {
    {"string", "'rgba(0,0,255,0.5)'", {0, 0, 255, 127}},
    {"number twelve", "12", kBlack},
    {"undefined", "undefined", kBlack},
    {"object with colour text", "({ toString() { return '#0f0'; } })", {0, 255, 0, 255}},
    {"throwing toString", "({ toString() { throw new Error('no'); } })", kBlack},
    {"wide unit keeps low byte", "'#\\u0166' + '00'", kRed},
};

class QZColorScriptValueTest : public QZColorScriptTest, public testing::WithParamInterface<ScriptCase> {};

TEST_P(QZColorScriptValueTest, GivesColour)
{
    // The script value is passed as it stands, so the conversion to text happens inside
    // scriptValueToColor.
    EXPECT_EQ(scriptValueToColor(context_, evaluate(GetParam().script)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, QZColorScriptValueTest, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return caseName(info.param.label); });

TEST_F(QZColorScriptTest, ColourBecomesScriptString)
{
    // The colour comes back as a script string holding the same text QZColorToText prints.
    JSValueRef value = colorToScriptValue(context_, {255, 0, 0, 255});
    ASSERT_TRUE(JSValueIsString(context_, value));
    EXPECT_EQ(scriptValueToString(context_, value), std::optional<std::string>("rgba(255,0,0,1.000)"));
}

} // namespace
