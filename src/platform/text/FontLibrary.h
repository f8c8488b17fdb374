#pragma once

#include "platform/system/FileReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Where a font's outlines live: a file and the face within it.
struct FontFileRef {
    std::string path;
    int index = 0;

    bool operator==(const FontFileRef& other) const { return path == other.path && index == other.index; }
};

// The process's view of the installed fonts plus the ones the application
// registered. Names are family names or PostScript names, compared without
// regard to case. Fonts the application registered win over installed ones.
// A handful of names that games expect (Helvetica, Arial, Times, Courier and
// the generic families) resolve to installed metric-compatible families.
// Main thread only.
class FontLibrary {
public:
    // Font files are read whole; the largest fonts in use hold some tens
    // of MiB of glyphs.
    static constexpr uint64_t kMaxFontFileBytes = uint64_t(64) * 1024 * 1024;

    struct Registration {
        bool ok = false;
        bool unreadable = false; // the file could not be read at all
        FileReader::Result read;  // why not, then
        std::string postScriptName;
        std::string error; // why the font was refused
    };

    static FontLibrary& shared();

    // Reads the file and registers its first face under its PostScript and
    // family names.
    Registration registerFontFile(const std::string& path);

    // True when the name is a registered font, an installed family or
    // PostScript name, or one of the known aliases of an installed family.
    // Never a substitute the system would pick for an unknown name.
    bool hasFontNamed(const std::string& name);
    // The file of the named font, on the same terms.
    std::optional<FontFileRef> locate(const std::string& name);
    // An installed font with an outline for the character, other than the
    // excluded files; none when no font has one.
    std::optional<FontFileRef> fallbackFor(char32_t character, const std::vector<FontFileRef>& excluded);

    // The file registered under a PostScript name (the last one wins).
    std::optional<std::string> registeredPath(const std::string& postScriptName) const;

private:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    struct Registered {
        std::string postScriptName;
        std::string family;
        FontFileRef file;
    };

    std::optional<FontFileRef> locateRegistered(const std::string& name) const;
    std::optional<FontFileRef> locateInstalled(const std::string& name);

    std::vector<Registered> registered_;
    std::unordered_map<std::string, std::optional<FontFileRef>> installed_; // lookups by exact name
    void* config_ = nullptr; // the font configuration, owned
};

} // namespace platform
