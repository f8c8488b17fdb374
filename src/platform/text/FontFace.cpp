/*
 * Opens a font file at one pixel size twice: as a FreeType face for metrics, outline bounds and
 * coverage bitmaps, and as a HarfBuzz font for the shaper. Both handles stay owned by the face
 * until it is destroyed. Every glyph query reloads the glyph unhinted into the face's single glyph
 * slot, so each call replaces the previous slot contents and starts from an untouched outline.
 * Rasterising can stroke the outline first, then shifts it to the requested origin and draws it
 * into a zeroed 8-bit buffer.
 */
#include "platform/text/FontFace.h"

#include "platform/text/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>

namespace platform {

namespace {

// Without hinting, outlines scale linearly with the size. Skipping embedded bitmaps keeps the
// outline checks below meaningful at every size.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// Miter joins are cut off beyond ten times the half width, the usual limit
// of 2D drawing.
constexpr FT_Fixed kMiterLimit = 10 << 16;

FT_Face asFace(void* face)
{
    return static_cast<FT_Face>(face);
}

// FreeType's 26.6 fixed point counts 1/64 pixel, so 1.5 becomes 96 and 0.01 rounds to 1.
FT_Pos toFixed26(float value)
{
    return static_cast<FT_Pos>(std::lround(static_cast<double>(value) * 64.0));
}

// Deleters that let unique_ptr release FreeType glyphs and strokers on every return path.
struct GlyphDone {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
struct StrokerDone {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};

} // namespace

std::unique_ptr<FontFace> FontFace::open(const FontFileRef& file, float pixelsPerEm)
{
    // Written as negated comparisons so that NaN fails both tests and is refused.
    if (!(pixelsPerEm > 0) || !(pixelsPerEm <= kMaxPixelsPerEm))
        return nullptr;
    std::shared_ptr<FreeTypeLibrary> freeType = FreeTypeLibrary::shared();
    FT_Library library = freeType->handle();
    if (!library)
        return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &ftFace) != 0 || !ftFace)
        return nullptr;
    std::unique_ptr<FontFace> face(new FontFace());
    face->freeType_ = std::move(freeType);
    face->ftFace_ = ftFace;
    face->file_ = file;
    face->pixelsPerEm_ = pixelsPerEm;
    // From here on the face object already owns ftFace_, so these early returns release it through
    // the destructor.
    if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0)
        return nullptr;
    // At 72 dpi one point is one pixel, so the nominal size is exactly pixelsPerEm.
    if (FT_Set_Char_Size(ftFace, 0, toFixed26(pixelsPerEm), 72, 72) != 0)
        return nullptr;
    // Converts font units to pixels: with 2048 units per em at 16 px the scale is 0.0078125, and
    // an ascender of 1854 gives about 14.5 px.
    double scale = static_cast<double>(pixelsPerEm) / ftFace->units_per_EM;
    face->ascent_ = static_cast<float>(ftFace->ascender * scale);
    // FreeType's descender is negative below the baseline, so it is negated to make descent
    // positive.
    face->descent_ = static_cast<float>(-ftFace->descender * scale);
    // The line height minus ascent and descent: with height 2355, ascender 1854 and descender -434
    // this is 67 units of extra gap.
    face->leading_ = static_cast<float>((ftFace->height - ftFace->ascender + ftFace->descender) * scale);

    hb_blob_t* blob = hb_blob_create_from_file(file.path.c_str());
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(file.index));
    hb_font_t* hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    hb_ot_font_set_funcs(hbFont);
    // A scale of pixelsPerEm * 64 makes HarfBuzz positions come out in 1/64 pixel, the same 26.6
    // units FreeType uses; 16 px gives 1024.
    int hbScale = static_cast<int>(std::lround(static_cast<double>(pixelsPerEm) * 64.0));
    hb_font_set_scale(hbFont, hbScale, hbScale);
    face->hbFont_ = hbFont;
    return face;
}

FontFace::~FontFace()
{
    if (hbFont_)
        hb_font_destroy(static_cast<hb_font_t*>(hbFont_));
    if (ftFace_)
        FT_Done_Face(asFace(ftFace_));
}

std::string FontFace::postScriptName() const
{
    const char* name = FT_Get_Postscript_Name(asFace(ftFace_));
    return name ? name : "";
}

uint32_t FontFace::glyphForCharacter(char32_t character) const
{
    return FT_Get_Char_Index(asFace(ftFace_), static_cast<FT_ULong>(character));
}

FontFace::Box FontFace::glyphBounds(uint32_t glyph) const
{
    FT_Face face = asFace(ftFace_);
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    if (face->glyph->outline.n_points == 0)
        return {};
    FT_BBox box{};
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) != 0)
        return {};
    // Converts the 26.6 box to pixels, with the origin at its lower-left corner.
    return {box.xMin / 64.0f, box.yMin / 64.0f, (box.xMax - box.xMin) / 64.0f, (box.yMax - box.yMin) / 64.0f};
}

std::vector<uint8_t> FontFace::rasterize(uint32_t glyph, float originX, float originY, int width, int height,
                                         float strokeWidth) const
{
    if (width <= 0 || height <= 0)
        return {};
    // Zero-filled, so pixels the glyph does not reach, and every pixel when loading or stroking
    // fails, read as no coverage.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    FT_Face face = asFace(ftFace_);
    FT_Library library = freeType_->handle();
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return pixels;

    // Owns the stroked copy once there is one, so it is freed on every return below.
    std::unique_ptr<FT_GlyphRec_, GlyphDone> stroked;
    FT_Outline* outline = &face->glyph->outline;
    if (strokeWidth > 0) {
        FT_Stroker rawStroker = nullptr;
        if (FT_Stroker_New(library, &rawStroker) != 0)
            return pixels;
        std::unique_ptr<FT_StrokerRec_, StrokerDone> stroker(rawStroker);
        // The stroker takes a radius, so half the width is drawn on each side of the outline.
        FT_Stroker_Set(rawStroker, toFixed26(strokeWidth * 0.5f), FT_STROKER_LINECAP_BUTT,
                       FT_STROKER_LINEJOIN_MITER_VARIABLE, kMiterLimit);
        FT_Glyph rawGlyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &rawGlyph) != 0)
            return pixels;
        // On success the stroke replaces (and frees) the glyph it was given.
        if (FT_Glyph_Stroke(&rawGlyph, rawStroker, 1) != 0) {
            FT_Done_Glyph(rawGlyph);
            return pixels;
        }
        stroked.reset(rawGlyph);
        if (rawGlyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return pixels;
        outline = &reinterpret_cast<FT_OutlineGlyph>(rawGlyph)->outline;
    }
    // This moves the outline in place. That is harmless, because each call reloads the slot and a
    // stroked outline is a private copy.
    FT_Outline_Translate(outline, toFixed26(originX), toFixed26(originY));

    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = width; // positive: the first row in memory is the top one
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // Draws with y up, so outline y = 0 is the bitmap's bottom edge; together with the positive
    // pitch, row 0 of the buffer is the top row.
    FT_Outline_Get_Bitmap(library, outline, &bitmap);
    return pixels;
}

} // namespace platform
