// One line laid out with real faces: the glyphs in the order they are
// drawn from left to right, and the faces they come from.
#include "platform/text/TextShaper.h"

#include "platform/text/FontFace.h"
#include "platform/text/FontLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr float kPixelsPerEm = 32;

class TextShaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_ = open("DejaVuSans-Bold");
        // The keycap mark's face (fonts-freefont-otf); the main face lacks it.
        other_ = open("FreeSerif");
        ASSERT_TRUE(main_ && other_);
    }

    static std::unique_ptr<FontFace> open(const std::string& name)
    {
        std::optional<FontFileRef> file = FontLibrary::shared().locate(name);
        return file ? FontFace::open(*file, kPixelsPerEm) : nullptr;
    }

    // The line's glyphs from left to right, each with its face.
    struct Placed {
        uint32_t glyph;
        FontFace* face;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> placed(const TextShaper::Line& line)
    {
        std::vector<Placed> glyphs;
        float previous = -1;
        for (const TextShaper::Run& run : line.runs) {
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                EXPECT_GE(run.xPositions[i], previous) << "placed from left to right";
                previous = run.xPositions[i];
                glyphs.push_back({run.glyphs[i], run.face});
            }
        }
        return glyphs;
    }
    Placed mainGlyph(char32_t c) const { return {main_->glyphForCharacter(c), main_.get()}; }

    TextShaper::Line shapeAlone(const std::u16string& text)
    {
        return TextShaper::shape(text, *main_, [](char32_t) { return nullptr; });
    }

    std::unique_ptr<FontFace> main_;
    std::unique_ptr<FontFace> other_;
};

// Hebrew alef and bet after Latin letters: the Hebrew reads from the right,
// the Latin from the left.
TEST_F(TextShaperTest, EachDirectionReadsInItsOwnOrder)
{
    EXPECT_EQ(placed(shapeAlone(u"ab \u05D0\u05D1")),
              (std::vector<Placed>{mainGlyph('a'), mainGlyph('b'), mainGlyph(' '), mainGlyph(0x05D1),
                                   mainGlyph(0x05D0)}));
    EXPECT_EQ(placed(shapeAlone(u"\u05D0 12")),
              (std::vector<Placed>{mainGlyph('1'), mainGlyph('2'), mainGlyph(' '), mainGlyph(0x05D0)}))
        << "digits keep their order inside right-to-left text";
}

// Three Arabic behs join: initial, medial and final forms, none of them
// the letter standing alone, and narrower than three of it.
TEST_F(TextShaperTest, ArabicLettersJoin)
{
    const TextShaper::Line alone = shapeAlone(u"\u0628");
    const TextShaper::Line joined = shapeAlone(u"\u0628\u0628\u0628");
    ASSERT_EQ(joined.glyphCount, 3u);
    for (const Placed& glyph : placed(joined))
        EXPECT_NE(glyph.glyph, main_->glyphForCharacter(0x0628));
    EXPECT_LT(joined.width, 3 * alone.width);
}

// A keycap: the digit the main face has and the enclosing mark it lacks
// come from one face, the one that has both, so the mark sits on its digit.
TEST_F(TextShaperTest, ACharacterAndItsMarksComeFromOneFace)
{
    int asked = 0;
    const TextShaper::Line line = TextShaper::shape(u"a1\u20E3", *main_, [&](char32_t c) {
        ++asked;
        return c == 0x20E3 ? other_.get() : nullptr;
    });
    const std::vector<Placed> glyphs = placed(line);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0], mainGlyph('a'));
    EXPECT_EQ(glyphs[1], (Placed{other_->glyphForCharacter('1'), other_.get()}));
    EXPECT_EQ(glyphs[2].face, other_.get());
    EXPECT_NE(glyphs[2].glyph, 0u);
    EXPECT_EQ(asked, 1) << "asked only for what the main face lacks";
}

// Code points no face has: the missing-glyph box once for each.
TEST_F(TextShaperTest, EachMissingCharacterIsOneBox)
{
    EXPECT_EQ(placed(shapeAlone(u"\u0378\u0379x")),
              (std::vector<Placed>{{0, main_.get()}, {0, main_.get()}, mainGlyph('x')}));
}

} // namespace
