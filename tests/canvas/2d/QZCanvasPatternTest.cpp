/*
 * Tests canvas patterns: which repetition texts select which axes, how a pattern fill tiles and
 * turns when drawn through a 2D context, what a pattern keeps of its source texture, and how the
 * script binding wraps and releases a native pattern. The drawing tests first fill a blue
 * background, so any pixel the pattern does not reach reads blue. They draw through fixture
 * helpers and read pixels back from the context. The binding fixture wraps one repeat-x pattern as
 * the global "p" before each test and clears the log, so log checks see only that test's output.
 */
#include "canvas/2d/QZCanvasPattern.h"

#include "Canvas2DTestSupport.h"
#include "canvas/2d/QZBindingCanvasGradient.h"
#include "canvas/2d/QZBindingCanvasPattern.h"
#include "canvas/2d/QZCanvasGradient.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureStorage.h"
#include "host/QZJSString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace canvas2dtest;

namespace {


// Opaque RGBA pixels, each the colour of its column.
std::vector<uint8_t> columns(int width, int height, RGBAColor (*colorAt)(int x))
{
    // The size is computed in size_t rather than int, so the buffer length is never formed in int
    // arithmetic.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBAColor c = colorAt(x);
            // Row-major RGBA offset; for example, width 8 at x 5, y 2 gives (2 * 8 + 5) * 4 = 84.
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            rgba[at] = c.r;
            rgba[at + 1] = c.g;
            rgba[at + 2] = c.b;
            rgba[at + 3] = c.a;
        }
    }
    return rgba;
}

// ---- Repetition texts ----------------------------------------------------------

struct RepeatTextCase {
    const char* name;
    // An empty optional stands for no text being given at all, as opposed to the empty string.
    std::optional<std::string_view> text;
    QZPatternRepeat expected;
};

// Only the four exact lowercase texts select particular axes; a capitalised variant, the empty
// text, unknown text and no text all fall back to kQZPatternRepeat.
const RepeatTextCase kRepeatTextCases[] = {
    {"Repeat", "repeat", kQZPatternRepeat},
    {"RepeatX", "repeat-x", kQZPatternRepeatX},
    {"RepeatY", "repeat-y", kQZPatternRepeatY},
    {"NoRepeat", "no-repeat", kQZPatternNoRepeat},
    {"CapitalLetterRepeatsBoth", "Repeat-x", kQZPatternRepeat},
    {"EmptyRepeatsBoth", "", kQZPatternRepeat},
    {"OtherTextRepeatsBoth", "repeat-z", kQZPatternRepeat},
    {"NoTextRepeatsBoth", std::nullopt, kQZPatternRepeat},
};

class PatternRepeatTextTest : public ::testing::TestWithParam<RepeatTextCase> {};

TEST_P(PatternRepeatTextTest, MapsToTheAxes)
{
    EXPECT_EQ(QZCanvasPattern::repeatFromText(GetParam().text), GetParam().expected);
}

// The name generator turns each row's name into the gtest case name, so a failure reports the row
// rather than its index.
INSTANTIATE_TEST_SUITE_P(Table, PatternRepeatTextTest, ::testing::ValuesIn(kRepeatTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Drawing -------------------------------------------------------------------

class QZCanvasPatternTest : public Canvas2DFixture {
protected:
    void fillWith(QZCanvasContext2D& context, float x, float y, float w, float h, QZFillable* fill)
    {
        // The rectangle takes the context's current transform, so the rectangle and the pattern
        // both follow any earlier translate or rotate.
        context.pushFilledRect(x, y, w, h, fill, context.vertexWhite(), context.state()->transform);
    }

    std::shared_ptr<QZTexture> solid(int size, RGBAColor color)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
        // Steps one whole RGBA pixel at a time and writes all four channels, so every pixel gets
        // the same colour.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = color.r;
            rgba[i + 1] = color.g;
            rgba[i + 2] = color.b;
            rgba[i + 3] = color.a;
        }
        return QZTexture::createWithWidth(size, size, rgba);
    }
};

struct RepeatDrawCase {
    const char* name;
    const char* text;
    // Green where the 16 x 16 pattern shows, blue (the background) elsewhere,
    // at points in the first tile, right of it, below it and diagonally off.
    bool inTile, right, below, diagonal;
};

// With a 16 x 16 tile at the origin, (8, 8) lies in the first tile, (40, 8) to its right, (8, 40)
// below it, and (40, 40) and (60, 60) diagonally off. Each axis that repeats turns its column of
// expectations green.
const RepeatDrawCase kRepeatDrawCases[] = {
    {"NoRepeat", "no-repeat", true, false, false, false},
    {"RepeatX", "repeat-x", true, true, false, false},
    {"RepeatY", "repeat-y", true, false, true, false},
    {"Repeat", "repeat", true, true, true, true},
};

class PatternRepeatDrawTest : public QZCanvasPatternTest, public ::testing::WithParamInterface<RepeatDrawCase> {};

TEST_P(PatternRepeatDrawTest, ShowsAlongTheRepeatedAxesOnly)
{
    const RepeatDrawCase& c = GetParam();
    auto context = makeContext(64, 64);
    fillRect(*context, 0, 0, 64, 64, kBlueColor);
    auto pattern = QZCanvasPattern::create(solid(16, kGreenColor), QZCanvasPattern::repeatFromText(c.text));
    fillWith(*context, 0, 0, 64, 64, pattern.get());

    const auto expect = [](bool shows) { return shows ? kGreenPixel : kBluePixel; };
    EXPECT_EQ(pixel(*context, 8, 8), expect(c.inTile));
    EXPECT_EQ(pixel(*context, 40, 8), expect(c.right));
    EXPECT_EQ(pixel(*context, 8, 40), expect(c.below));
    EXPECT_EQ(pixel(*context, 40, 40), expect(c.diagonal));
    // (60, 60) lies in tile (3, 3), another tile than (40, 40) in tile (2, 2), so the repetition
    // must carry on past the second tile as well.
    EXPECT_EQ(pixel(*context, 60, 60), expect(c.diagonal));
}

INSTANTIATE_TEST_SUITE_P(Table, PatternRepeatDrawTest, ::testing::ValuesIn(kRepeatDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZCanvasPatternTest, ARotatedPatternFillsOnlyItsRectangleAndTurnsWithIt)
{
    auto context = makeContext(64, 64);
    fillRect(*context, 0, 0, 64, 64, kBlueColor);
    // Columns 0-3 red, 4-7 green: vertical stripes four units wide.
    const auto stripes = columns(8, 8, [](int x) { return x < 4 ? kRedColor : kGreenColor; });
    auto pattern = QZCanvasPattern::create(QZTexture::createWithWidth(8, 8, stripes), kQZPatternRepeat);
    // Translating before rotating puts the user origin, and with it the pattern's origin, at
    // device (32, 32). The square is then turned 45 degrees about that point.
    context->translate(32, 32);
    context->rotate(std::numbers::pi_v<float> / 4);
    fillWith(*context, -12, -12, 24, 24, pattern.get());

    // The device pixel holding a point given in the rotated user space.
    const float c = std::cos(std::numbers::pi_v<float> / 4);
    // Maps user coordinates to a device pixel for a 45 degree turn, where c is both cos and sin of
    // pi/4. For example, at(2, 0) gives (32 + 1.41, 32 + 1.41) and reads pixel (33, 33).
    const auto at = [&](float ux, float uy) {
        const int x = static_cast<int>(std::floor(32 + c * ux - c * uy));
        const int y = static_cast<int>(std::floor(32 + c * ux + c * uy));
        return pixel(*context, x, y);
    };
    // Stripe centres in user space: x 2 red, 6 green, -2 green, -6 red (the
    // pattern's origin is the user origin).
    EXPECT_EQ(at(2, 0), kRedPixel);
    // The stripes repeat every 8 units: user x 6 falls in columns 4-7 and is green; -2 wraps to 6,
    // and -6 and 10 wrap to 2. at(6, 5) reads device (32, 39).
    EXPECT_EQ(at(6, 5), kGreenPixel);
    EXPECT_EQ(at(-2, -8), kGreenPixel);
    EXPECT_EQ(at(-6, 9), kRedPixel);
    EXPECT_EQ(at(10, -10), kRedPixel);
    // Outside the turned square but inside the square it would be unturned,
    // and the other way round.
    EXPECT_EQ(pixel(*context, 42, 42), kBluePixel);
    EXPECT_EQ(pixel(*context, 22, 42), kBluePixel);
    // Offset (15, 0) is user (10.6, -10.6) and offset (0, -16) is user (-11.3, -11.3). Both lie
    // inside the turned square but outside the unturned one.
    EXPECT_NE(pixel(*context, 47, 32), kBluePixel);
    EXPECT_NE(pixel(*context, 32, 16), kBluePixel);
    // Well outside.
    EXPECT_EQ(pixel(*context, 2, 2), kBluePixel);
    EXPECT_EQ(pixel(*context, 61, 61), kBluePixel);
}

TEST_F(QZCanvasPatternTest, AnImagePatternSharesTheImageStorage)
{
    makeContext(8, 8);
    std::shared_ptr<QZTexture> image = solid(4, kRedColor);
    auto pattern = QZCanvasPattern::create(image, kQZPatternRepeatY);
    ASSERT_NE(pattern->texture(), nullptr);
    // The pattern's texture is a different object from the image, but both point at one storage,
    // as the next check shows.
    EXPECT_NE(pattern->texture(), image) << "the pattern holds a copy of its own";
    EXPECT_EQ(pattern->texture()->textureStorage(), image->textureStorage());
    EXPECT_EQ(pattern->repeat(), kQZPatternRepeatY);
}

TEST_F(QZCanvasPatternTest, ACanvasPatternKeepsTheCanvasAsItWasWhenMade)
{
    auto source = makeContext(16, 16);
    fillRect(*source, 0, 0, 16, 16, kRedColor);
    auto target = makeContext(32, 32); // now the current context
    // The pattern is made while the source still holds red; the later green drawing must not reach
    // it.
    auto pattern = QZCanvasPattern::create(source->texture(), kQZPatternRepeat);

    // The source is cleared and drawn green afterwards.
    view_->setCurrentRenderingContext(source);
    source->setWidth(16);
    fillRect(*source, 0, 0, 16, 16, kGreenColor);
    view_->setCurrentRenderingContext(target);

    fillWith(*target, 0, 0, 32, 32, pattern.get());
    EXPECT_EQ(pixel(*target, 4, 4), kRedPixel);
    // (28, 28) lies in the second tile along both axes of the 16 x 16 pattern, so the repeated
    // tiles also show the red taken when the pattern was made.
    EXPECT_EQ(pixel(*target, 28, 28), kRedPixel);
}

TEST_F(QZCanvasPatternTest, ASourceWithoutATextureDrawsNothing)
{
    auto context = makeContext(16, 16);
    fillRect(*context, 0, 0, 16, 16, kBlueColor);
    // A pattern made from a null texture keeps that null. Filling with it leaves the blue
    // background untouched.
    auto pattern = QZCanvasPattern::create(nullptr, kQZPatternRepeat);
    EXPECT_EQ(pattern->texture(), nullptr);
    fillWith(*context, 0, 0, 16, 16, pattern.get());
    EXPECT_EQ(pixel(*context, 8, 8), kBluePixel);
}

TEST_F(QZCanvasPatternTest, OnlyTheAxisBitsAreKept)
{
    makeContext(8, 8);
    // -2 lies outside the named values; create stores only its axis bits, which here come out as
    // kQZPatternRepeatY.
    auto pattern = QZCanvasPattern::create(solid(4, kRedColor), static_cast<QZPatternRepeat>(-2));
    EXPECT_EQ(pattern->repeat(), kQZPatternRepeatY);
}

// ---- The script object ---------------------------------------------------------

class QZBindingCanvasPatternTest : public QZCanvasPatternTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the fixture's view exists before a context is made and
        // the pattern is wrapped.
        QZCanvasPatternTest::SetUp();
        makeContext(8, 8);
        pattern = QZCanvasPattern::create(solid(4, kRedColor), kQZPatternRepeatX);
        setGlobal("p", wrap(pattern));
        // Clearing here means logText() in a test holds only what that test itself produced.
        clearLog();
    }

    JSObjectRef wrap(std::shared_ptr<QZCanvasPattern> native)
    {
        // Each call creates a fresh script object holding its own reference to the native pattern.
        // Given nullptr it returns nullptr.
        return QZBindingCanvasPattern::createJSObjectWithContext(context(), view_.get(), std::move(native));
    }

    void setGlobal(const char* name, JSValueRef value)
    {
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(name), value, 0, nullptr);
    }

    JSValueRef evalValue(const char* script)
    {
        // Returns the raw script value, so the binding's conversion functions can be applied to
        // it; eval is used where the tests compare the result as text.
        return JSEvaluateScript(context(), QZJSString(script), nullptr, nullptr, 0, nullptr);
    }

    std::shared_ptr<QZCanvasPattern> pattern;
};

TEST_F(QZBindingCanvasPatternTest, IsACanvasPatternWithoutMembers)
{
    EXPECT_EQ(eval("p instanceof Quazel.CanvasPattern"), "true");
    EXPECT_EQ(eval("p instanceof Quazel.CanvasGradient"), "false");
    EXPECT_EQ(eval("typeof p.addColorStop"), "undefined");
    EXPECT_EQ(QZBindingCanvasPattern::patternFromJSValue(context(), evalValue("p")), pattern);
    EXPECT_EQ(QZBindingCanvasGradient::gradientFromJSValue(context(), evalValue("p")), nullptr);
}

TEST_F(QZBindingCanvasPatternTest, EveryWrapIsANewObjectOverTheSamePattern)
{
    setGlobal("q", wrap(pattern));
    EXPECT_EQ(eval("p !== q"), "true");
    EXPECT_EQ(QZBindingCanvasPattern::patternFromJSValue(context(), evalValue("q")), pattern);
}

TEST_F(QZBindingCanvasPatternTest, OtherValuesGiveNoPattern)
{
    setGlobal("g", QZBindingCanvasGradient::createJSObjectWithContext(
                       context(), view_.get(), QZCanvasGradient::createLinear({0, 0}, {1, 0})));
    // The values are a gradient wrapper, primitives, null and undefined, a plain object, a pattern
    // built by script with no native behind it, and the constructor itself. None of them yields a
    // native pattern.
    for (const char* script : {"g", "1", "'repeat'", "null", "undefined", "({})", "new Quazel.CanvasPattern()",
                               "Quazel.CanvasPattern"}) {
        EXPECT_EQ(QZBindingCanvasPattern::patternFromJSValue(context(), evalValue(script)), nullptr) << script;
    }
    // The script constructor still makes objects that pass instanceof, although they carry no
    // native pattern.
    EXPECT_EQ(eval("new Quazel.CanvasPattern() instanceof Quazel.CanvasPattern"), "true");
    EXPECT_EQ(wrap(nullptr), nullptr);
    // None of the failed conversions above writes to the log.
    EXPECT_TRUE(logText().empty()) << logText();
}

// Out of line, so that no register or stack slot of the test keeps the
// script object alive for the collector's conservative scan.
__attribute__((noinline)) void wrapAsGlobal(JSGlobalContextRef ctx, QZJavaScriptView* view,
                                            const std::shared_ptr<QZCanvasPattern>& pattern)
{
    JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), QZJSString("a"),
                        QZBindingCanvasPattern::createJSObjectWithContext(ctx, view, pattern), 0, nullptr);
}

TEST_F(QZBindingCanvasPatternTest, CollectingTheScriptObjectLetsGoOfThePattern)
{
    auto other = QZCanvasPattern::create(solid(2, kBlueColor), kQZPatternRepeat);
    wrapAsGlobal(context(), view_.get(), other);
    // One reference belongs to the test and one to the script object stored in "a".
    EXPECT_EQ(other.use_count(), 2);
    // Clearing the global leaves the script object unreachable, so a collection can finalize it.
    eval("a = undefined; 0");
    // Collects and ticks at most three times, stopping as soon as the script object's reference is
    // gone.
    for (int round = 0; round < 3 && other.use_count() > 1; ++round) {
        collectGarbage();
        tick(1);
    }
    EXPECT_EQ(other.use_count(), 1);
}

} // namespace
