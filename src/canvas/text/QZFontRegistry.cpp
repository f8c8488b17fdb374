#include "canvas/text/QZFontRegistry.h"

#include "platform/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <memory>
#include <type_traits>

namespace {

struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone>;

std::optional<std::vector<unsigned char>> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

std::string describeError(FT_Error error)
{
    const char* text = FT_Error_String(error);
    if (text)
        return text;
    return "font error " + std::to_string(error);
}

} // namespace

QZFontRegistry& QZFontRegistry::shared()
{
    static QZFontRegistry registry;
    return registry;
}

bool QZFontRegistry::loadFontAtPath(const std::string& path)
{
    std::optional<std::vector<unsigned char>> bytes = readFile(path);
    if (!bytes) {
        platform::Log::line("Failed to load font. Data at path is null");
        return false;
    }
    FT_Library rawLibrary = nullptr;
    FT_Error error = FT_Init_FreeType(&rawLibrary);
    if (error) {
        platform::Log::line("Failed to load font: " + describeError(error));
        return false;
    }
    Library library(rawLibrary);
    FT_Face rawFace = nullptr;
    error = FT_New_Memory_Face(library.get(), bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &rawFace);
    if (error) {
        platform::Log::line("Failed to load font: " + describeError(error));
        return false;
    }
    Face face(rawFace);
    const char* postScriptName = FT_Get_Postscript_Name(face.get());
    std::string name = postScriptName ? postScriptName : (face->family_name ? face->family_name : "");
    if (name.empty()) {
        platform::Log::line("Failed to load font: the font has no name");
        return false;
    }
    fonts_.push_back({name, path});
    platform::Log::line("Loaded Font: " + name);
    return true;
}

std::optional<std::string> QZFontRegistry::pathForName(const std::string& postScriptName) const
{
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) {
        if (it->postScriptName == postScriptName)
            return it->path;
    }
    return std::nullopt;
}
