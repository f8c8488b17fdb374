// Lines of overlay text fitted to a width: kept, in smaller type, or cut
// short, measured by the same canvas that draws them.
#include "platform/ui/OverlayCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
        EXPECT_NE(kept.back(), ' ') << "no space before the dots";
        // The cut keeps as much as fits: one character more would not.
        size_t more = kept.size() + 1;
        while (more < c.text.size() && (static_cast<unsigned char>(c.text[more]) & 0xC0) == 0x80)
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
                      FitCase{"FourByteCharacters", repeated("\xF0\x9F\x8E\x89", 40), 0.2f, Fit::Cut}),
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

} // namespace
