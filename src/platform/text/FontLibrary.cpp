/*
 * Resolves font names to font files in three tiers. Fonts the application registered come first,
 * newest first. Next come installed fonts found through fontconfig by family name and then by
 * PostScript name, and last a fixed alias table that maps well-known names to installed families.
 * Lookups that reach fontconfig are cached per exact name, hits and misses alike. Registering a
 * file clears that cache and also adds the file to fontconfig, so that lookups of installed fonts
 * and fallbackFor can find it too. fallbackFor walks fontconfig's ranked list for a font that
 * covers a character.
 */
#include "platform/text/FontLibrary.h"

#include "platform/text/FreeTypeLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

namespace platform {

namespace {

// Compared the way font menus do: case and blanks do not matter.
std::string folded(const std::string& name)
{
    // Only the ASCII space is dropped, so "Helvetica Neue" becomes "helveticaneue"; other blanks
    // are kept.
    std::string result;
    for (unsigned char c : name) {
        if (c != ' ')
            result.push_back(static_cast<char>(std::tolower(c)));
    }
    return result;
}

// One row of kAliases. Rows that share a name are tried in array order, so the first installed
// family wins.
struct Alias {
    const char* name; // folded
    const char* family;
    int weight; // fontconfig weight
};

// Names games use that no free system ships, mapped to families drawn to the
// same metrics, in order of preference. Generic families pick a plain face.
constexpr Alias kAliases[] = {
    {"helvetica", "Nimbus Sans", FC_WEIGHT_REGULAR},
    {"helvetica", "Liberation Sans", FC_WEIGHT_REGULAR},
    {"helvetica-bold", "Nimbus Sans", FC_WEIGHT_BOLD},
    {"helvetica-bold", "Liberation Sans", FC_WEIGHT_BOLD},
    {"helveticaneue", "Nimbus Sans", FC_WEIGHT_REGULAR},
    {"helveticaneue", "Liberation Sans", FC_WEIGHT_REGULAR},
    {"arial", "Liberation Sans", FC_WEIGHT_REGULAR},
    {"arial", "Nimbus Sans", FC_WEIGHT_REGULAR},
    {"arialmt", "Liberation Sans", FC_WEIGHT_REGULAR},
    {"arial-boldmt", "Liberation Sans", FC_WEIGHT_BOLD},
    {"times", "Nimbus Roman", FC_WEIGHT_REGULAR},
    {"times", "Liberation Serif", FC_WEIGHT_REGULAR},
    {"timesnewroman", "Liberation Serif", FC_WEIGHT_REGULAR},
    {"timesnewroman", "Nimbus Roman", FC_WEIGHT_REGULAR},
    {"courier", "Nimbus Mono PS", FC_WEIGHT_REGULAR},
    {"courier", "Liberation Mono", FC_WEIGHT_REGULAR},
    {"couriernew", "Liberation Mono", FC_WEIGHT_REGULAR},
    {"couriernew", "Nimbus Mono PS", FC_WEIGHT_REGULAR},
    {"sans-serif", "Liberation Sans", FC_WEIGHT_REGULAR},
    {"sans-serif", "DejaVu Sans", FC_WEIGHT_REGULAR},
    {"sans-serif", "Nimbus Sans", FC_WEIGHT_REGULAR},
    {"serif", "Liberation Serif", FC_WEIGHT_REGULAR},
    {"serif", "DejaVu Serif", FC_WEIGHT_REGULAR},
    {"serif", "Nimbus Roman", FC_WEIGHT_REGULAR},
    {"monospace", "Liberation Mono", FC_WEIGHT_REGULAR},
    {"monospace", "DejaVu Sans Mono", FC_WEIGHT_REGULAR},
    {"monospace", "Nimbus Mono PS", FC_WEIGHT_REGULAR},
};

FcConfig* asConfig(void* config)
{
    return static_cast<FcConfig*>(config);
}

struct PatternDone {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDone>;
struct FontSetDone {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDone>;
struct ObjectSetDone {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDone>;

std::optional<FontFileRef> fileOf(const FcPattern* pattern)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    int index = 0;
    // A pattern without a face index is treated as the file's first face.
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    return FontFileRef{reinterpret_cast<const char*>(file), index};
}

bool hasValue(const FcPattern* pattern, const char* object, const std::string& wanted)
{
    FcChar8* value = nullptr;
    // A font can carry several values for one object, such as localized family names, so every
    // value is checked.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (value && folded(reinterpret_cast<const char*>(value)) == wanted)
            return true;
    }
    return false;
}

// Formats the shaper reads as well as the rasteriser (not Type 1).
bool isSfntFormat(const FcPattern* pattern)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format)
        return false;
    std::string text = reinterpret_cast<const char*>(format);
    // These are the fontconfig format names for TrueType and OpenType CFF fonts.
    return text == "TrueType" || text == "CFF";
}

// The installed faces closest to the pattern, best first (null when the
// matcher fails); the pattern gets the configured and default substitutions.
FontSet sortedFonts(FcConfig* config, FcPattern* pattern)
{
    // The substitutions must be applied before sorting, or configured rules and defaults would not
    // shape the ranking.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // With trimming off the set lists every installed font, ranked. The caller owns it through the
    // FontSet.
    return FontSet(FcFontSort(config, pattern, FcFalse, nullptr, &result));
}

// The installed face whose family or PostScript name is the name, closest
// to the weight and upright first. Fontconfig's matcher always offers a
// substitute, so a candidate is only taken when it really carries the name.
std::optional<FontFileRef> matchNamed(FcConfig* config, const char* object, const std::string& name, int weight)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    // Asks for outline fonts, so bitmap-only faces rank behind scalable ones.
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FontSet fonts = sortedFonts(config, pattern.get());
    if (!fonts)
        return std::nullopt;
    std::string wanted = folded(name);
    // The first font in rank order that both carries the name and is an sfnt font is taken; for
    // example, asking for Arial with only Liberation Sans installed yields none here.
    for (int i = 0; i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        if (hasValue(font, object, wanted) && isSfntFormat(font))
            return fileOf(font);
    }
    return std::nullopt;
}

} // namespace

FontLibrary& FontLibrary::shared()
{
    // Built on first use and destroyed at process exit.
    static FontLibrary library;
    return library;
}

// fontconfig can fail to start and leave config_ null. Every fontconfig path checks for that and
// then finds nothing.
FontLibrary::FontLibrary()
    : config_(FcInitLoadConfigAndFonts())
{
}

FontLibrary::~FontLibrary()
{
    if (config_)
        FcConfigDestroy(asConfig(config_));
}

FontLibrary::Registration FontLibrary::registerFontFile(const std::string& path)
{
    Registration registration;
    std::vector<uint8_t> bytes;
    if (const FileReader::Result read = FileReader::read(path, kMaxFontFileBytes, bytes); !read) {
        registration.unreadable = true;
        registration.read = read;
        registration.error = read.reason;
        return registration;
    }
    FT_Face face = nullptr;
    // The face is opened only to read its names. It is closed again before bytes, the memory it
    // reads from, goes out of scope.
    FT_Error error = FT_New_Memory_Face(FreeTypeLibrary::shared()->handle(), bytes.data(),
                                       static_cast<FT_Long>(bytes.size()), 0, &face);
    if (error || !face) {
        registration.error = FreeTypeLibrary::describeError(error);
        return registration;
    }
    const char* postScriptName = FT_Get_Postscript_Name(face);
    Registered entry;
    entry.postScriptName = postScriptName ? postScriptName : "";
    entry.family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    if (entry.postScriptName.empty() && entry.family.empty()) {
        registration.error = "the font has no name";
        return registration;
    }
    // A face with only a family name is registered under that name too. A file whose only name is
    // family "Foo" registers as "Foo".
    if (entry.postScriptName.empty())
        entry.postScriptName = entry.family;
    entry.file = {path, 0};
    // Without a configuration the file stays findable by locate, but not by fallbackFor.
    if (config_)
        FcConfigAppFontAddFile(asConfig(config_), reinterpret_cast<const FcChar8*>(path.c_str()));
    installed_.clear(); // a name may now mean the new file
    registration.ok = true;
    registration.postScriptName = entry.postScriptName;
    registered_.push_back(std::move(entry));
    return registration;
}

std::optional<FontFileRef> FontLibrary::locateRegistered(const std::string& name) const
{
    std::string wanted = folded(name);
    // Walks from the newest registration, so a name registered twice means the later file.
    for (auto it = registered_.rbegin(); it != registered_.rend(); ++it) {
        // A registered file that has gone since gives way to older or
        // installed fonts of the name.
        std::error_code ignored;
        if ((folded(it->postScriptName) == wanted || folded(it->family) == wanted) &&
            std::filesystem::is_regular_file(it->file.path, ignored))
            return it->file;
    }
    return std::nullopt;
}

std::optional<FontFileRef> FontLibrary::locateInstalled(const std::string& name)
{
    if (!config_)
        return std::nullopt;
    FcConfig* config = asConfig(config_);
    // Direct names are asked for at regular weight. Family is tried before PostScript name, and
    // the aliases are tried only when neither matches.
    if (auto file = matchNamed(config, FC_FAMILY, name, FC_WEIGHT_REGULAR))
        return file;
    if (auto file = matchNamed(config, FC_POSTSCRIPT_NAME, name, FC_WEIGHT_REGULAR))
        return file;
    std::string wanted = folded(name);
    // The input is folded before the compare, because the alias names are stored folded.
    for (const Alias& alias : kAliases) {
        if (wanted != alias.name)
            continue;
        if (auto file = matchNamed(config, FC_FAMILY, alias.family, alias.weight))
            return file;
    }
    return std::nullopt;
}

std::optional<FontFileRef> FontLibrary::locate(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    // Registered fonts are not cached, because each lookup checks again that the file still
    // exists.
    if (auto file = locateRegistered(name))
        return file;
    // Scripts set the same font text again and again; asking fontconfig
    // each time would cost a sort of every installed font.
    auto known = installed_.find(name);
    if (known != installed_.end())
        return known->second;
    std::optional<FontFileRef> file = locateInstalled(name);
    // Misses are stored as empty results, so an unknown name also skips fontconfig the next time.
    // The key is the name as given, so "Arial" and "arial" are cached separately.
    installed_.emplace(name, file);
    return file;
}

bool FontLibrary::hasFontNamed(const std::string& name)
{
    return locate(name).has_value();
}

std::optional<FontFileRef> FontLibrary::fallbackFor(char32_t character, const std::vector<FontFileRef>& excluded)
{
    if (!config_)
        return std::nullopt;
    FcConfig* config = asConfig(config_);
    Pattern pattern(FcPatternCreate());
    FcCharSet* wantedSet = FcCharSetCreate();
    if (!pattern || !wantedSet) {
        if (wantedSet)
            FcCharSetDestroy(wantedSet);
        return std::nullopt;
    }
    FcCharSetAddChar(wantedSet, static_cast<FcChar32>(character));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wantedSet);
    // The pattern keeps its own copy of the character set, so the local one is released at once.
    FcCharSetDestroy(wantedSet);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // Naming sans-serif ranks plain sans faces first among the fonts that cover the character.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FontSet fonts = sortedFonts(config, pattern.get());
    if (!fonts)
        return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcCharSet* charset = nullptr;
        // The sort ranks fonts but keeps those that lack the character, so coverage is checked
        // again for each one.
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
            continue;
        if (!FcCharSetHasChar(charset, static_cast<FcChar32>(character)) || !isSfntFormat(fonts->fonts[i]))
            continue;
        std::optional<FontFileRef> file = fileOf(fonts->fonts[i]);
        // Excluded files are compared by both path and face index.
        if (!file || std::find(excluded.begin(), excluded.end(), *file) != excluded.end())
            continue;
        return file;
    }
    return std::nullopt;
}

std::optional<std::string> FontLibrary::registeredPath(const std::string& postScriptName) const
{
    // Unlike locate, this compares names exactly, case included, and does not check that the file
    // still exists.
    for (auto it = registered_.rbegin(); it != registered_.rend(); ++it) {
        if (it->postScriptName == postScriptName)
            return it->file.path;
    }
    return std::nullopt;
}

} // namespace platform
