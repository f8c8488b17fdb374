/*
 * Creates the one FreeType library on first use and keeps it alive while any holder of the shared
 * pointer remains. Also turns FreeType error codes into text.
 */
#include "platform/text/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

const std::shared_ptr<FreeTypeLibrary>& FreeTypeLibrary::shared()
{
    static const std::shared_ptr<FreeTypeLibrary> library(new FreeTypeLibrary());
    return library;
}

FreeTypeLibrary::FreeTypeLibrary()
{
    if (FT_Init_FreeType(&library_) != 0)
        library_ = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    if (library_)
        FT_Done_FreeType(library_);
}

std::string FreeTypeLibrary::describeError(int error)
{
    const char* text = FT_Error_String(error);
    // FT_Error_String gives null when FreeType was built without error strings, hence the numeric
    // fallback.
    if (text)
        return text;
    return "font error " + std::to_string(error);
}

} // namespace platform
