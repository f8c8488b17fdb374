/*
 * Draws and measures text through a texture-backed 2D canvas context, then reads the pixels back
 * to check where ink lands. The context takes its font from a descriptor. Its font cache hands out
 * QZFont objects per descriptor, scale and fill or outline width, and each font builds cached
 * layouts whose glyph records point into glyph textures. The tests cover glyph orientation, fill
 * colour and stroke outlines, baseline and alignment offsets, measuring with no current GL
 * context, oversized glyphs and outlines, fallback faces, the layout cache limit, memory warnings
 * and atlas overflow. They depend on the named fonts being installed on the system.
 */
#include "canvas/text/QZFont.h"

#include "TextTestSupport.h"
#include "canvas/text/QZFontCache.h"
#include "canvas/text/QZFontLayout.h"
#include "canvas/texture/QZTexture.h"

#include "platform/ui/Application.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontLibrary.h"
#include "platform/gl/GLContext.h"
#include "platform/runloop/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace canvas2dtest;
using namespace texttest;

namespace {

// Liberation Sans lacks this character, so the mixed-string test expects it to come from a second,
// fallback face.
constexpr char16_t kSnowman = 0x2603;

class QZFontDrawingTest : public Canvas2DFixture {
protected:
    // A failed lookup is reported with the font's name, but the context is still returned with
    // that result set as its font.
    std::shared_ptr<QZCanvasContext2DTexture> makeTextContext(int16_t width, int16_t height, const char* fontName,
                                                              float size)
    {
        auto context = makeContext(width, height);
        auto font = QZFontDescriptor::descriptorWithName(fontName, size);
        EXPECT_NE(font, nullptr) << fontName;
        context->setFont(font);
        return context;
    }

    std::shared_ptr<QZFont> fillFont(QZCanvasContext2D& context)
    {
        // Scale 1 picks the same fill font the context uses to draw at this test's content scale.
        return context.fontCache()->fontWithDescriptor(context.font(), 1);
    }

    // The canvas rectangle a glyph record covers when the line is drawn
    // with its origin at (x, y), left aligned on the alphabetic baseline.
    struct Rect {
        int x0, y0, x1, y1;
        int centerX() const { return (x0 + x1) / 2; }
        int centerY() const { return (y0 + y1) / 2; }
    };
    // Mirrors the drawing placement: the origin is rounded to whole pixels, and the box hangs
    // above the baseline by info.y + info.h. For example, with y = 130, info.y = 0 and info.h =
    // 90, the top is 40 and the bottom is ceil(130) = 130; the right edge is ceil(left + info.w).
    static Rect cellRect(const QZFontGlyphLayout& record, float x, float y)
    {
        const QZFontGlyphInfo& info = *record.info;
        float left = std::round(x) + record.xpos + info.x;
        float top = std::round(y) - (info.y + info.h);
        return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::ceil(left + info.w)),
                static_cast<int>(std::ceil(top + info.h))};
    }
};

TEST_F(QZFontDrawingTest, FillTextTOnAnOffscreenCanvasIsLitAtTheTop)
{
    auto context = makeTextContext(64, 64, "Liberation Sans", 48);
    context->fillText(u"T", 8, 52);
    AlphaImage image = readAlpha(*context);

    // Scans for the first and last rows that hold any ink.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        if (image.inkInRow(y) > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "nothing drawn";
    // The cap height of a 48 point sans is about 33 points; the foot sits
    // on the baseline.
    EXPECT_NEAR(bottom, 51, 2);
    // The baseline is at 52, so the foot should end near row 51 and the top should sit about 33
    // rows higher.
    EXPECT_NEAR(top, 52 - 33, 3);
    // The crossbar is at the top, the stem alone at the bottom: an atlas
    // written upside down would put the wide rows at the foot.
    EXPECT_GT(image.inkInRow(top + 2), 3 * image.inkInRow(bottom - 2));
}

TEST_F(QZFontDrawingTest, FillTextUsesTheFillColourAndStrokeTextTheOutlineOnly)
{
    auto context = makeTextContext(200, 160, "Liberation Sans", 120);
    context->state()->fillColor = {255, 0, 0, 255};
    context->state()->lineWidth = 2;
    context->fillText(u"I", 10, 130);
    context->strokeText(u"I", 100, 130);

    auto fill = fillFont(*context);
    // Width 2 matches the state's lineWidth, so this is the font strokeText used.
    auto outline = context->fontCache()->outlineFontWithDescriptor(context->font(), 2, 1);
    ASSERT_TRUE(fill && outline);
    EXPECT_NE(fill, outline);
    Rect filled = cellRect(fill->getLayoutForString(u"I", context->glContext())->glyphLayout()[0], 10, 130);
    Rect stroked = cellRect(outline->getLayoutForString(u"I", context->glContext())->glyphLayout()[0], 100, 130);

    AlphaImage image = readAlpha(*context);
    // The centre of the filled stem must be almost fully covered and drawn in the red fill colour.
    EXPECT_GT(image.at(filled.centerX(), filled.centerY()), 200);
    Pixel centre = pixel(*context, filled.centerX(), filled.centerY());
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 30);
    // The outline font leaves the stem hollow but draws its edges.
    EXPECT_LT(image.at(stroked.centerX(), stroked.centerY()), 60);
    EXPECT_GT(image.inkIn(stroked.x0, stroked.y0, stroked.x1, stroked.y1), 100);
}

TEST_F(QZFontDrawingTest, FillAndStrokeWithOneDescriptorAreTwoFontsAndWidthsAreMore)
{
    auto context = makeTextContext(32, 32, "Liberation Sans", 12);
    auto cache = context->fontCache();
    auto fill = cache->fontWithDescriptor(context->font(), 1);
    auto thin = cache->outlineFontWithDescriptor(context->font(), 1, 1);
    auto thick = cache->outlineFontWithDescriptor(context->font(), 3, 1);
    ASSERT_TRUE(fill && thin && thick);
    // A fill font and outline fonts of different widths are separate cache entries.
    EXPECT_NE(fill, thin);
    EXPECT_NE(thin, thick);
    EXPECT_TRUE(fill->fill());
    EXPECT_FALSE(thin->fill());
    // The expected padding grows with the outline width: 2 for the fill font, 5 for a width of 3.
    EXPECT_EQ(fill->glyphPadding(), 2);
    EXPECT_EQ(thick->glyphPadding(), 5);
    // A fresh but equal descriptor at scale 0.5 falls into bucket 1, so the cache returns the very
    // same fill font.
    EXPECT_EQ(cache->fontWithDescriptor(QZFontDescriptor::make("Liberation Sans", 12), 0.5f), fill);
    // A NaN outline width gives no font at all.
    EXPECT_EQ(cache->outlineFontWithDescriptor(context->font(), std::nanf(""), 1), nullptr);
}

struct BaselineCase {
    const char* name;
    int32_t baseline;
    // The offset from the font's ascent and descent.
    float (*offset)(float ascent, float descent);
};

class MeasureTextBaselineTest : public QZFontDrawingTest, public ::testing::WithParamInterface<BaselineCase> {};

// Each case sets textBaseline and expects the metrics to shift by the font's own baseline offset,
// while the width stays the same.
TEST_P(MeasureTextBaselineTest, AscentAndDescentMoveWithTheBaseline)
{
    const BaselineCase& c = GetParam();
    auto context = makeTextContext(32, 32, "Liberation Sans", 20);
    QZTextMetrics alphabetic = context->measureText(u"Hxg");
    ASSERT_GT(alphabetic.width, 20);
    ASSERT_GT(alphabetic.ascent, 10);
    ASSERT_GT(alphabetic.descent, 2);

    context->state()->textBaseline = c.baseline;
    auto font = fillFont(*context);
    // For example, with an ascent of 18 and a descent of 4, a baseline of 1 gives (18 - 4) / 2 =
    // 7, and a baseline of 4 gives -4.
    const float offset = c.offset(font->ascent(), font->descent());
    EXPECT_FLOAT_EQ(font->getYOffsetForBaseline(c.baseline), offset);
    QZTextMetrics measured = context->measureText(u"Hxg");
    EXPECT_FLOAT_EQ(measured.width, alphabetic.width);
    EXPECT_FLOAT_EQ(measured.ascent, alphabetic.ascent + offset);
    EXPECT_FLOAT_EQ(measured.descent, alphabetic.descent + offset);

    // An empty string measures all zero, whatever the baseline.
    QZTextMetrics empty = context->measureText(u"");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.ascent, 0);
    EXPECT_EQ(empty.descent, 0);
}

// Codes 0, 5 and any unknown value such as 9 do not move the text; 2 and 3 both move it by the
// ascent.
INSTANTIATE_TEST_SUITE_P(
    Baselines, MeasureTextBaselineTest,
    ::testing::Values(BaselineCase{"Alphabetic", 0, [](float, float) { return 0.0f; }},
                      BaselineCase{"Middle", 1, [](float a, float d) { return (a - d) * 0.5f; }},
                      BaselineCase{"Top", 2, [](float a, float) { return a; }},
                      BaselineCase{"Hanging", 3, [](float a, float) { return a; }},
                      BaselineCase{"Bottom", 4, [](float, float d) { return -d; }},
                      BaselineCase{"Ideographic", 5, [](float, float) { return 0.0f; }},
                      BaselineCase{"Unknown", 9, [](float, float) { return 0.0f; }}),
    [](const ::testing::TestParamInfo<BaselineCase>& info) { return std::string(info.param.name); });

TEST_F(QZFontDrawingTest, TheDefaultHelveticaResolvesToAMetricCompatibleFamily)
{
    auto context = makeContext(32, 32);
    ASSERT_TRUE(context->font());
    EXPECT_EQ(context->font()->name(), "Helvetica");
    EXPECT_EQ(context->font()->size(), 10);
    auto file = platform::FontLibrary::shared().locate("Helvetica");
    ASSERT_TRUE(file.has_value());
    // Only checks that the located Helvetica file opens as a face.
    auto face = platform::FontFace::open(*file, 1000);
    ASSERT_TRUE(face);
    // Helvetica's advance widths: "H" 722 and "a" 556 thousandths of an em.
    QZTextMetrics h = context->measureText(u"H");
    // At size 10, 722 thousandths of an em gives 7.22 points.
    EXPECT_NEAR(h.width, 7.22f, 0.05f);
    EXPECT_NEAR(context->measureText(u"a").width, 5.56f, 0.05f);
}

TEST_F(QZFontDrawingTest, MeasureTextNeedsNoCurrentContextAndLeavesItAsItWas)
{
    auto context = makeTextContext(64, 32, "Liberation Sans", 20);
    const uint64_t draws = context->drawCallCount();
    // Clears both the view's current rendering context and the current GL context before
    // measuring.
    view_->setCurrentRenderingContext(nullptr);
    platform::GLContext::setCurrent(nullptr);

    QZTextMetrics metrics = context->measureText(u"Hi");
    EXPECT_GT(metrics.width, 10);
    // Measuring must issue no draw calls and leave no GL context current. It still uploads glyph
    // textures and caches the one layout.
    EXPECT_EQ(platform::GLContext::current(), nullptr);
    EXPECT_EQ(context->drawCallCount(), draws);
    auto font = fillFont(*context);
    ASSERT_FALSE(font->textures().empty());
    EXPECT_EQ(font->cachedLayoutCount(), 1u);

    // The glyphs uploaded under the group's context draw in this one.
    platform::GLContext::setCurrent(context->glContext());
    // Restores both current contexts so that fillText draws into this canvas.
    view_->setCurrentRenderingContext(context);
    context->fillText(u"Hi", 4, 24);
    AlphaImage image = readAlpha(*context);
    EXPECT_GT(image.inkIn(0, 0, 64, 32), 30);
}

TEST_F(QZFontDrawingTest, AlignmentMovesTheLineByItsWidth)
{
    struct AlignCase {
        int32_t align;
        float widths; // the line's width times this
    };
    // align codes 0 and 2 leave the line at x; 1 and 4 move it left by its full width; 3 moves it
    // by half.
    for (AlignCase c : {AlignCase{0, 0}, AlignCase{2, 0}, AlignCase{1, -1}, AlignCase{4, -1}, AlignCase{3, -0.5f}}) {
        SCOPED_TRACE(c.align);
        auto context = makeTextContext(200, 40, "Liberation Sans", 20);
        const float width = context->measureText(u"HH").width;
        context->state()->textAlign = c.align;
        context->fillText(u"HH", 100, 30);
        AlphaImage image = readAlpha(*context);
        int left = -1;
        for (int x = 0; x < image.width && left < 0; ++x) {
            if (image.inkIn(x, 0, x + 1, 40) > 0)
                left = x;
        }
        // The H's ink starts about 1.6 points into its advance.
        EXPECT_NEAR(left, 100 + c.widths * width + 1.6f, 1.5f);
    }
}

TEST_F(QZFontDrawingTest, AVeryLargeFontDrawsEveryGlyphFromATextureOfItsOwn)
{
    auto context = makeTextContext(512, 512, "Liberation Sans", 480);
    context->fillText(u"IT", 10, 450);
    auto font = fillFont(*context);
    // At 480 points, the font switches to one texture per glyph, so two glyphs give two textures.
    ASSERT_TRUE(font->useSingleGlyphTextures());
    ASSERT_EQ(font->textures().size(), 2u);
    auto layout = font->getLayoutForString(u"IT", context->glContext());
    ASSERT_EQ(layout->glyphCount(), 2);
    AlphaImage image = readAlpha(*context);
    for (const QZFontGlyphLayout& record : layout->glyphLayout()) {
        const QZFontGlyphInfo& info = *record.info;
        // Each glyph's texture must have exactly the cell size the packer computes for its box.
        auto cell = QZGlyphAtlasPacker::cellForBox(info.w, info.h, 1, 4096);
        ASSERT_TRUE(cell.has_value());
        // textureIndex counts from 1, so it is shifted down to index the font's textures.
        const auto& texture = font->textures()[record.textureIndex - 1];
        EXPECT_EQ(texture->width(), cell->width);
        EXPECT_EQ(texture->height(), cell->height);
        Rect rect = cellRect(record, 10, 450);
        EXPECT_GT(image.at(rect.centerX(), rect.centerY()), 200) << "glyph " << record.glyph;
    }
}

TEST_F(QZFontDrawingTest, GlyphsLargerThanTheCellLimitAreSkippedWithALogLine)
{
    // At 8000 points the glyph exceeds the cell limit: no texture is made and a log line says it
    // is not drawn.
    auto context = makeTextContext(32, 32, "Liberation Sans", 8000);
    context->fillText(u"T", 0, 30);
    auto font = fillFont(*context);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->textures().empty());
    EXPECT_NE(logText().find("it is not drawn."), std::string::npos) << logText();
    // Asked again, the glyph is not tried again.
    clearLog();
    context->fillText(u"TT", 0, 30);
    // The oversized glyph is remembered as failed, so drawing it again logs nothing.
    EXPECT_EQ(logText().find("it is not drawn."), std::string::npos);
}

TEST_F(QZFontDrawingTest, AHugeOutlineWidthIsSkippedWithALogLine)
{
    auto context = makeTextContext(32, 32, "Liberation Sans", 20);
    context->state()->lineWidth = 3000;
    context->strokeText(u"A", 0, 30);
    // The outline of width 3000 is rejected with the same log message.
    EXPECT_NE(logText().find("it is not drawn."), std::string::npos) << logText();
    // Ordinary text still draws afterwards.
    context->fillText(u"A", 4, 28);
    EXPECT_GT(readAlpha(*context).inkIn(0, 0, 32, 32), 10);
}

TEST_F(QZFontDrawingTest, AStringMixingTheMainFontAndAFallbackDrawsBothGlyphs)
{
    auto context = makeTextContext(128, 64, "Liberation Sans", 40);
    std::u16string text = u"T";
    text.push_back(kSnowman);
    context->fillText(text, 4, 50);
    auto font = fillFont(*context);
    auto layout = font->getLayoutForString(text, context->glContext());
    ASSERT_EQ(layout->glyphCount(), 2);
    // The two glyphs come from two faces, and neither record may have texture index 0.
    EXPECT_EQ(font->faceCount(), 2u);
    AlphaImage image = readAlpha(*context);
    for (const QZFontGlyphLayout& record : layout->glyphLayout()) {
        ASSERT_NE(record.textureIndex, 0);
        Rect rect = cellRect(record, 4, 50);
        EXPECT_GT(image.inkIn(rect.x0, rect.y0, rect.x1, rect.y1), 60) << "glyph " << record.glyph;
    }
    EXPECT_GT(layout->metrics().width, 40);
}

// A character the main font lacks whose fallback glyph has the number of a
// glyph the main font has, with that main-font character.
struct CollidingPair {
    char16_t mainCharacter = 0;
    char16_t fallbackCharacter = 0;
};

// Maps each glyph number of the main face to the first character below the surrogate range that
// uses it. Then it scans a block of symbols the main face lacks, asks the library for a fallback
// face other than the main file, and returns the first character whose fallback glyph number is
// also a main glyph number. If none exists, it returns nullopt.
std::optional<CollidingPair> findCollidingPair()
{
    auto mainFile = platform::FontLibrary::shared().locate("Liberation Sans");
    if (!mainFile)
        return std::nullopt;
    auto main = platform::FontFace::open(*mainFile, 40);
    std::unordered_map<uint32_t, char16_t> mainCharacterOfGlyph;
    // Only the first character seen for each glyph number is kept.
    for (char32_t c = 0x20; c < 0xD800; ++c) {
        uint32_t glyph = main->glyphForCharacter(c);
        if (glyph != 0 && !mainCharacterOfGlyph.contains(glyph))
            mainCharacterOfGlyph[glyph] = static_cast<char16_t>(c);
    }
    for (char32_t c = 0x2190; c < 0x2800; ++c) {
        if (main->glyphForCharacter(c) != 0)
            continue;
        auto fallbackFile = platform::FontLibrary::shared().fallbackFor(c, {*mainFile});
        if (!fallbackFile)
            continue;
        auto fallback = platform::FontFace::open(*fallbackFile, 40);
        auto found = mainCharacterOfGlyph.find(fallback->glyphForCharacter(c));
        if (found != mainCharacterOfGlyph.end())
            return CollidingPair{found->second, static_cast<char16_t>(c)};
    }
    return std::nullopt;
}

TEST_F(QZFontDrawingTest, AFallbackGlyphDoesNotReuseTheMainGlyphOfTheSameNumber)
{
    std::optional<CollidingPair> pair = findCollidingPair();
    if (!pair)
        GTEST_SKIP() << "no fallback glyph shares a number with a main glyph";
    auto context = makeTextContext(128, 64, "Liberation Sans", 40);
    auto font = fillFont(*context);
    auto mainLayout = font->getLayoutForString(std::u16string(1, pair->mainCharacter), context->glContext());
    auto fallbackLayout = font->getLayoutForString(std::u16string(1, pair->fallbackCharacter), context->glContext());
    ASSERT_EQ(mainLayout->glyphCount(), 1);
    ASSERT_EQ(fallbackLayout->glyphCount(), 1);
    const QZFontGlyphLayout& mainRecord = mainLayout->glyphLayout()[0];
    const QZFontGlyphLayout& fallbackRecord = fallbackLayout->glyphLayout()[0];
    // The two records must share a glyph number but point to different glyph info, so the font
    // keeps its glyph entries per face, giving two entries.
    ASSERT_EQ(mainRecord.glyph, fallbackRecord.glyph);
    EXPECT_NE(mainRecord.info, fallbackRecord.info);
    EXPECT_EQ(font->glyphEntryCount(), 2u);

    // Drawn side by side, the two glyphs differ in ink.
    context->fillText(std::u16string(1, pair->mainCharacter), 4, 50);
    context->fillText(std::u16string(1, pair->fallbackCharacter), 68, 50);
    AlphaImage image = readAlpha(*context);
    // Compares a 60 by 64 pixel window starting at each glyph's left edge, with alpha thresholded
    // at 128, and counts the pixels where only one glyph has ink.
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 60; ++x) {
            Rect a = cellRect(mainRecord, 4, 50);
            Rect b = cellRect(fallbackRecord, 68, 50);
            int ax = a.x0 + x;
            int bx = b.x0 + x;
            if ((image.at(ax, y) >= 128) != (image.at(bx, y) >= 128))
                ++differing;
        }
    }
    EXPECT_GT(differing, 30);
}

TEST_F(QZFontDrawingTest, LayoutsAreCachedUpToTheLimit)
{
    auto context = makeTextContext(32, 32, "Liberation Sans", 10);
    auto font = fillFont(*context);
    // Makes 200 distinct strings of the form "n", one digit (i % 10) and one letter (a through t
    // for i / 10), each measured once.
    for (int i = 0; i < 200; ++i)
        context->measureText(std::u16string(u"n") + static_cast<char16_t>(u'0' + i % 10) + static_cast<char16_t>(u'a' + i / 10));
    // The number of cached layouts must stop at the limit rather than reach 200.
    EXPECT_EQ(font->cachedLayoutCount(), QZFont::kLayoutCacheLimit);
    auto first = font->getLayoutForString(u"same", context->glContext());
    // Asking twice for the same string returns the same cached layout object.
    EXPECT_EQ(font->getLayoutForString(u"same", context->glContext()), first);
}

TEST_F(QZFontDrawingTest, AMemoryWarningEmptiesTheFontCacheAndTextStillDraws)
{
    auto context = makeTextContext(64, 32, "Liberation Sans", 20);
    context->fillText(u"Hi", 2, 24);
    context->strokeText(u"Hi", 2, 24);
    auto cache = context->fontCache();
    // Fill and stroke each created one font in the cache.
    EXPECT_EQ(cache->fontCount(), 2u);
    platform::NotificationCenter::defaultCenter().post(platform::kDidReceiveMemoryWarningNotification);
    // The posted memory warning empties the cache at once; the next fillText builds a single fill
    // font again, and it still draws.
    EXPECT_EQ(cache->fontCount(), 0u);
    context->fillText(u"Hi", 2, 24);
    EXPECT_EQ(cache->fontCount(), 1u);
    EXPECT_GT(readAlpha(*context).inkIn(0, 0, 64, 32), 30);
}

TEST_F(QZFontDrawingTest, ManyGlyphsSpillIntoASecondAtlasAndStillDraw)
{
    auto context = makeTextContext(256, 128, "DejaVu Sans", 100);
    auto font = fillFont(*context);
    // Enough distinct glyphs of about 80 x 100 pixels to fill one atlas.
    std::u16string text;
    // Builds 240 distinct characters in consecutive order from 0x410.
    for (char16_t c = 0x410; c < 0x410 + 240; ++c)
        text.push_back(c);
    context->measureText(text);
    ASSERT_GE(font->textures().size(), 2u);
    auto layout = font->getLayoutForString(text, context->glContext());
    uint16_t previous = 0;
    for (const QZFontGlyphLayout& record : layout->glyphLayout()) {
        // Texture indices never decrease along the line, because glyphs fill one atlas before
        // spilling into the next.
        EXPECT_GE(record.textureIndex, previous);
        previous = record.textureIndex;
    }
    // A glyph from the second atlas draws.
    std::u16string last(1, text.back());
    // The last character was laid out last, so it sits in the newest atlas.
    context->fillText(last, 10, 110);
    EXPECT_GT(readAlpha(*context).inkIn(0, 0, 256, 128), 100);
}

} // namespace
