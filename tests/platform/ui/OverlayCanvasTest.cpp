// Lines of overlay text fitted to a width (kept, in smaller type, or cut
// short, measured by the same canvas that draws them), and text of any
// script drawn as its own letters.
#include "platform/ui/OverlayCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr float kSize = 17;
constexpr float kMinSize = 12;

std::string repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

enum class Fit { AsItIs, Smaller, Cut };

struct FitCase {
    const char* name;
    std::string text;
    // The room, in widths of the text at full size.
    float roomInWidths;
    Fit fit;
    // What never follows a cut: the second half of a character a reader
    // sees (a combining mark, a skin tone, a flag's second letter).
    std::string noCutBefore;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name;
}

class OverlayCanvasFitTest : public ::testing::TestWithParam<FitCase> {
protected:
    std::vector<uint8_t> none_;
};

// Whatever the scale, the fitted line never measures wider than its room,
// its type stays between the smallest and the full size, and it is the
// text as it is, the text in the largest smaller type that fits, or, at the
// smallest size, the longest start of it that fits, cut between characters.
TEST_P(OverlayCanvasFitTest, TheLineFitsItsRoom)
{
    const FitCase& c = GetParam();
    for (float scale : {1.0f, 2.0f, 3.0f}) {
        OverlayCanvas canvas(none_, 0, 0, scale);
        const float room = canvas.measureText(c.text, kSize) * c.roomInWidths;
        const OverlayCanvas::FittedText fitted = canvas.fitText(c.text, kSize, kMinSize, room);
        SCOPED_TRACE("scale " + std::to_string(scale) + ": \"" + fitted.text + "\"");
        EXPECT_LE(canvas.measureText(fitted.text, fitted.size), room);
        EXPECT_GE(fitted.size, kMinSize);
        EXPECT_LE(fitted.size, kSize);
        if (c.fit == Fit::AsItIs) {
            EXPECT_EQ(fitted.text, c.text);
            EXPECT_EQ(fitted.size, kSize);
            continue;
        }
        if (c.fit == Fit::Smaller) {
            EXPECT_EQ(fitted.text, c.text);
            EXPECT_LT(fitted.size, kSize);
            // As large as fits, a point at a time.
            EXPECT_GT(canvas.measureText(c.text, fitted.size + 1), room);
            continue;
        }
        EXPECT_EQ(fitted.size, kMinSize) << "cut only at the smallest size";
        ASSERT_TRUE(endsWith(fitted.text, "..."));
        const std::string kept = fitted.text.substr(0, fitted.text.size() - 3);
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << "a start of the text";
        const unsigned char next = static_cast<unsigned char>(c.text[kept.size()]);
        EXPECT_NE(next & 0xC0, 0x80) << "not inside a character";
        auto followsCut = [&](size_t at) {
            return !c.noCutBefore.empty() && c.text.compare(at, c.noCutBefore.size(), c.noCutBefore) == 0;
        };
        EXPECT_FALSE(followsCut(kept.size())) << "not inside a character a reader sees";
        EXPECT_NE(kept.back(), ' ') << "no space before the dots";
        // The cut keeps as much as fits: one character more would not.
        size_t more = kept.size() + 1;
        while (more < c.text.size()
               && ((static_cast<unsigned char>(c.text[more]) & 0xC0) == 0x80 || followsCut(more)))
            ++more;
        std::string longer = c.text.substr(0, more);
        while (!longer.empty() && longer.back() == ' ')
            longer.pop_back();
        if (longer.size() > kept.size()) {
            EXPECT_GT(canvas.measureText(longer + "...", kMinSize), room);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OverlayCanvasFitTest,
    ::testing::Values(FitCase{"Short", "Hat Trick", 3, Fit::AsItIs},
                      FitCase{"ExactlyItsRoom", "Hat Trick", 1, Fit::AsItIs},
                      FitCase{"AlmostFits", "Twenty Rungs Ahead", 0.85f, Fit::Smaller},
                      FitCase{"Words", repeated("Climb higher ", 8), 0.4f, Fit::Cut},
                      FitCase{"OneLongWord", std::string(60, 'W'), 0.3f, Fit::Cut},
                      FitCase{"ThousandCharacters", repeated("Climb higher ", 77), 0.02f, Fit::Cut},
                      FitCase{"TwoByteCharacters", repeated("\xC3\xA9t\xC3\xA9 ", 30), 0.3f, Fit::Cut},
                      FitCase{"FourByteCharacters", repeated("\xF0\x9F\x8E\x89", 40), 0.2f, Fit::Cut},
                      FitCase{"AccentsAsCombiningMarks", repeated("Cafe\xCC\x81 ", 20), 0.3f, Fit::Cut, "\xCC\x81"},
                      FitCase{"TwoMarksOnALetter", repeated("a\xCC\xA3\xCC\x82", 50), 0.3f, Fit::Cut, "\xCC"},
                      FitCase{"Hebrew", repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 20), 0.3f, Fit::Cut},
                      FitCase{"HebrewFits", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 1, Fit::AsItIs},
                      FitCase{"Arabic", repeated("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ", 20), 0.3f, Fit::Cut},
                      FitCase{"SkinTones", repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 40), 0.3f, Fit::Cut,
                              "\xF0\x9F\x8F\xBD"},
                      FitCase{"Flags", repeated("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", 40), 0.3f, Fit::Cut,
                              "\xF0\x9F\x87\xB5"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// No room, or a room that is no number, draws nothing; nor does a size
// that is no finite positive number.
TEST(OverlayCanvasFitEdgeTest, NoRoomDrawsNothing)
{
    std::vector<uint8_t> none;
    OverlayCanvas canvas(none, 0, 0, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float room : {-40.0f, 0.0f, 1.0f, nan}) {
        const OverlayCanvas::FittedText fitted = canvas.fitText("Hat Trick", kSize, kMinSize, room);
        EXPECT_EQ(fitted.text, "") << room;
    }
    for (float size : {nan, -3.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(canvas.fitText("Hat Trick", size, kMinSize, 300).text, "") << size;
    // A size so large that a point changes nothing still comes down.
    EXPECT_EQ(canvas.fitText("Hat Trick", 1e30f, kMinSize, 300).size, kMinSize);
    // A smallest size above the size, or none at all, keeps the size.
    const OverlayCanvas::FittedText kept = canvas.fitText(repeated("Climb ", 40), kSize, nan, 100);
    EXPECT_EQ(kept.size, kSize);
    EXPECT_TRUE(endsWith(kept.text, "..."));
    EXPECT_EQ(canvas.fitText(repeated("Climb ", 40), kSize, 30, 100).size, kSize);
}

// ---- Text of any script -------------------------------------------------------

// Lines drawn white on black in a frame of their own, read back as the
// coverage of each pixel.
class OverlayCanvasTextTest : public ::testing::Test {
protected:
    static constexpr int kFrameWidth = 400;
    static constexpr int kFrameHeight = 40;
    static constexpr float kLeft = 4;

    using Coverage = std::vector<uint8_t>;

    static Coverage drawn(const std::function<void(OverlayCanvas&)>& draw)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4, 0);
        OverlayCanvas canvas(pixels, kFrameWidth, kFrameHeight, 1);
        draw(canvas);
        Coverage coverage;
        for (size_t i = 0; i < pixels.size(); i += 4)
            coverage.push_back(pixels[i]);
        return coverage;
    }
    static Coverage drawn(const std::string& text)
    {
        return drawn([&](OverlayCanvas& canvas) { canvas.drawText(kLeft, 8, text, kSize, Color{1, 1, 1, 1}); });
    }
    static float width(const std::string& text)
    {
        std::vector<uint8_t> none;
        OverlayCanvas canvas(none, 0, 0, 1);
        return canvas.measureText(text, kSize);
    }

    // Pieces of ink apart from each other (pixels more than half covered,
    // touching at a side or a corner).
    static int inkPieces(const Coverage& coverage)
    {
        std::vector<bool> seen(coverage.size(), false);
        int pieces = 0;
        for (size_t start = 0; start < coverage.size(); ++start) {
            if (seen[start] || coverage[start] <= 128)
                continue;
            ++pieces;
            std::vector<size_t> stack{start};
            seen[start] = true;
            while (!stack.empty()) {
                const int x = static_cast<int>(stack.back() % kFrameWidth);
                const int y = static_cast<int>(stack.back() / kFrameWidth);
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (x + dx < 0 || x + dx >= kFrameWidth || y + dy < 0 || y + dy >= kFrameHeight)
                            continue;
                        const size_t next = static_cast<size_t>(y + dy) * kFrameWidth + static_cast<size_t>(x + dx);
                        if (!seen[next] && coverage[next] > 128) {
                            seen[next] = true;
                            stack.push_back(next);
                        }
                    }
                }
            }
        }
        return pieces;
    }
};

// A line break in a one-line text is a space, as a browser's one-line text
// shows it: never a box, nor one for each of its bytes.
TEST_F(OverlayCanvasTextTest, ALineBreakOrATabDrawsAsASpace)
{
    const Coverage spaced = drawn("Hat Trick");
    for (const std::string text : {"Hat\nTrick", "Hat\r\nTrick", "Hat\rTrick", "Hat\tTrick", "Hat\xE2\x80\xA8Trick"}) {
        EXPECT_EQ(drawn(text), spaced) << text;
        EXPECT_EQ(width(text), width("Hat Trick")) << text;
    }
}

// Bytes that are not UTF-8 draw one replacement character for each bad
// sequence, as a browser decodes them, and take no good character with
// them.
TEST_F(OverlayCanvasTextTest, EachBadSequenceDrawsOneReplacementCharacter)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(drawn("a\xFF" "b"), drawn("a" + replacement + "b")) << "a byte never in UTF-8";
    EXPECT_EQ(drawn("a\xE2\x82" "b"), drawn("a" + replacement + "b")) << "a sequence cut short";
    EXPECT_EQ(drawn("ab\xF0\x9F\x8E"), drawn("ab" + replacement)) << "a sequence cut by the end";
    EXPECT_EQ(drawn("a\xED\xA0\x80"), drawn("a" + replacement + replacement + replacement)) << "a surrogate";
}

// An accented letter is as wide as its plain letter, whether it comes as
// one character or as a letter and its combining mark, which draw alike.
TEST_F(OverlayCanvasTextTest, AccentedLettersDrawAsTheirLetters)
{
    const std::string precomposed = "Caf\xC3\xA9 Am\xC3\xA9li\xC3\xA9 na\xC3\xAFve";
    const std::string combining = "Cafe\xCC\x81 Ame\xCC\x81lie\xCC\x81 nai\xCC\x88ve";
    EXPECT_EQ(width(precomposed), width("Cafe Amelie naive"));
    EXPECT_EQ(width(combining), width("Cafe Amelie naive"));
    EXPECT_EQ(drawn(combining), drawn(precomposed));
    EXPECT_NE(drawn(precomposed), drawn("Cafe Amelie naive"));
}

// Hebrew after Latin: the Latin from the left, then the Hebrew word from
// its right end, its first letter (alef) rightmost.
TEST_F(OverlayCanvasTextTest, RightToLeftTextReadsFromTheRight)
{
    const std::string alef = "\xD7\x90";
    const std::string bet = "\xD7\x91";
    const Coverage line = drawn("ab " + alef + bet);
    const Coverage pieces = drawn([&](OverlayCanvas& canvas) {
        const float betLeft = kLeft + width("ab ");
        canvas.drawText(kLeft, 8, "ab ", kSize, Color{1, 1, 1, 1});
        canvas.drawText(betLeft, 8, bet, kSize, Color{1, 1, 1, 1});
        canvas.drawText(betLeft + width(bet), 8, alef, kSize, Color{1, 1, 1, 1});
    });
    EXPECT_EQ(line, pieces);
    const Coverage inTextOrder = drawn([&](OverlayCanvas& canvas) {
        const float alefLeft = kLeft + width("ab ");
        canvas.drawText(kLeft, 8, "ab ", kSize, Color{1, 1, 1, 1});
        canvas.drawText(alefLeft, 8, alef, kSize, Color{1, 1, 1, 1});
        canvas.drawText(alefLeft + width(alef), 8, bet, kSize, Color{1, 1, 1, 1});
    });
    EXPECT_NE(line, inTextOrder) << "the two letters tell the orders apart";
}

// Arabic letters join into one shape, narrower than the letters apart.
TEST_F(OverlayCanvasTextTest, ArabicLettersJoin)
{
    const std::string beh = "\xD8\xA8";
    EXPECT_LT(width(beh + beh + beh), 3 * width(beh) - 1);
    EXPECT_LT(inkPieces(drawn(beh + beh + beh)), 3 * inkPieces(drawn(beh)));
}

// Characters the overlay's face lacks come from an installed face that has
// them: each one glyph about an em wide, not the missing-glyph box.
TEST_F(OverlayCanvasTextTest, CharactersTheFaceLacksComeFromAnotherFace)
{
    const Coverage box = drawn("\xCD\xB8");
    for (const std::string text : {"\xE6\x97\xA5" /* sun, day */, "\xE3\x81\x82" /* hiragana a */,
                                   "\xF0\x9F\x8E\x89" /* party popper */}) {
        EXPECT_GT(width(text), 0.6f * kSize) << text;
        EXPECT_LT(width(text), 1.4f * kSize) << text;
        EXPECT_NE(drawn(text), box) << text;
    }
}

// A code point no installed face has (U+0378, never assigned) draws the
// missing-glyph box once, whatever bytes it takes.
TEST_F(OverlayCanvasTextTest, ACharacterNoFaceHasDrawsOneBox)
{
    const std::string unassigned = "\xCD\xB8";
    EXPECT_EQ(inkPieces(drawn(unassigned)), 1);
    EXPECT_EQ(inkPieces(drawn(unassigned + unassigned)), 2);
    EXPECT_EQ(width(unassigned + unassigned), 2 * width(unassigned));
}

} // namespace
